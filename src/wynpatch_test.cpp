#include "wynpatch.h"

#include "digest.h"
#include "map_identity.h"
#include "takeback.h"
#include "test_util.h"

namespace {

const char kTarget[] = "Quorlam\\maps\\sp_dax_3.bsp";
const char kTargetBackup[] = "Quorlam\\maps\\sp_dax_3.bsp.bak";
const long long kOffset = 9260772;

using Effects = std::vector<std::string>;

class WynpatchTest : public testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    zq_test::UseTaggedCatalogue();
    block_ = "line one\nline two\n";
    fake::payloads[100] = block_;
    original_ = std::string(kOffset + 200, '\x7F');
  }

  bool Run(std::string* out) {
    fake::screen.clear();
    bool result = zq::apply_wynpatch();
    *out = zq_test::Tagged(fake::screen);
    return result;
  }

  std::string block_;
  std::string original_;
};

TEST_F(WynpatchTest, WritesTheBlockAtTheOffsetAfterTheBackup) {
  fake::AddFile(kTarget, original_);
  fake::AddFile(kTargetBackup, "older backup");
  std::string out;
  EXPECT_TRUE(Run(&out));
  EXPECT_EQ(out, "S{6 Quorlam\\maps\\sp_dax_3.bsp}{7}{9 18 9260772}{10}{11}{12}");
  // The backup is on disk before the file changes, and the block before the
  // report.
  const std::string target = kTarget, part = std::string(kTargetBackup) + ".copy.zq-part";
  const std::string kept = std::string(kTargetBackup) + ".zq-kept-0000000000000000";
  EXPECT_EQ(fake::effects,
            Effects({"record", "hold " + target, "copy " + target + " -> " + part,
                     // The older backup is not the patch's: it is kept beside itself.
                     "aside " + std::string(kTargetBackup) + " -> " + kept,
                     "place " + part + " -> " + kTargetBackup, "flush", "update " + target + " @9260772 18",
                     "let go " + target}));
  std::string expected = original_;
  expected.replace(kOffset, block_.size(), block_);
  EXPECT_EQ(fake::files[kTarget].data, expected);
  EXPECT_EQ(fake::files[kTargetBackup].data, original_);
  EXPECT_EQ(fake::files[kept].data, "older backup");
}

TEST_F(WynpatchTest, ReportsOneByteAndZeroBytesWithTheirOwnMessages) {
  fake::AddFile(kTarget, original_);
  fake::payloads[100] = "X";
  std::string out;
  EXPECT_TRUE(Run(&out));
  EXPECT_EQ(out, "S{6 Quorlam\\maps\\sp_dax_3.bsp}{7}{8 9260772}{10}{11}{12}");
  EXPECT_EQ(fake::files[kTarget].data[kOffset], 'X');

  fake::Reset();
  zq_test::UseTaggedCatalogue();
  fake::AddFile(kTarget, original_);
  fake::payloads[100] = "";
  EXPECT_TRUE(Run(&out));
  EXPECT_EQ(out, "S{6 Quorlam\\maps\\sp_dax_3.bsp}{7}{9 0 9260772}{10}{11}{12}");
  EXPECT_EQ(fake::files[kTarget].data, original_);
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
      if (c.backup_fails) fake::failing_copies.insert(kTargetBackup);
      std::string out;
      EXPECT_FALSE(Run(&out)) << c.what;
      EXPECT_EQ(out, std::string("S{6 Quorlam\\maps\\sp_dax_3.bsp}") + (full_catalogue ? c.message : "{13}"))
          << c.what;
      EXPECT_EQ(fake::files.count(kTarget), c.exists ? 1u : 0u) << c.what;
      if (c.exists) {
        EXPECT_EQ(fake::files[kTarget].data, original) << c.what;
      }
      EXPECT_EQ(fake::files[kTargetBackup].data, "older backup") << c.what;
      // What the map held is recorded before its checks, and the record
      // goes again when the map stays as it was; nothing else changes.
      Effects changes;
      for (const std::string& effect : fake::effects)
        if (effect.rfind("record", 0) == 0 || effect.rfind("place", 0) == 0 || effect.rfind("update", 0) == 0 ||
            effect.rfind("remove", 0) == 0)
          changes.push_back(effect);
      Effects recorded = {"record", "remove zelQuorlamPatch-0000000000000000.zq-record"};
      EXPECT_EQ(changes, c.exists ? recorded : Effects()) << c.what;
      EXPECT_EQ(fake::files.count("zelQuorlamPatch-0000000000000000.zq-record"), 0u) << c.what;
    }
  }
}

// A second run finds the block in place: nothing is saved or written, so the
// backup still holds the original, and the player reads what a first run
// showed.
TEST_F(WynpatchTest, LeavesACorrectedMapAndItsBackupAlone) {
  std::string corrected = original_;
  corrected.replace(kOffset, block_.size(), block_);
  fake::AddFile(kTarget, corrected);
  fake::AddFile(kTargetBackup, original_);
  std::string out;
  EXPECT_TRUE(Run(&out));
  EXPECT_EQ(out, "S{6 Quorlam\\maps\\sp_dax_3.bsp}{7}{9 18 9260772}{10}{11}{12}");
  const std::string target = kTarget;
  EXPECT_EQ(fake::effects, Effects({"record", "hold " + target, "let go " + target}));
  EXPECT_EQ(fake::files[kTarget].data, corrected);
  EXPECT_EQ(fake::files[kTargetBackup].data, original_);
}

// With the map recorded at build time, only that map is corrected; that map
// corrected is left alone; anything else is refused untouched.
TEST_F(WynpatchTest, TellsTheRecordedMapFromAnyOther) {
  std::string corrected = original_;
  corrected.replace(kOffset, block_.size(), block_);
  zq::Expected identity;
  identity.size = static_cast<long long>(original_.size());
  zq::DigestBegin();
  zq::DigestAdd(original_.data(), original_.size());
  zq::DigestEnd(identity.original);
  zq::DigestBegin();
  zq::DigestAdd(corrected.data(), corrected.size());
  zq::DigestEnd(identity.corrected);
  unsigned char record[zq::kMapIdentitySize];
  zq::PutMapIdentity(identity, record);

  std::string other_same_size = original_;
  other_same_size[10] = 'x';
  // Another version that happens to hold the block at the offset already.
  std::string other_with_block = corrected + "tail";
  const std::string ok = "S{6 Quorlam\\maps\\sp_dax_3.bsp}{7}{9 18 9260772}{10}{11}{12}";
  const std::string refused = "S{6 Quorlam\\maps\\sp_dax_3.bsp}{19}";
  struct Case {
    const char* what;
    std::string map;
    std::string out;
    std::string after;
    bool saved;
  };
  const Case cases[] = {
      {"the original", original_, ok, corrected, true},
      {"already corrected", corrected, ok, corrected, false},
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
    std::string out;
    EXPECT_EQ(Run(&out), c.out == ok) << c.what;
    EXPECT_EQ(out, c.out) << c.what;
    EXPECT_TRUE(fake::files[kTarget].data == c.after) << c.what;
    EXPECT_TRUE(fake::files[kTargetBackup].data == (c.saved ? c.map : "older backup")) << c.what;
  }
}

// A write that fails is undone: the bytes the map held there written back,
// or, when that fails too, the whole map put back from its backup. The
// record stays: it covers the backup made, and the player's older one kept
// aside, which the take-back puts back.
TEST_F(WynpatchTest, PutsTheTargetBackWhenTheWriteFails) {
  const std::string target = kTarget, part = target + ".zq-part";
  const std::string kept = std::string(kTargetBackup) + ".zq-kept-0000000000000000";
  for (bool rewrite_fails : {false, true}) {
    SetUp();
    fake::AddFile(kTarget, original_);
    fake::AddFile(kTargetBackup, "older backup");
    if (rewrite_fails)
      fake::failing_writes.insert(kTarget);
    else
      fake::failing_step = 5;  // the write itself, after the hold, the read, the copy, its placing and the flush
                               // (the older backup's move aside is no counted step)
    std::string out;
    EXPECT_FALSE(Run(&out));
    EXPECT_EQ(out, "S{6 Quorlam\\maps\\sp_dax_3.bsp}{16 Quorlam\\maps\\sp_dax_3.bsp}");
    Effects put_back = {"update " + target + " @9260772 18", "update " + target + " @9260772 18", "let go " + target};
    if (rewrite_fails)
      put_back.insert(put_back.end(), {"hold " + target + ".bak", "copy " + target + ".bak -> " + part,
                                       "let go " + target + ".bak", "place " + part + " -> " + target, "flush"});
    ASSERT_GE(fake::effects.size(), put_back.size());
    EXPECT_EQ(Effects(fake::effects.end() - static_cast<long>(put_back.size()), fake::effects.end()), put_back);
    EXPECT_EQ(fake::files[kTarget].data, original_);
    EXPECT_EQ(fake::files[kTargetBackup].data, original_);
    EXPECT_EQ(fake::files[kept].data, "older backup");
    EXPECT_EQ(fake::files.count(part), 0u);
    // The take-back ends it as it began.
    fake::failing_writes.clear();
    fake::failing_step = -1;
    fake::payloads[103] = zq_test::Archive({});
    zq::take_back_patch();
    std::map<std::string, std::string> tree;
    for (const auto& [path, node] : fake::files)
      if (!node.directory) tree[path] = node.data;
    EXPECT_TRUE(tree == (std::map<std::string, std::string>{{kTarget, original_}, {kTargetBackup, "older backup"}}));
  }
}

TEST_F(WynpatchTest, WithoutABlockTouchesNothing) {
  fake::payloads.clear();
  fake::AddFile(kTarget, original_);
  std::string out;
  EXPECT_FALSE(Run(&out));
  EXPECT_EQ(out, "S{6 Quorlam\\maps\\sp_dax_3.bsp}{13}");
  EXPECT_TRUE(fake::effects.empty());
}

// The record of what the patch does is kept before the map changes: where
// it cannot be, the map stays as it was, with the reason the disk gave.
TEST_F(WynpatchTest, TheMapWaitsForItsRecord) {
  const std::string record = "zelQuorlamPatch-0000000000000000.zq-record";
  for (bool read_only : {false, true}) {
    SetUp();
    for (int n = 19; n <= 23; ++n) fake::texts[n] = "{" + std::to_string(n) + "}";
    fake::AddFile(kTarget, original_);
    if (read_only)
      fake::AddFile(record, "", true);
    else
      fake::failing_writes.insert(record);
    std::string out;
    EXPECT_FALSE(Run(&out));
    EXPECT_EQ(out, std::string("S{6 Quorlam\\maps\\sp_dax_3.bsp}") + (read_only ? "{20}" : "{23}"));
    EXPECT_EQ(fake::files[kTarget].data, original_);
    EXPECT_EQ(fake::files.count(kTargetBackup), 0u);
    EXPECT_TRUE(fake::effects.empty());
  }
}

}  // namespace
