#include "misc.h"

#include "disk.h"
#include "names.h"

#include "test_util.h"

namespace {

using Effects = std::vector<std::string>;

// The folders asked of the disk, outermost first; a path from the root, or
// with '/' for a separator, names nothing inside the game folder.
TEST(CreateDir, AttemptsEachAncestorOutermostFirst) {
  const std::pair<const char*, Effects> cases[] = {
      {"readme.txt", {}},
      {"\\readme.txt", {}},
      {"a\\b\\c\\file.txt", {"a", "a\\b", "a\\b\\c"}},
      {"a\\b\\", {"a", "a\\b"}},
      {"a\\\\b\\c.txt", {"a", "a\\", "a\\\\b"}},
      {"\\a\\b.txt", {}},
      {"a/b/c.txt", {}},
  };
  for (const auto& c : cases) {
    zq_test::FreshDisk();
    std::string path = c.first;
    zq::CreateDir(&path[0]);
    EXPECT_EQ(zq_test::CallsOf("mkdir"), c.second) << c.first;
    EXPECT_EQ(path, c.first);
  }
}

TEST(CreateDir, CreatesMissingDirectoriesAndLeavesExistingOnes) {
  zq_test::FreshDisk();
  fake::AddFile("a\\kept.txt", "the player's");
  std::string path = "a\\b\\c\\file.txt";
  zq::CreateDir(&path[0]);
  EXPECT_TRUE(zq_test::Names() == (std::map<std::string, std::string>{
                                      {"a", "<folder>"},
                                      {"a\\kept.txt", "the player's"},
                                      {"a\\b", "<folder>"},
                                      {"a\\b\\c", "<folder>"}}));
}

// A folder of the same name in another letter case is the one meant: no
// second folder beside it, and the path goes on inside it as the disk
// spells it.
TEST(CreateDir, FollowsAFolderSpelledInAnotherCase) {
  zq_test::FreshDisk();
  fake::AddDirectory("Game\\Maps");
  std::string path = "game\\maps\\new\\f.txt";
  zq::CreateDir(&path[0]);
  EXPECT_EQ(zq_test::CallsOf("mkdir"), Effects({"Game", "Game\\Maps", "Game\\Maps\\new"}));
  EXPECT_EQ(fake::files.count("game"), 0u);
}

// The longest UTF-8 form of a stored name (every byte of 2047 an accented
// letter three bytes long), in folders of names as long as a disk allows:
// each ancestor a disk can name is asked for, outermost first, and the path
// is left as it was; one byte longer, nothing is asked of the disk.
TEST(CreateDir, HandlesTheLongestPathAndRefusesLonger) {
  zq_test::FreshDisk();
  const std::string folder(zq::disk::kDiskNameSize - 1, 'd');
  std::string longest;
  Effects ancestors;
  while (longest.size() + folder.size() + 2 < static_cast<size_t>(zq::kUtf8PathSize - 1)) {
    longest += folder;
    if (longest.size() < static_cast<size_t>(zq::disk::kDiskPathSize)) ancestors.push_back(longest);
    longest += '\\';
  }
  longest += std::string(zq::kUtf8PathSize - 1 - longest.size(), 'f');
  ASSERT_EQ(longest.size(), static_cast<size_t>(zq::kUtf8PathSize - 1));
  const std::string given = longest;
  zq::CreateDir(&longest[0]);
  EXPECT_EQ(zq_test::CallsOf("mkdir"), ancestors);
  EXPECT_EQ(longest, given);
  zq_test::FreshDisk();
  std::string too_long = "d" + given;
  zq::CreateDir(&too_long[0]);
  EXPECT_TRUE(fake::calls.empty());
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
  zq_test::FreshDisk();
  zq::LineBreaker();
  EXPECT_EQ(fake::screen, "\n" + std::string(50, '-') + "\n");
}

}  // namespace
