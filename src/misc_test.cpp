#include "misc.h"

#include "test_util.h"

namespace {

using Effects = std::vector<std::string>;

TEST(CreateDir, AttemptsEachAncestorOutermostFirst) {
  const std::pair<const char*, Effects> cases[] = {
      {"readme.txt", {}},
      {"\\readme.txt", {}},
      {"a\\b\\c\\file.txt", {"mkdir a", "mkdir a\\b", "mkdir a\\b\\c"}},
      {"a\\b\\", {"mkdir a", "mkdir a\\b"}},
      {"a\\\\b\\c.txt", {"mkdir a", "mkdir a\\", "mkdir a\\\\b"}},
      {"\\a\\b.txt", {"mkdir \\a"}},
      {"a/b/c.txt", {}},
  };
  for (const auto& c : cases) {
    fake::Reset();
    std::string path = c.first;
    zq::CreateDir(&path[0]);
    EXPECT_EQ(fake::effects, c.second) << c.first;
    EXPECT_EQ(path, c.first);
  }
}

TEST(CreateDir, CreatesMissingDirectoriesAndLeavesExistingOnes) {
  fake::Reset();
  fake::AddDirectory("a");
  std::string path = "a\\b\\c\\file.txt";
  zq::CreateDir(&path[0]);
  EXPECT_TRUE(fake::files["a\\b"].directory);
  EXPECT_TRUE(fake::files["a\\b\\c"].directory);
  EXPECT_EQ(fake::files.count("a\\b\\c\\file.txt"), 0u);
}

TEST(CreateDir, HandlesTheLongestPathAndRefusesLonger) {
  fake::Reset();
  std::string path = std::string(2045, 'd') + "\\f";  // 2047 bytes
  zq::CreateDir(&path[0]);
  EXPECT_EQ(fake::effects, Effects({"mkdir " + std::string(2045, 'd')}));
  fake::Reset();
  path = std::string(2046, 'd') + "\\f";
  zq::CreateDir(&path[0]);
  EXPECT_TRUE(fake::effects.empty());
}

TEST(Backup, CopiesAnExistingFileOverAnOlderBackup) {
  fake::Reset();
  fake::AddFile("a\\b.txt", "new");
  fake::AddFile("a\\b.txt.bak", "old");
  std::string path = "a\\b.txt";
  EXPECT_EQ(zq::Backup(&path[0]), zq::kBackupMade);
  EXPECT_EQ(fake::files["a\\b.txt.bak"].data, "new");
  EXPECT_EQ(fake::effects, Effects({"copy a\\b.txt -> a\\b.txt.bak"}));
  std::string bak = "x.bak";
  fake::AddFile("x.bak", "1");
  EXPECT_EQ(zq::Backup(&bak[0]), zq::kBackupMade);
  EXPECT_EQ(fake::files["x.bak.bak"].data, "1");
}

TEST(Backup, ReportsNothingToSaveAndFailedCopies) {
  fake::Reset();
  fake::AddFile("gone.txt.bak", "from an earlier run");
  std::string path = "gone.txt";
  EXPECT_EQ(zq::Backup(&path[0]), zq::kNothingToBackUp);
  EXPECT_EQ(fake::files["gone.txt.bak"].data, "from an earlier run");
  EXPECT_EQ(fake::files.count("gone.txt"), 0u);

  fake::AddFile("f", "content");
  fake::failing_copies.insert("f.bak");
  path = "f";
  EXPECT_EQ(zq::Backup(&path[0]), zq::kBackupFailed);
}

TEST(Backup, TakesPathsUpTo2043BytesAndRefusesLongerWithoutTouchingAnything) {
  fake::Reset();
  std::string longest(2043, 'p');
  fake::AddFile(longest, "x");
  EXPECT_EQ(zq::Backup(&longest[0]), zq::kBackupMade);
  EXPECT_EQ(fake::files[longest + ".bak"].data, "x");

  fake::Reset();
  std::string too_long(2044, 'p');
  fake::AddFile(too_long, "x");
  EXPECT_EQ(zq::Backup(&too_long[0]), zq::kBackupFailed);
  EXPECT_TRUE(fake::effects.empty());
}

TEST(LineBreaker, PrintsABreakFiftyDashesAndABreak) {
  testing::internal::CaptureStdout();
  zq::LineBreaker();
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n" + std::string(50, '-') + "\n");
}

}  // namespace
