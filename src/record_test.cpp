#include "record.h"

#include <stdio.h>
#include <string.h>

#include <functional>

#include "test_util.h"

namespace {

using zq_test::Apart;


const char kRecord[] = "zelQuorlamPatch-0000000000000000.zq-record";
const std::string kPart = std::string(kRecord) + ".zq-part";

// Whether a call since `mark` began with `start`.
bool CalledStarting(const std::string& start, size_t mark) {
  for (const std::string& call : fake::CallsSince(mark))
    if (call.rfind(start, 0) == 0) return true;
  return false;
}

zq::RecordEntry Entry(zq::Before before, const char* name, long long size, char digest_byte) {
  zq::RecordEntry e = {};
  e.before = before;
  e.name = name;
  e.name_length = static_cast<int>(strlen(name));
  e.size = size;
  memset(e.digest, digest_byte, sizeof e.digest);
  return e;
}

// A segment around `body`, whole.
std::string Segment(const std::string& body) {
  unsigned char digest[zq::kDigestSize];
  zq::DigestBegin();
  zq::DigestAdd(body.data(), body.size());
  zq::DigestEnd(digest);
  std::string length(4, '\0');
  length[0] = static_cast<char>(body.size());
  return "ZQSG" + length + body + std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

class RecordTest : public testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }

  zq::RecordState Read() {
    int why = 0;
    return zq::ReadRecord(&why);
  }

  // Adds `entries` as one segment, on disk.
  void Commit(const std::vector<zq::RecordEntry>& entries) {
    for (const zq::RecordEntry& e : entries) ASSERT_TRUE(zq::AddToRecord(e));
    ASSERT_TRUE(zq::CommitRecord());
    // Committed is on disk: a power cut now keeps it.
    EXPECT_TRUE(fake::Durable(kRecord));
  }
};

// Entries of later runs say what stood at a name before the patch, unless
// all they found was the patch's content: an earlier entry keeps what the
// player had. Names are found whatever their letter case.
TEST_F(RecordTest, TheEntryOfThePatchsOwnDoingStands) {
  Apart([&](int*) {
    ASSERT_EQ(Read(), zq::kRecordMissing);
    Commit({Entry(zq::kBeforeFile, "Dir\\Old.txt", 5, 'a'), Entry(zq::kBeforeNothing, "dir\\new.txt", 0, 0),
            Entry(zq::kBeforePatchContent, "mine.txt", 3, 'm')});
    Commit({Entry(zq::kBeforePatchContent, "DIR\\OLD.TXT", 3, 'p'), Entry(zq::kBeforeFile, "dir\\new.txt", 7, 'u')});
    ASSERT_EQ(Read(), zq::kRecordFound);
    struct Case {
      const char* name;
      zq::Before before;
      long long size;
    } cases[] = {{"dir\\old.txt", zq::kBeforeFile, 5},
                 {"dir\\NEW.txt", zq::kBeforeFile, 7},
                 {"Mine.TXT", zq::kBeforePatchContent, 3}};
    for (const Case& c : cases) {
      const zq::RecordEntry* e = zq::FindInRecord(c.name, static_cast<int>(strlen(c.name)));
      ASSERT_NE(e, nullptr) << c.name;
      EXPECT_EQ(e->before, c.before) << c.name;
      EXPECT_EQ(e->size, c.size) << c.name;
    }
    EXPECT_EQ(zq::FindInRecord("other.txt", 9), nullptr);
  });
}

// A folder's entry, and an entry of a kind this code has no use for, are
// read with the rest, in order, and neither is taken for a file's entry;
// a kind beyond those known is damage.
TEST_F(RecordTest, AFoldersEntryIsReadInOrderAndNamesNoFile) {
  Apart([&](int*) {
    Read();
    const zq::Before kOtherKind = static_cast<zq::Before>(4);
    Commit({Entry(zq::kBeforeNoFolder, "dir", 0, 0), Entry(zq::kBeforeNothing, "dir\\new.txt", 0, 0),
            Entry(kOtherKind, "dir\\x", 1, 'x'), Entry(zq::kBeforeNoFolder, "DIR\\NEW.TXT", 0, 0)});
    ASSERT_EQ(Read(), zq::kRecordFound);
    const zq::Before kinds[] = {zq::kBeforeNoFolder, zq::kBeforeNothing, kOtherKind, zq::kBeforeNoFolder};
    for (int n = 0; n < 4; ++n) {
      ASSERT_NE(zq::RecordEntryAt(n), nullptr) << n;
      EXPECT_EQ(zq::RecordEntryAt(n)->before, kinds[n]) << n;
    }
    EXPECT_EQ(zq::RecordEntryAt(4), nullptr);
    EXPECT_EQ(std::string(zq::RecordEntryAt(3)->name, 11), "DIR\\NEW.TXT");
    const zq::RecordEntry* file = zq::FindInRecord("dir\\new.txt", 11);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->before, zq::kBeforeNothing);
    EXPECT_EQ(zq::FindInRecord("dir", 3), nullptr);

    Commit({Entry(static_cast<zq::Before>(6), "y", 0, 0)});
    EXPECT_EQ(Read(), zq::kRecordDamaged);
  });
}

// A segment cut short by a stop is no segment: what came before it stands,
// and the next one is written over it.
TEST_F(RecordTest, ASegmentCutShortIsWrittenOver) {
  Apart([&](int*) {
    Read();
    Commit({Entry(zq::kBeforeFile, "a.txt", 1, 'a')});
    size_t whole = fake::files[kRecord].data.size();
    Commit({Entry(zq::kBeforeFile, "b.txt", 2, 'b')});
    fake::files[kRecord].data.resize(fake::files[kRecord].data.size() - 3);
    ASSERT_EQ(Read(), zq::kRecordFound);
    EXPECT_NE(zq::FindInRecord("a.txt", 5), nullptr);
    EXPECT_EQ(zq::FindInRecord("b.txt", 5), nullptr);
    Commit({Entry(zq::kBeforeFile, "c.txt", 3, 'c')});
    // The header, then a's segment and c's, each as long: b's is gone.
    EXPECT_EQ(fake::files[kRecord].data.size(), 2 * whole - 64);
    ASSERT_EQ(Read(), zq::kRecordFound);
    EXPECT_NE(zq::FindInRecord("a.txt", 5), nullptr);
    EXPECT_NE(zq::FindInRecord("c.txt", 5), nullptr);
  });
}

// Every byte of a real record changed in turn, and the record cut at every
// length: one damaged byte loses nothing; a cut within the segment added
// last is a stop while adding it (what came before stands); any other cut
// is damage, and a damaged record is never used.
TEST_F(RecordTest, OneDamagedByteLosesNothingAndOnlyATornTailIsLeftOut) {
  Apart([&](int*) {
    Read();
    Commit({Entry(zq::kBeforeFile, "a.txt", 1, 'a'), Entry(zq::kBeforeNothing, "dir\\b.txt", 0, 0)});
    size_t first = fake::files[kRecord].data.size();
    Commit({Entry(zq::kBeforePatchContent, "c.txt", 3, 'c')});
    size_t second = fake::files[kRecord].data.size();
    Commit({Entry(zq::kBeforeFile, "d.txt", 4, 'd')});
    const std::string good = fake::files[kRecord].data;
    auto found = [] {
      std::string names;
      for (const char* name : {"a.txt", "dir\\b.txt", "c.txt", "d.txt"})
        if (zq::FindInRecord(name, static_cast<int>(strlen(name))) != nullptr) names += name[0];
      return names;
    };
    for (size_t at = 0; at < good.size(); ++at) {
      for (int bit : {0x01, 0x80}) {
        fake::files[kRecord].data = good;
        fake::files[kRecord].data[at] = static_cast<char>(fake::files[kRecord].data[at] ^ bit);
        zq::RecordState state = Read();
        // The header's magic, version and identity say whose record it is.
        if ((at < 12 || (at >= 16 && at < 32))) {
          EXPECT_EQ(state, zq::kRecordDamaged) << "byte " << at;
          continue;
        }
        ASSERT_EQ(state, zq::kRecordFound) << "byte " << at;
        EXPECT_EQ(found(), "adcd") << "byte " << at;
      }
    }
    for (size_t length = 0; length < good.size(); ++length) {
      fake::files[kRecord].data = good.substr(0, length);
      zq::RecordState state = Read();
      if (length < 64) {
        EXPECT_EQ(state, zq::kRecordEmpty) << "cut at " << length;
      } else if (length < second) {
        EXPECT_EQ(state, zq::kRecordDamaged) << "cut at " << length;
      } else {
        ASSERT_EQ(state, zq::kRecordFound) << "cut at " << length;
        EXPECT_EQ(found(), "adc") << "cut at " << length;
      }
    }
    // Both copies of a segment damaged: it is lost, and so is the record.
    fake::files[kRecord].data = good;
    size_t copy = (second - first) / 2;
    fake::files[kRecord].data[first + 20] ^= 1;
    fake::files[kRecord].data[first + copy + 20] ^= 1;
    EXPECT_EQ(Read(), zq::kRecordDamaged);
    // A damaged record is never added to.
    ASSERT_TRUE(zq::AddToRecord(Entry(zq::kBeforeFile, "e.txt", 1, 'e')));
    EXPECT_FALSE(zq::CommitRecord());
    EXPECT_EQ(fake::files[kRecord].data.size(), good.size());
  });
}

// What is not a record of this patch is refused whole; a record whose
// first write was cut short is as none, and written over. A record of an
// earlier program (one copy of each segment) is read and added to as it is.
TEST_F(RecordTest, WhatIsNotThisPatchsRecord) {
  Apart([&](int*) {
    Read();
    Commit({Entry(zq::kBeforeFile, "a.txt", 1, 'a')});
    const std::string good = fake::files[kRecord].data;
    std::string earlier = good.substr(0, 32);
    earlier[8] = 1;  // version 1
    struct Case {
      const char* what;
      std::string content;
      zq::RecordState state;
    } cases[] = {
        {"another patch's identity", good.substr(0, 16) + std::string(1, '\x01') + good.substr(17),
         zq::kRecordDamaged},
        {"another format", "NOTARECORD" + good.substr(10), zq::kRecordDamaged},
        {"another version", good.substr(0, 8) + std::string(1, '\x07') + good.substr(9), zq::kRecordDamaged},
        {"a header cut short", good.substr(0, 20), zq::kRecordEmpty},
        {"a header's first bytes written as zeros", std::string(40, '\0'), zq::kRecordEmpty},
        {"not even a header", "ZQRECORD and then not a record at all", zq::kRecordDamaged},
        {"an earlier record", earlier + Segment(std::string("\x01\x01\x00", 3) + "e" + std::string(40, 'x')),
         zq::kRecordFound},
        {"an earlier record, a whole segment that holds no entries", earlier + Segment("\x09\x09"), zq::kRecordDamaged},
        {"an earlier record, its last segment cut short", earlier + Segment("\x09\x09").substr(0, 25),
         zq::kRecordFound},
        {"an earlier record, a whole segment whose digest fails",
         earlier + Segment("\x09\x09").substr(0, 10) + "!" + Segment("\x09\x09").substr(11), zq::kRecordDamaged},
    };
    for (const Case& c : cases) {
      fake::files[kRecord].data = c.content;
      EXPECT_EQ(Read(), c.state) << c.what;
    }
    // Added to as an earlier program wrote it: one more plain segment.
    fake::files[kRecord].data = earlier + Segment(std::string("\x01\x01\x00", 3) + "e" + std::string(40, 'x'));
    ASSERT_EQ(Read(), zq::kRecordFound);
    Commit({Entry(zq::kBeforeFile, "f.txt", 1, 'f')});
    std::string body = std::string("\x02\x05\x00", 3) + "f.txt" + std::string(8, '\0') + std::string(32, '\0');
    body[8] = 1;
    memset(&body[16], 'f', 16);
    EXPECT_EQ(fake::files[kRecord].data,
              earlier + Segment(std::string("\x01\x01\x00", 3) + "e" + std::string(40, 'x')) + Segment(body));
    ASSERT_EQ(Read(), zq::kRecordFound);
    EXPECT_NE(zq::FindInRecord("e", 1), nullptr);
    EXPECT_NE(zq::FindInRecord("f.txt", 5), nullptr);

    fake::files[kRecord].data = good.substr(0, 20);
    Read();
    Commit({Entry(zq::kBeforeFile, "b.txt", 1, 'b')});
    ASSERT_EQ(Read(), zq::kRecordFound);
    EXPECT_NE(zq::FindInRecord("b.txt", 5), nullptr);
    // Unreadable is no record either: nothing is added to it.
    fake::FailCalls("open", kRecord, zq::host::kWhyHeld);
    int why = 0;
    EXPECT_EQ(zq::ReadRecord(&why), zq::kRecordUnreadable);
    EXPECT_EQ(why, zq::host::kWhyHeld);
    ASSERT_TRUE(zq::AddToRecord(Entry(zq::kBeforeFile, "c.txt", 1, 'c')));
    EXPECT_FALSE(zq::CommitRecord());
  });
}

// A record whose content has other names (a second installation made with
// hard links) or that is marked read-only is never written where it lies:
// it is written anew beside itself, on disk, and takes its name; the other
// name keeps what it held.
TEST_F(RecordTest, ALinkedOrReadOnlyRecordIsWrittenAnew) {
  const char kSecond[] = "second.zq-record";
  for (bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "linked");
    fake::Reset();
    Apart([&](int*) {
      Read();
      Commit({Entry(zq::kBeforeFile, "a.txt", 1, 'a')});
      if (read_only)
        fake::SetReadOnly(kRecord);
      else
        fake::AddHardLink(kRecord, kSecond);
      const std::string before = fake::files[kRecord].data;
      size_t mark = fake::Mark();
      bool placed = false;
      fake::before_call = [&](size_t, const std::string& line) {
        if (line != "rename! " + kPart + " -> " + kRecord) return;
        placed = true;
        // Whole and on disk before it takes the name.
        EXPECT_TRUE(fake::Durable(kPart));
      };
      Commit({Entry(zq::kBeforeFile, "b.txt", 2, 'b')});
      fake::before_call = nullptr;
      EXPECT_TRUE(placed);
      EXPECT_FALSE(CalledStarting(std::string("write ") + kRecord + " @", mark));
      EXPECT_EQ(fake::Called(std::string("writable ") + kRecord, mark), read_only);
      EXPECT_EQ(fake::files.count(kPart), 0u);
      if (!read_only) {
        EXPECT_EQ(fake::files[kSecond].data, before);
      }
      ASSERT_EQ(Read(), zq::kRecordFound);
      EXPECT_NE(zq::FindInRecord("a.txt", 5), nullptr);
      EXPECT_NE(zq::FindInRecord("b.txt", 5), nullptr);
    });
  }
}

// A disk that cannot make a file longer where it lies (each write past the
// end fails) gets the record written anew beside it, whole, which then
// takes its name.
TEST_F(RecordTest, WhereAFileCannotGrowTheRecordIsWrittenAnew) {
  Apart([&](int*) {
    Read();
    Commit({Entry(zq::kBeforeFile, "a.txt", 1, 'a')});
    const std::string write = std::string("write ") + kRecord + " @";
    size_t mark = fake::Mark();
    fake::before_call = [&](size_t, const std::string& line) {
      long long at = 0;
      int size = 0;
      if (line.rfind(write, 0) == 0 && sscanf(line.c_str() + write.size(), "%lld %d", &at, &size) == 2 &&
          at + size > static_cast<long long>(fake::files[kRecord].data.size()))
        fake::FailNthCall(0, zq::host::kWhyUnsupported);
    };
    Commit({Entry(zq::kBeforeFile, "b.txt", 2, 'b')});
    fake::before_call = nullptr;
    EXPECT_TRUE(CalledStarting(write, mark));  // tried in place first
    EXPECT_TRUE(fake::Called("rename! " + kPart + " -> " + kRecord, mark));
    ASSERT_EQ(Read(), zq::kRecordFound);
    EXPECT_NE(zq::FindInRecord("a.txt", 5), nullptr);
    EXPECT_NE(zq::FindInRecord("b.txt", 5), nullptr);
    EXPECT_EQ(fake::files.count(kPart), 0u);
  });
}

// Whichever call of a commit fails, the record reads afterwards, and after
// a power cut, as it was or with the new segment, never damaged; the commit
// says it is done only when a power cut keeps the new segment.
TEST_F(RecordTest, ACommitFailingAtAnyCallKeepsTheRecordWhole) {
  for (bool anew : {false, true}) {
    for (int call = 0;; ++call) {
      fake::Reset();
      std::string what = std::string(anew ? "written anew, " : "") + "call " + std::to_string(call);
      int reached = Apart([&](int* answer) {
        Read();
        Commit({Entry(zq::kBeforeFile, "a.txt", 1, 'a')});
        if (anew) fake::SetReadOnly(kRecord);
        ASSERT_TRUE(zq::AddToRecord(Entry(zq::kBeforeFile, "b.txt", 2, 'b')));
        size_t mark = fake::Mark();
        fake::FailNthCall(call, zq::host::kWhyFailed);
        bool committed = zq::CommitRecord();
        *answer = fake::Mark() - mark > static_cast<size_t>(call);
        fake::ClearFaults();
        for (bool cut : {false, true}) {
          if (cut) fake::PowerCut();
          std::string when = what + (cut ? ", after a power cut" : "");
          ASSERT_EQ(Read(), zq::kRecordFound) << when;
          EXPECT_NE(zq::FindInRecord("a.txt", 5), nullptr) << when;
          if (committed) {
            EXPECT_NE(zq::FindInRecord("b.txt", 5), nullptr) << when;
          }
        }
        if (!*answer) {
          EXPECT_TRUE(committed) << what;
        }
      });
      ASSERT_GE(reached, 0) << what;
      if (reached == 0) break;
    }
  }
}

}  // namespace
