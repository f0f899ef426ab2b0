/*
 * Checks the directory, backup-name and separator-line routines of misc.h. The host fake records
 * each directory attempt in fake::effects and printed text in fake::screen, so a test calls
 * fake::Reset before it reads either. BackupName only fills a buffer and needs no fake.
 */
#include "misc.h"

#include "names.h"

#include "test_util.h"

namespace {

using Effects = std::vector<std::string>;

TEST(CreateDir, AttemptsEachAncestorOutermostFirst) {
  // A leading separator causes no attempt, since the scan starts at index 1, while a doubled one
  // gives the extra attempt "a\".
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
  // The last part of the path is the file's own name, so no directory may take it.
  EXPECT_EQ(fake::files.count("a\\b\\c\\file.txt"), 0u);
}

TEST(CreateDir, HandlesTheLongestPathAndRefusesLonger) {
  // The longest UTF-8 form of a stored name: every byte of 2047 an accented
  // letter three bytes long.
  fake::Reset();
  std::string longest = std::string(zq::kUtf8PathSize - 3, 'd') + "\\f";
  ASSERT_EQ(longest.size(), static_cast<size_t>(zq::kUtf8PathSize - 1));
  zq::CreateDir(&longest[0]);
  EXPECT_EQ(fake::effects, Effects({"mkdir " + std::string(zq::kUtf8PathSize - 3, 'd')}));
  fake::Reset();
  // One byte more leaves no room for the terminator, and then not even the ancestors are
  // attempted.
  std::string too_long = "d" + longest;
  zq::CreateDir(&too_long[0]);
  EXPECT_TRUE(fake::effects.empty());
}

TEST(BackupName, AppendsBakToTheWholeNameWhenItFits) {
  char out[16];
  EXPECT_TRUE(zq::BackupName("a\\b.txt", out, sizeof out));
  EXPECT_STREQ(out, "a\\b.txt.bak");
  EXPECT_TRUE(zq::BackupName("x.bak", out, sizeof out));
  EXPECT_STREQ(out, "x.bak.bak");
  EXPECT_TRUE(zq::BackupName("01234567890", out, sizeof out));  // 11 + 4 + 1 bytes
  EXPECT_STREQ(out, "01234567890.bak");
  // 12 + 4 + 1 bytes is one more than `out` holds.
  EXPECT_FALSE(zq::BackupName("012345678901", out, sizeof out));
  EXPECT_STREQ(out, "");
}

TEST(LineBreaker, PrintsABreakFiftyDashesAndABreak) {
  fake::Reset();
  zq::LineBreaker();
  EXPECT_EQ(fake::screen, "\n" + std::string(50, '-') + "\n");
}

}  // namespace
