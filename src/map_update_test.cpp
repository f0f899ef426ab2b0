#include "map_update.h"

#include <stdio.h>

#include <functional>

#include "digest.h"
#include "test_util.h"

namespace {

using zq_test::Apart;


// Calls whose line is, or begins with, a given start and a space fail as told (the fake's own
// faults by path do not reach the calls on an open file), and `then` runs
// before each call, as fake::before_call would.
struct Hooks {
  std::vector<std::pair<std::string, zq::host::Why>> failing;
  std::function<void(size_t index, const std::string& line)> then;
};
Hooks g_hooks;

void InstallHooks() {
  g_hooks = Hooks();
  fake::before_call = [](size_t index, const std::string& line) {
    for (const auto& [start, why] : g_hooks.failing)
      if (line == start || line.rfind(start + " ", 0) == 0) {
        fake::FailNthCall(0, why);
        break;
      }
    if (g_hooks.then) g_hooks.then(index, line);
  };
}

void FailWhere(const std::string& start, zq::host::Why why) { g_hooks.failing.push_back({start, why}); }

// How many files the program left open.
int OpenFiles() {
  int open = 0;
  for (zq::host::File f = 0; f < 256; ++f) {
    zq::host::Stat st;
    open += zq::host::StatOpen(f, &st) == zq::host::kWhyNone;
  }
  return open;
}

const char kMap[] = "maps\\m.bsp";
const char kBackup[] = "maps\\m.bsp.bak";
const unsigned char kBlock[] = {'X', 'Y', 'Z', 'W'};
const long long kOffset = 5;
const std::string kOriginal = "0123456789abcdef";
const std::string kCorrected = "01234XYZW9abcdef";

// The calls that change what stands on the disk.
bool Changes(const std::string& call) {
  for (const char* op : {"write ", "truncate ", "rename ", "rename! ", "link ", "remove ", "mkdir ", "rmdir ",
                         "name-file ", "writable ", "copy-attributes "})
    if (call.rfind(op, 0) == 0) return true;
  return false;
}

// Names the program writes beside a file that are still there.
std::vector<std::string> Leftovers() {
  std::vector<std::string> left;
  for (const auto& [name, node] : fake::files)
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".zq-part") == 0) left.push_back(name);
  return left;
}

// What a power cut now would leave at `path` ("<none>" for no file).
std::string OnDisk(const std::string& path) {
  auto it = fake::on_disk.find(path);
  return it == fake::on_disk.end() || it->second.type != zq::host::kTypeFile ? "<none>" : it->second.data;
}

class MapUpdateTest : public testing::Test {
 protected:
  void SetUp() override { Lay(); }

  static void Lay() {
    fake::Reset();
    fake::AddFile(kMap, kOriginal);
    fake::AddFile(kBackup, "older backup");
    InstallHooks();
  }

  static zq::Update Run(const zq::Expected* expected = nullptr) {
    return zq::UpdateMap(kMap, kBackup, kOffset, kBlock, sizeof kBlock, expected);
  }

  static zq::Expected Recorded() {
    zq::Expected expected;
    expected.size = static_cast<long long>(kOriginal.size());
    zq::DigestOf(reinterpret_cast<const unsigned char*>(kOriginal.data()), kOriginal.size(), expected.original);
    zq::DigestOf(reinterpret_cast<const unsigned char*>(kCorrected.data()), kCorrected.size(), expected.corrected);
    return expected;
  }
};

// Each check that refuses comes before anything is written: the map and its
// older backup stay exactly as they were, no call changes the disk, and the
// map, when it was opened, is let go.
TEST_F(MapUpdateTest, EveryRefusalComesBeforeAnyChange) {
  zq::Expected other = {static_cast<long long>(kOriginal.size()), {}, {}};
  struct Case {
    const char* what;
    void (*lay)();
    const zq::Expected* expected;
    zq::Update outcome;
  };
  const Case cases[] = {
      {"missing", [] { fake::files.erase(kMap); }, nullptr, zq::kUpdateNoFile},
      {"a folder", [] { fake::files.erase(kMap); fake::AddDirectory(kMap); }, nullptr, zq::kUpdateNoFile},
      {"a link to nothing", [] { fake::files.erase(kMap); fake::AddLink(kMap, "gone.bsp"); }, nullptr,
       zq::kUpdateNoFile},
      {"a pipe", [] { fake::files.erase(kMap); fake::AddFifo(kMap); }, nullptr, zq::kUpdateNoFile},
      {"read-only", [] { fake::SetReadOnly(kMap); }, nullptr, zq::kUpdateReadOnly},
      {"held by the game", [] { fake::FailCalls("open", kMap, zq::host::kWhyHeld); }, nullptr, zq::kUpdateInUse},
      {"closed to the account", [] { fake::FailCalls("open", kMap, zq::host::kWhyDenied); }, nullptr,
       zq::kUpdateReadOnly},
      {"cannot tell", [] { fake::FailCalls("stat", kMap, zq::host::kWhyFailed); }, nullptr, zq::kUpdateNoFile},
      {"too short", [] { fake::files[kMap].data.resize(kOffset + 3); }, nullptr, zq::kUpdateTooShort},
      {"block there", [] { fake::files[kMap].data.replace(kOffset, 4, "XYZW"); }, nullptr, zq::kUpdateAlreadyDone},
      {"another version", [] {}, &other, zq::kUpdateOtherVersion},
      {"unreadable at the window", [] { FailWhere(std::string("read ") + kMap, zq::host::kWhyFailed); }, nullptr,
       zq::kUpdateNoBackup},
      {"a part of it locked by the game", [] { FailWhere(std::string("read ") + kMap, zq::host::kWhyHeld); }, nullptr,
       zq::kUpdateInUse},
  };
  for (const Case& c : cases) {
    Lay();
    c.lay();
    Apart([&](int*) {
      std::map<std::string, fake::Node> before = fake::files;
      EXPECT_EQ(Run(c.expected), c.outcome) << c.what;
      EXPECT_EQ(fake::files.size(), before.size()) << c.what;
      if (before.count(kMap)) {
        EXPECT_EQ(fake::files[kMap].type, before[kMap].type) << c.what;
        EXPECT_EQ(fake::files[kMap].data, before[kMap].data) << c.what;
      }
      EXPECT_EQ(fake::files[kBackup].data, "older backup") << c.what;
      for (const std::string& call : fake::calls) EXPECT_FALSE(Changes(call)) << c.what << ": " << call;
      EXPECT_EQ(OpenFiles(), 0) << c.what;
    });
  }
}

// With the map the build recorded, only that map or that map corrected
// passes; the whole map is read once to tell.
TEST_F(MapUpdateTest, TheRecordedMapIsToldByItsDigest) {
  Apart([](int*) {
    zq::Expected expected = Recorded();
    EXPECT_EQ(Run(&expected), zq::kUpdated);
    EXPECT_EQ(fake::files[kMap].data, kCorrected);
    size_t mark = fake::Mark();
    EXPECT_EQ(Run(&expected), zq::kUpdateAlreadyDone);
    long long read = 0;
    for (const std::string& call : fake::CallsSince(mark)) {
      std::string start = std::string("read ") + kMap + " @";
      if (call.rfind(start, 0) != 0) continue;
      int got = 0;
      long long at = 0;
      ASSERT_EQ(sscanf(call.c_str() + start.size(), "%lld %d", &at, &got), 2) << call;
      read += at < static_cast<long long>(kCorrected.size()) ? std::min<long long>(got, kCorrected.size() - at) : 0;
    }
    EXPECT_EQ(read, static_cast<long long>(sizeof kBlock + kCorrected.size()));
    fake::files[kMap].data[0] = 'x';
    EXPECT_EQ(Run(&expected), zq::kUpdateOtherVersion);
    EXPECT_EQ(fake::files[kMap].data[0], 'x');
  });
}

// The backup holds the whole map, on disk, before the first byte of the map
// is written where it lies; the map's new bytes are on disk before the
// update says it is done.
TEST_F(MapUpdateTest, TheBackupIsOnDiskBeforeTheMapIsWritten) {
  Apart([](int*) {
    int writes = 0;
    const std::string write = std::string("write ") + kMap + " @";
    g_hooks.then = [&](size_t, const std::string& line) {
      if (line.rfind(write, 0) != 0) return;
      ++writes;
      EXPECT_EQ(OnDisk(kBackup), kOriginal) << "at " << line;
      EXPECT_TRUE(fake::Durable(kBackup)) << "at " << line;
    };
    EXPECT_EQ(Run(), zq::kUpdated);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(OnDisk(kMap), kCorrected);
    EXPECT_EQ(OnDisk(kBackup), kOriginal);
    EXPECT_TRUE(Leftovers().empty());
  });
}

// Whichever primitive call fails, the map is either as it was, or corrected
// with its backup holding what it was; it is told as corrected only when a
// power cut then would leave it corrected beside that backup; the older
// backup goes only for a whole copy of the map, and nothing of the
// program's own stays beside them. A map whose content has another name is
// never written where it lies, and that name keeps what it held.
TEST_F(MapUpdateTest, AFailureAtAnyCallLosesNothing) {
  const char kSecond[] = "maps\\second.bsp";
  for (bool shared : {false, true}) {
    for (int call = 0;; ++call) {
      Lay();
      if (shared) fake::AddHardLink(kMap, kSecond);
      std::string what = std::string(shared ? "shared, " : "") + "call " + std::to_string(call);
      int reached = Apart([&](int* answer) {
        fake::FailNthCall(call, zq::host::kWhyFailed);
        zq::Update outcome = Run();
        bool failed = static_cast<int>(fake::calls.size()) > call;
        *answer = failed ? 1 : 0;
        const std::string& map = fake::files[kMap].data;
        const std::string& backup = fake::files[kBackup].data;
        if (outcome == zq::kUpdated) {
          EXPECT_EQ(map, kCorrected) << what;
          EXPECT_EQ(backup, kOriginal) << what;
          EXPECT_EQ(OnDisk(kMap), kCorrected) << what;
          EXPECT_EQ(OnDisk(kBackup), kOriginal) << what;
        } else {
          // Refused or failed: as it was, or, where the disk could not
          // confirm the corrected map, corrected with its backup beside it.
          EXPECT_NE(outcome, zq::kUpdateAlreadyDone) << what;
          EXPECT_TRUE(map == kOriginal || (map == kCorrected && backup == kOriginal)) << what << ": " << map;
          EXPECT_TRUE(backup == "older backup" || backup == kOriginal) << what << ": " << backup;
        }
        EXPECT_TRUE(Leftovers().empty()) << what << ": " << Leftovers()[0];
        if (shared) {
          EXPECT_EQ(fake::ContentAt(kSecond), kOriginal) << what;
          EXPECT_FALSE(fake::Called(std::string("write ") + kMap)) << what;
        }
        if (!failed) {
          EXPECT_EQ(outcome, zq::kUpdated) << what;
        }
      });
      ASSERT_GE(reached, 0) << what;
      if (reached == 0) break;
    }
  }
}

// A write that fails and cannot be undone where it lies puts the whole map
// back from its backup; whichever call of that fails too, the backup holds
// the map as it was and nothing of the program's own stays.
TEST_F(MapUpdateTest, AWriteThatCannotBeUndoneInPlaceIsPutBackWhole) {
  // The new bytes reach the map, but nothing written to it reaches the disk:
  // the bytes it held there cannot be put back in place either.
  Apart([](int*) {
    FailWhere(std::string("sync ") + kMap, zq::host::kWhyFailed);
    EXPECT_EQ(Run(), zq::kUpdateFailed);
    EXPECT_EQ(fake::files[kMap].data, kOriginal);
    EXPECT_EQ(fake::files[kBackup].data, kOriginal);
    EXPECT_TRUE(fake::Called(std::string("rename! ") + kMap + ".zq-part -> " + kMap));
    EXPECT_TRUE(Leftovers().empty());
  });
  for (int call = 0;; ++call) {
    Lay();
    std::string what = "call " + std::to_string(call);
    int reached = Apart([&](int* answer) {
      FailWhere(std::string("sync ") + kMap, zq::host::kWhyFailed);
      fake::FailNthCall(call, zq::host::kWhyFailed);
      EXPECT_NE(Run(), zq::kUpdated) << what;
      *answer = static_cast<int>(fake::calls.size()) > call;
      EXPECT_TRUE(fake::files[kBackup].data == kOriginal || fake::files[kMap].data == kOriginal) << what;
      EXPECT_TRUE(Leftovers().empty()) << what;
    });
    ASSERT_GE(reached, 0) << what;
    if (reached == 0) break;
  }
}

// A map whose content has other names (a second link of its content, or a
// name that is itself a link) is corrected as a copy that takes its name,
// once let go: an open file keeps its name from being replaced. What the
// other names show stays as it was, and the backup is on disk first.
TEST_F(MapUpdateTest, AMapSharingItsContentIsCorrectedAsACopy) {
  const char kElsewhere[] = "store\\m.bsp";
  for (bool symbolic : {false, true}) {
    Lay();
    if (symbolic) {
      fake::files.erase(kMap);
      fake::AddFile(kElsewhere, kOriginal);
      fake::AddLink(kMap, "..\\store\\m.bsp");
    } else {
      fake::AddDirectory("store");
      fake::AddHardLink(kMap, kElsewhere);
    }
    Apart([&](int*) {
      const std::string map = kMap, part = map + ".zq-part";
      bool placed = false;
      g_hooks.then = [&](size_t index, const std::string& line) {
        if (line != "rename! " + part + " -> " + map) return;
        placed = true;
        EXPECT_EQ(OnDisk(kBackup), kOriginal) << symbolic;
        // Let go before: the held map's last call was its close.
        size_t opened = 0;
        for (size_t i = 0; i < index; ++i)
          if (fake::calls[i].rfind("open " + map + " ", 0) == 0) opened = i;
        bool closed = false;
        for (size_t i = opened; i < index; ++i) closed = closed || fake::calls[i] == "close " + map;
        EXPECT_TRUE(closed) << symbolic;
      };
      EXPECT_EQ(Run(), zq::kUpdated) << symbolic;
      EXPECT_TRUE(placed) << symbolic;
      EXPECT_FALSE(fake::Called("write " + map)) << symbolic;
      EXPECT_EQ(fake::files[kMap].type, zq::host::kTypeFile) << symbolic;
      EXPECT_EQ(fake::files[kMap].data, kCorrected) << symbolic;
      EXPECT_EQ(OnDisk(kMap), kCorrected) << symbolic;
      EXPECT_EQ(fake::files[kBackup].data, kOriginal) << symbolic;
      EXPECT_EQ(fake::ContentAt(kElsewhere), kOriginal) << symbolic;
      EXPECT_TRUE(Leftovers().empty()) << symbolic;
    });
  }
}

// The map's name made a link (to another file) between the look at it and
// its opening: the file held is what the link shows, and it is held as
// shared, so nothing is written through the link: the file it leads to
// keeps its content, and the name gets a corrected copy of what was held
// and checked.
TEST_F(MapUpdateTest, ANameMadeALinkBeforeTheOpeningIsNeverWrittenThrough) {
  const char kElsewhere[] = "store\\other.bsp";
  const std::string other = "ABCDEFGHIJKLMNOP";
  // As the map is about to be opened for its change, a link to the other
  // file takes its name.
  auto link_at_opening = [&](size_t, const std::string& line) {
    if (line.rfind(std::string("open ") + kMap + " read write", 0) != 0 ||
        fake::files[kMap].type == zq::host::kTypeLink)
      return;
    fake::files.erase(kMap);
    fake::AddLink(kMap, "..\\store\\other.bsp");
  };
  fake::AddFile(kElsewhere, other);
  Apart([&](int*) {
    g_hooks.then = link_at_opening;
    EXPECT_EQ(Run(), zq::kUpdated);
    EXPECT_FALSE(fake::Called(std::string("write ") + kMap));
    EXPECT_EQ(fake::ContentAt(kElsewhere), other);
    EXPECT_EQ(fake::files[kMap].type, zq::host::kTypeFile);
    EXPECT_EQ(fake::files[kMap].data, "ABCDEXYZWJKLMNOP");
    EXPECT_EQ(fake::files[kBackup].data, other);
    EXPECT_TRUE(Leftovers().empty());
  });
  // With the map the build recorded, what the link shows is another
  // version: refused, nothing changed.
  Lay();
  fake::AddFile(kElsewhere, other);
  Apart([&](int*) {
    g_hooks.then = link_at_opening;
    zq::Expected expected = Recorded();
    EXPECT_EQ(Run(&expected), zq::kUpdateOtherVersion);
    for (const std::string& call : fake::calls) EXPECT_FALSE(Changes(call)) << call;
    EXPECT_EQ(fake::ContentAt(kElsewhere), other);
    EXPECT_EQ(fake::files[kBackup].data, "older backup");
  });
}

// The older backup kept aside and the copy at its name, but the disk does
// not confirm them: that is no refusal before any change (whose record would
// go), but a failure, the map as it was; where nothing was moved yet, it is
// a refusal.
TEST_F(MapUpdateTest, ABackupTheDiskCannotConfirmIsAFailureOnceNamesMoved) {
  const char kKept[] = "maps\\m.bsp.bak.kept";
  struct Case {
    const char* what;
    const char* failing;
    zq::Update outcome;
    bool moved;
  } cases[] = {
      {"the flush after the moves", "flush-disk 0", zq::kUpdateFailed, true},
      {"the move aside", "rename maps\\m.bsp.bak", zq::kUpdateNoBackup, false},
  };
  for (const Case& c : cases) {
    Lay();
    Apart([&](int*) {
      FailWhere(c.failing, zq::host::kWhyFailed);
      EXPECT_EQ(zq::UpdateMap(kMap, kBackup, kOffset, kBlock, sizeof kBlock, nullptr, kKept), c.outcome) << c.what;
      EXPECT_EQ(fake::files[kMap].data, kOriginal) << c.what;
      EXPECT_FALSE(fake::Called(std::string("write ") + kMap)) << c.what;
      EXPECT_EQ(fake::ContentAt(c.moved ? kKept : kBackup), "older backup") << c.what;
      EXPECT_TRUE(Leftovers().empty()) << c.what;
    });
  }
}

// What a stopped run left beside the map is settled before the backup is
// made; where it cannot be, nothing changes.
TEST_F(MapUpdateTest, LeftoversThatCannotBeSettledKeepTheMapAsItIs) {
  fake::AddDirectory(std::string(kMap) + ".zq-part");  // something of the player's under our name
  Apart([](int*) {
    EXPECT_EQ(Run(), zq::kUpdateNoBackup);
    EXPECT_EQ(fake::files[kMap].data, kOriginal);
    EXPECT_EQ(fake::files[kBackup].data, "older backup");
    EXPECT_EQ(fake::files[std::string(kMap) + ".zq-part"].type, zq::host::kTypeFolder);
  });
}

}  // namespace
