#include "record.h"

#include <string.h>

#include "test_util.h"

namespace {

const char kRecord[] = "zelQuorlamPatch-0000000000000000.zq-record";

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
  }
};

// Entries of later runs say what stood at a name before the patch, unless
// all they found was the patch's content: an earlier entry keeps what the
// player had. Names are found whatever their letter case.
TEST_F(RecordTest, TheEntryOfThePatchsOwnDoingStands) {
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
}

// A segment cut short by a stop is no segment: what came before it stands,
// and the next one is written over it.
TEST_F(RecordTest, ASegmentCutShortIsWrittenOver) {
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
  EXPECT_EQ(fake::files[kRecord].data.size(), 2 * whole - 32);
  ASSERT_EQ(Read(), zq::kRecordFound);
  EXPECT_NE(zq::FindInRecord("a.txt", 5), nullptr);
  EXPECT_NE(zq::FindInRecord("c.txt", 5), nullptr);
  // A segment whole in length whose bytes changed is no segment either.
  fake::files[kRecord].data[whole + 16] ^= 1;  // c's size
  ASSERT_EQ(Read(), zq::kRecordFound);
  EXPECT_NE(zq::FindInRecord("a.txt", 5), nullptr);
  EXPECT_EQ(zq::FindInRecord("c.txt", 5), nullptr);
}

// What is not a record of this patch is refused whole; a record whose
// first write was cut short is as none, and written over.
TEST_F(RecordTest, WhatIsNotThisPatchsRecord) {
  Read();
  Commit({Entry(zq::kBeforeFile, "a.txt", 1, 'a')});
  const std::string good = fake::files[kRecord].data;
  struct Case {
    const char* what;
    std::string content;
    zq::RecordState state;
  } cases[] = {
      {"another patch's identity", good.substr(0, 16) + std::string(1, '\x01') + good.substr(17),
       zq::kRecordDamaged},
      {"another format", "NOTARECORD" + good.substr(10), zq::kRecordDamaged},
      {"a whole segment that holds no entries", good.substr(0, 32) + Segment("\x09\x09"), zq::kRecordDamaged},
      {"a segment whose digest fails: cut short", good.substr(0, 32) + Segment("\x09\x09").substr(0, 25),
       zq::kRecordFound},
      {"a header cut short", good.substr(0, 20), zq::kRecordEmpty},
  };
  for (const Case& c : cases) {
    fake::files[kRecord].data = c.content;
    EXPECT_EQ(Read(), c.state) << c.what;
  }
  fake::files[kRecord].data = good.substr(0, 20);
  Read();
  Commit({Entry(zq::kBeforeFile, "b.txt", 1, 'b')});
  ASSERT_EQ(Read(), zq::kRecordFound);
  EXPECT_NE(zq::FindInRecord("b.txt", 5), nullptr);
  // Unreadable is no record either: nothing is added to it.
  fake::unreadable[kRecord] = zq::host::kWhyHeld;
  int why = 0;
  EXPECT_EQ(zq::ReadRecord(&why), zq::kRecordUnreadable);
  EXPECT_EQ(why, zq::host::kWhyHeld);
  ASSERT_TRUE(zq::AddToRecord(Entry(zq::kBeforeFile, "c.txt", 1, 'c')));
  EXPECT_FALSE(zq::CommitRecord());
}

// A disk that cannot make a file longer where it lies gets the record
// written anew beside it, whole, which then takes its name.
TEST_F(RecordTest, WhereAFileCannotGrowTheRecordIsWrittenAnew) {
  Read();
  Commit({Entry(zq::kBeforeFile, "a.txt", 1, 'a')});
  fake::files_never_grow = true;
  fake::effects.clear();
  Commit({Entry(zq::kBeforeFile, "b.txt", 2, 'b')});
  EXPECT_EQ(fake::effects, std::vector<std::string>({"record", std::string("put back ") + kRecord + " <- " + kRecord +
                                                                     ".zq-part",
                                                     "flush"}));
  ASSERT_EQ(Read(), zq::kRecordFound);
  EXPECT_NE(zq::FindInRecord("a.txt", 5), nullptr);
  EXPECT_NE(zq::FindInRecord("b.txt", 5), nullptr);
  EXPECT_EQ(fake::files.count(std::string(kRecord) + ".zq-part"), 0u);
}

}  // namespace
