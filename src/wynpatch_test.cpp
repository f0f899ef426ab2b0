#include "wynpatch.h"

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
  EXPECT_EQ(fake::effects,
            Effects({std::string("save ") + kTarget + " -> " + kTargetBackup, "flush",
                     std::string("update ") + kTarget + " @9260772 18", "flush"}));
  std::string expected = original_;
  expected.replace(kOffset, block_.size(), block_);
  EXPECT_EQ(fake::files[kTarget].data, expected);
  EXPECT_EQ(fake::files[kTargetBackup].data, original_);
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

TEST_F(WynpatchTest, CancelsWithoutTouchingTheTarget) {
  struct Case {
    const char* what;
    bool exists;
    bool read_only;
    size_t length;
    bool backup_fails;
    bool backup_expected;
  };
  const Case cases[] = {
      {"missing", false, false, 0, false, false},
      {"read-only", true, true, kOffset + 200, false, true},
      // Shorter than offset plus block: another version of the map.
      {"too short", true, false, kOffset + 17, false, true},
      // A file that exists but cannot be saved first is not changed.
      {"backup impossible", true, false, kOffset + 200, true, false},
  };
  for (const Case& c : cases) {
    SetUp();
    std::string original = original_.substr(0, c.length);
    if (c.exists) fake::AddFile(kTarget, original, c.read_only);
    if (c.backup_fails) fake::failing_copies.insert(kTargetBackup);
    std::string out;
    EXPECT_FALSE(Run(&out)) << c.what;
    EXPECT_EQ(out, "S{6 Quorlam\\maps\\sp_dax_3.bsp}{13}") << c.what;
    EXPECT_EQ(fake::files.count(kTarget), c.exists ? 1u : 0u) << c.what;
    if (c.exists) {
      EXPECT_EQ(fake::files[kTarget].data, original) << c.what;
    }
    EXPECT_EQ(fake::files.count(kTargetBackup), c.backup_expected ? 1u : 0u) << c.what;
    for (const std::string& e : fake::effects) EXPECT_EQ(e.find("write"), std::string::npos) << c.what;
  }
}

TEST_F(WynpatchTest, PutsTheTargetBackWhenTheWriteFails) {
  fake::AddFile(kTarget, original_);
  fake::failing_writes.insert(kTarget);
  std::string out;
  EXPECT_FALSE(Run(&out));
  EXPECT_EQ(out, "S{6 Quorlam\\maps\\sp_dax_3.bsp}{16 Quorlam\\maps\\sp_dax_3.bsp}");
  EXPECT_EQ(fake::effects.back(), std::string("restore ") + kTarget);
  EXPECT_EQ(fake::files[kTarget].data, original_);
  EXPECT_EQ(fake::files[kTargetBackup].data, original_);
}

TEST_F(WynpatchTest, WithoutABlockTouchesNothing) {
  fake::payloads.clear();
  fake::AddFile(kTarget, original_);
  std::string out;
  EXPECT_FALSE(Run(&out));
  EXPECT_EQ(out, "S{6 Quorlam\\maps\\sp_dax_3.bsp}{13}");
  EXPECT_TRUE(fake::effects.empty());
}

}  // namespace
