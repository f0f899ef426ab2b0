#include "wynpatch.h"

#include <stdio.h>

#include <functional>

#include "digest.h"
#include "map_identity.h"
#include "takeback.h"
#include "test_util.h"

namespace {

using zq_test::Apart;


// Calls whose line is, or begins with, a given start and a space fail as
// told, the next `times` of them or all (the fake's own faults by path do
// not reach the calls on an open file); `then` runs before each call, as
// fake::before_call would.
struct Failing {
  std::string start;
  zq::host::Why why;
  int times;
};
struct Hooks {
  std::vector<Failing> failing;
  std::function<void(size_t index, const std::string& line)> then;
};
Hooks g_hooks;

void InstallHooks() {
  g_hooks = Hooks();
  fake::before_call = [](size_t index, const std::string& line) {
    for (Failing& f : g_hooks.failing)
      if (f.times != 0 && (line == f.start || line.rfind(f.start + " ", 0) == 0)) {
        if (f.times > 0) --f.times;
        fake::FailNthCall(0, f.why);
        break;
      }
    if (g_hooks.then) g_hooks.then(index, line);
  };
}

void FailWhere(const std::string& start, zq::host::Why why, int times = -1) {
  g_hooks.failing.push_back({start, why, times});
}

// The calls that change what stands on the disk.
bool Changes(const std::string& call) {
  for (const char* op : {"write ", "truncate ", "rename ", "rename! ", "link ", "remove ", "mkdir ", "rmdir ",
                         "name-file ", "writable ", "copy-attributes "})
    if (call.rfind(op, 0) == 0) return true;
  return false;
}

// What a power cut now would leave at `path` ("<none>" for no file).
std::string OnDisk(const std::string& path) {
  auto it = fake::on_disk.find(path);
  return it == fake::on_disk.end() || it->second.type != zq::host::kTypeFile ? "<none>" : it->second.data;
}

const char kTarget[] = "Quorlam\\maps\\sp_dax_3.bsp";
const char kTargetBackup[] = "Quorlam\\maps\\sp_dax_3.bsp.bak";
const long long kOffset = 9260772;
const std::string kRecord = "zelQuorlamPatch-0000000000000000.zq-record";
const std::string kKept = std::string(kTargetBackup) + ".zq-kept-0000000000000000";
const std::string kOk = "S{6 Quorlam\\maps\\sp_dax_3.bsp}{7}{9 18 9260772}{10}{11}{12}";

class WynpatchTest : public testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    InstallHooks();
    zq_test::UseTaggedCatalogue();
    block_ = "line one\nline two\n";
    fake::payloads[100] = block_;
    original_ = std::string(kOffset + 200, '\x7F');
    corrected_ = original_;
    corrected_.replace(kOffset, block_.size(), block_);
  }

  static bool Run(std::string* out) {
    fake::screen.clear();
    bool result = zq::apply_wynpatch();
    *out = zq_test::Tagged(fake::screen);
    return result;
  }

  std::string block_;
  std::string original_;
  std::string corrected_;
};

// The block goes in at its offset once the record that covers the change,
// and then the backup, are on disk: the record before anything else
// changes, the backup before the first byte of the map is written. The
// older backup, not the patch's, is kept beside itself.
TEST_F(WynpatchTest, WritesTheBlockAtTheOffsetAfterTheRecordAndTheBackup) {
  fake::AddFile(kTarget, original_);
  fake::AddFile(kTargetBackup, "older backup");
  Apart([&](int*) {
    int changes = 0, writes = 0;
    g_hooks.then = [&](size_t, const std::string& line) {
      if (Changes(line) && line.find(kRecord) == std::string::npos) {
        ++changes;
        EXPECT_TRUE(fake::Durable(kRecord) && OnDisk(kRecord).size() > 0) << "at " << line;
      }
      if (line.rfind(std::string("write ") + kTarget + " @", 0) == 0) {
        ++writes;
        EXPECT_EQ(line, std::string("write ") + kTarget + " @9260772 18");
        EXPECT_TRUE(OnDisk(kTargetBackup) == original_) << "at " << line;
      }
    };
    std::string out;
    EXPECT_TRUE(Run(&out));
    EXPECT_EQ(out, kOk);
    EXPECT_GT(changes, 0);
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(fake::files[kTarget].data == corrected_);
    EXPECT_TRUE(OnDisk(kTarget) == corrected_);
    EXPECT_TRUE(fake::files[kTargetBackup].data == original_);
    EXPECT_EQ(fake::files[kKept].data, "older backup");
  });
}

TEST_F(WynpatchTest, ReportsOneByteAndZeroBytesWithTheirOwnMessages) {
  fake::AddFile(kTarget, original_);
  fake::payloads[100] = "X";
  Apart([&](int*) {
    std::string out;
    EXPECT_TRUE(Run(&out));
    EXPECT_EQ(out, "S{6 Quorlam\\maps\\sp_dax_3.bsp}{7}{8 9260772}{10}{11}{12}");
    EXPECT_EQ(fake::files[kTarget].data[kOffset], 'X');
  });
  fake::payloads[100] = "";
  Apart([&](int*) {
    std::string out;
    EXPECT_TRUE(Run(&out));
    EXPECT_EQ(out, "S{6 Quorlam\\maps\\sp_dax_3.bsp}{7}{9 0 9260772}{10}{11}{12}");
    EXPECT_TRUE(fake::files[kTarget].data == original_);
  });
}

// Every check comes before the backup: a map that is not corrected keeps its
// older backup exactly, and the player is told why.
TEST_F(WynpatchTest, CancelsWithoutTouchingTheTargetOrItsBackup) {
  struct Case {
    const char* what;
    bool exists;
    bool read_only;
    size_t length;
    bool backup_fails;
    const char* message;
  };
  const Case cases[] = {
      {"missing", false, false, 0, false, "{13}"},
      {"read-only", true, true, kOffset + 200, false, "{20}"},
      // Shorter than offset plus block: another version of the map.
      {"too short", true, false, kOffset + 17, false, "{22}"},
      // A file that exists but cannot be saved first is not changed.
      {"backup impossible", true, false, kOffset + 200, true, "{23}"},
  };
  for (bool full_catalogue : {true, false}) {
    for (const Case& c : cases) {
      SetUp();
      // A patch maker's catalogue that stops at 18 says 13 for all of them.
      if (full_catalogue)
        for (int n = 19; n <= 23; ++n) fake::texts[n] = "{" + std::to_string(n) + "}";
      std::string original = original_.substr(0, c.length);
      if (c.exists) fake::AddFile(kTarget, original, c.read_only);
      fake::AddFile(kTargetBackup, "older backup");
      if (c.backup_fails)
        fake::FailCalls("open", std::string(kTargetBackup) + ".copy.zq-part", zq::host::kWhyFailed);
      Apart([&](int*) {
        std::string out;
        EXPECT_FALSE(Run(&out)) << c.what;
        EXPECT_EQ(out, std::string("S{6 Quorlam\\maps\\sp_dax_3.bsp}") + (full_catalogue ? c.message : "{13}"))
            << c.what;
        EXPECT_EQ(fake::files.count(kTarget), c.exists ? 1u : 0u) << c.what;
        if (c.exists) {
          EXPECT_TRUE(fake::files[kTarget].data == original) << c.what;
        }
        EXPECT_EQ(fake::files[kTargetBackup].data, "older backup") << c.what;
        // What the map held is recorded before its checks, and the record
        // goes again when the map stays as it was; nothing else changes.
        bool recorded = false;
        for (const std::string& call : fake::calls) {
          if (!Changes(call)) continue;
          EXPECT_NE(call.find(kRecord), std::string::npos) << c.what << ": " << call;
          recorded = recorded || call.rfind("write " + kRecord + " @", 0) == 0;
        }
        EXPECT_EQ(recorded, c.exists) << c.what;
        EXPECT_EQ(fake::Called("remove " + kRecord), c.exists) << c.what;
        EXPECT_EQ(fake::files.count(kRecord), 0u) << c.what;
      });
    }
  }
}

// A second run finds the block in place: nothing is saved or written, so the
// backup still holds the original, and the player reads what a first run
// showed. Only the record notes that the map held the patch's content.
TEST_F(WynpatchTest, LeavesACorrectedMapAndItsBackupAlone) {
  fake::AddFile(kTarget, corrected_);
  fake::AddFile(kTargetBackup, original_);
  Apart([&](int*) {
    std::string out;
    EXPECT_TRUE(Run(&out));
    EXPECT_EQ(out, kOk);
    for (const std::string& call : fake::calls) {
      if (Changes(call)) {
        EXPECT_NE(call.find(kRecord), std::string::npos) << call;
      }
    }
    EXPECT_TRUE(fake::files[kTarget].data == corrected_);
    EXPECT_TRUE(fake::files[kTargetBackup].data == original_);
  });
}

// With the map recorded at build time, only that map is corrected; that map
// corrected is left alone; anything else is refused untouched.
TEST_F(WynpatchTest, TellsTheRecordedMapFromAnyOther) {
  zq::Expected identity;
  identity.size = static_cast<long long>(original_.size());
  zq::DigestOf(original_.data(), original_.size(), identity.original);
  zq::DigestOf(corrected_.data(), corrected_.size(), identity.corrected);
  unsigned char record[zq::kMapIdentitySize];
  zq::PutMapIdentity(identity, record);

  std::string other_same_size = original_;
  other_same_size[10] = 'x';
  // Another version that happens to hold the block at the offset already.
  std::string other_with_block = corrected_ + "tail";
  const std::string refused = "S{6 Quorlam\\maps\\sp_dax_3.bsp}{19}";
  struct Case {
    const char* what;
    std::string map;
    std::string out;
    std::string after;
    bool saved;
  };
  const Case cases[] = {
      {"the original", original_, kOk, corrected_, true},
      {"already corrected", corrected_, kOk, corrected_, false},
      {"another version of the same size", other_same_size, refused, other_same_size, false},
      {"another size", original_ + "x", refused, original_ + "x", false},
      {"another version with the block", other_with_block, refused, other_with_block, false},
  };
  for (const Case& c : cases) {
    SetUp();
    fake::texts[19] = "{19}";
    fake::payloads[102] = std::string(reinterpret_cast<const char*>(record), sizeof record);
    fake::AddFile(kTarget, c.map);
    fake::AddFile(kTargetBackup, "older backup");
    Apart([&](int*) {
      std::string out;
      EXPECT_EQ(Run(&out), c.out == kOk) << c.what;
      EXPECT_EQ(out, c.out) << c.what;
      EXPECT_TRUE(fake::files[kTarget].data == c.after) << c.what;
      EXPECT_TRUE(fake::files[kTargetBackup].data == (c.saved ? c.map : "older backup")) << c.what;
    });
  }
}

// A write that fails is undone: the bytes the map held there written back,
// or, when that fails too, the whole map put back from its backup. The
// record stays: it covers the backup made, and the player's older one kept
// aside, which the take-back, a run of its own, puts back.
TEST_F(WynpatchTest, PutsTheTargetBackWhenTheWriteFails) {
  const std::string target = kTarget, part = target + ".zq-part";
  for (bool rewrite_fails : {false, true}) {
    SetUp();
    fake::AddFile(kTarget, original_);
    fake::AddFile(kTargetBackup, "older backup");
    Apart(
        [&](int*) {
          FailWhere("write " + target, zq::host::kWhyFailed, rewrite_fails ? -1 : 1);
          std::string out;
          EXPECT_FALSE(Run(&out));
          EXPECT_EQ(out, "S{6 Quorlam\\maps\\sp_dax_3.bsp}{16 Quorlam\\maps\\sp_dax_3.bsp}");
          // Written back in place, or put back whole as a copy of the backup.
          int writes = 0;
          for (const std::string& call : fake::calls) writes += call == "write " + target + " @9260772 18";
          EXPECT_EQ(writes, 2);
          EXPECT_EQ(fake::Called("rename! " + part + " -> " + target), rewrite_fails);
          EXPECT_TRUE(fake::files[kTarget].data == original_);
          EXPECT_TRUE(fake::files[kTargetBackup].data == original_);
          EXPECT_EQ(fake::files[kKept].data, "older backup");
          EXPECT_EQ(fake::files.count(part), 0u);
          EXPECT_EQ(fake::files.count(kRecord), 1u);
        },
        true);
    // The take-back ends it as it began.
    fake::payloads[100] = block_;
    zq_test::UseTaggedCatalogue();
    fake::payloads[103] = zq_test::Archive({});
    Apart([&](int*) {
      zq::take_back_patch();
      EXPECT_TRUE(zq_test::FileContents() ==
                  (std::map<std::string, std::string>{{kTarget, original_}, {kTargetBackup, "older backup"}}))
          << rewrite_fails;
    });
  }
}

TEST_F(WynpatchTest, WithoutABlockTouchesNothing) {
  fake::payloads.clear();
  fake::AddFile(kTarget, original_);
  Apart([&](int*) {
    std::string out;
    EXPECT_FALSE(Run(&out));
    EXPECT_EQ(out, "S{6 Quorlam\\maps\\sp_dax_3.bsp}{13}");
    for (const std::string& call : fake::calls) EXPECT_EQ(call.find("Quorlam"), std::string::npos) << call;
    for (const std::string& call : fake::calls) EXPECT_FALSE(Changes(call)) << call;
  });
}

// The record of what the patch does is kept before the map changes: where
// it cannot be, the map stays as it was, with the reason the disk gave.
TEST_F(WynpatchTest, TheMapWaitsForItsRecord) {
  for (bool read_only : {false, true}) {
    SetUp();
    for (int n = 19; n <= 23; ++n) fake::texts[n] = "{" + std::to_string(n) + "}";
    fake::AddFile(kTarget, original_);
    if (read_only) fake::AddFile(kRecord, "", true);
    Apart([&](int*) {
      if (!read_only) FailWhere("write " + kRecord, zq::host::kWhyFailed);
      std::string out;
      EXPECT_FALSE(Run(&out));
      EXPECT_EQ(out, std::string("S{6 Quorlam\\maps\\sp_dax_3.bsp}") + (read_only ? "{20}" : "{23}"));
      EXPECT_TRUE(fake::files[kTarget].data == original_);
      EXPECT_EQ(fake::files.count(kTargetBackup), 0u);
      for (const std::string& call : fake::calls) {
        if (Changes(call)) {
        EXPECT_NE(call.find(kRecord), std::string::npos) << call;
      }
      }
    });
  }
}

// A game over two disks, the record (in the game's root) on one and the map
// on the other: where either disk cannot confirm what was written there,
// the map stays as it was and the player is told it was not corrected. The
// older backup is at its name, or kept aside with the record that says so
// still there: the take-back, a run of its own, puts it back.
TEST_F(WynpatchTest, ADiskThatCannotConfirmLeavesTheMapAsItWas) {
  struct Case {
    const char* what;
    std::vector<std::string> failing;
  };
  const Case cases[] = {
      {"the record's disk", {"sync " + kRecord, "flush-folder ", "flush-disk 0"}},
      {"the map's disk", {"flush-disk 1", "flush-folder Quorlam\\maps"}},
  };
  for (const Case& c : cases) {
    SetUp();
    for (int n = 19; n <= 29; ++n) fake::texts[n] = "{" + std::to_string(n) + "}";
    fake::AddFile(kTarget, original_);
    fake::AddFile(kTargetBackup, "older backup");
    fake::disks.resize(2);
    fake::mounts["Quorlam"] = 1;
    Apart(
        [&](int*) {
          for (const std::string& f : c.failing) FailWhere(f, zq::host::kWhyFailed);
          std::string out;
          EXPECT_FALSE(Run(&out)) << c.what;
          EXPECT_TRUE(out == "S{6 Quorlam\\maps\\sp_dax_3.bsp}{23}" ||
                      out == "S{6 Quorlam\\maps\\sp_dax_3.bsp}{16 Quorlam\\maps\\sp_dax_3.bsp}")
              << c.what << ": " << out;
          EXPECT_TRUE(fake::files[kTarget].data == original_) << c.what;
          EXPECT_FALSE(fake::Called(std::string("write ") + kTarget)) << c.what;
          bool at_its_name = fake::files[kTargetBackup].data == "older backup";
          bool kept = fake::files.count(kKept) && fake::files[kKept].data == "older backup" && fake::files.count(kRecord);
          EXPECT_TRUE(at_its_name || kept) << c.what << ": " << out;
        },
        true);
    fake::disks.resize(2);
    fake::mounts["Quorlam"] = 1;
    zq_test::UseTaggedCatalogue();
    fake::payloads[100] = block_;
    fake::payloads[103] = zq_test::Archive({});
    Apart([&](int*) {
      zq::take_back_patch();
      EXPECT_TRUE(zq_test::FileContents() ==
                  (std::map<std::string, std::string>{{kTarget, original_}, {kTargetBackup, "older backup"}}))
          << c.what;
    });
  }
}

// The map's name made a link (to another file) between the look that the
// record notes and the hold: the file held is what the link shows, and it
// is held as shared, so nothing is written through the link: the file it
// leads to keeps its content, and the name gets a corrected copy of what
// was held and checked.
TEST_F(WynpatchTest, AMapMadeALinkAfterItsLookIsNeverWrittenThrough) {
  const char kElsewhere[] = "Quorlam\\store\\other.bsp";
  std::string other = original_;
  other[3] = 'o';
  fake::AddFile(kTarget, original_);
  fake::AddFile(kElsewhere, other);
  Apart([&](int*) {
    bool recorded = false, linked = false;
    g_hooks.then = [&](size_t, const std::string& line) {
      recorded = recorded || line.rfind("sync " + kRecord, 0) == 0;
      if (!recorded || linked || line != std::string("stat ") + kTarget) return;
      linked = true;
      fake::files.erase(kTarget);
      fake::AddLink(kTarget, "..\\store\\other.bsp");
    };
    std::string out;
    EXPECT_TRUE(Run(&out));
    EXPECT_TRUE(linked);
    EXPECT_EQ(out, kOk);
    EXPECT_FALSE(fake::Called(std::string("write ") + kTarget));
    EXPECT_TRUE(fake::ContentAt(kElsewhere) == other);
    std::string corrected = other;
    corrected.replace(kOffset, block_.size(), block_);
    EXPECT_EQ(fake::files[kTarget].type, zq::host::kTypeFile);
    EXPECT_TRUE(fake::files[kTarget].data == corrected);
    EXPECT_TRUE(fake::files[kTargetBackup].data == other);
  });
}

}  // namespace
