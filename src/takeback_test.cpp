#include "takeback.h"

#include "dialogue.h"
#include "digest.h"
#include "quorpatch.h"
#include "takeback_record.h"
#include "test_util.h"
#include "wynpatch.h"

namespace {

using Effects = std::vector<std::string>;
using Files = std::vector<std::pair<std::string, std::string>>;

const char kMap[] = "Quorlam\\maps\\sp_dax_3.bsp";
const char kMapBackup[] = "Quorlam\\maps\\sp_dax_3.bsp.bak";
const long long kOffset = 9260772;

// The record of what the patch writes under each name, as the build makes
// it from the archive.
std::string Record(const Files& written) {
  Files entries;
  for (const auto& [name, content] : written) {
    unsigned char digest[zq::kDigestSize];
    zq::DigestBegin();
    zq::DigestAdd(content.data(), content.size());
    zq::DigestEnd(digest);
    unsigned char data[zq::kWrittenSize];
    zq::PutWritten(static_cast<int>(content.size()), digest, data);
    entries.push_back({name, std::string(reinterpret_cast<const char*>(data), sizeof data)});
  }
  return zq_test::Archive(entries);
}

// The regular files of the fake disk: what a player would find.
std::map<std::string, std::string> Tree() {
  std::map<std::string, std::string> tree;
  for (const auto& [path, node] : fake::files)
    if (!node.directory) tree[path] = node.data;
  return tree;
}

class TakeBackTest : public testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    zq_test::UseTaggedCatalogue();
    for (int n = 30; n <= 32; ++n) fake::texts[n] = "{" + std::to_string(n) + "}";
    for (int n = 34; n <= 38; ++n) fake::texts[n] = "{" + std::to_string(n) + " %s}";
    fake::texts[33] = "{33 %1}";
    fake::texts[39] = "{39 %i %i}";
    fake::texts[24] = "{24}";
    block_ = "line one\nline two\n";
    fake::payloads[100] = block_;
    original_ = std::string(kOffset + 200, '\x7F');
    corrected_ = original_;
    corrected_.replace(kOffset, block_.size(), block_);
  }

  std::string Run(const Files& written) {
    fake::payloads[103] = Record(written);
    fake::screen.clear();
    fake::effects.clear();
    zq::take_back_patch();
    return zq_test::Tagged(fake::screen);
  }

  std::string block_, original_, corrected_;
};

TEST_F(TakeBackTest, EachFileIsPutBackRemovedOrLeftAsItsStateSays) {
  fake::AddFile("put back.txt", "new");
  fake::AddFile("put back.txt.bak", "players");
  fake::AddFile("added\\by patch.txt", "new");
  fake::AddFile("changed.txt", "the player's own since");
  fake::AddFile("changed.txt.bak", "players");
  fake::AddFile("deleted.txt.bak", "players");
  fake::AddFile("stuck.txt", "new");
  fake::AddFile("stuck.txt.bak", "players");
  fake::failing_places.insert("stuck.txt");
  fake::AddFile("same size.txt", "wen");
  fake::AddFile(kMap, corrected_);
  fake::AddFile(kMapBackup, original_);
  std::string out = Run({{"put back.txt", "new"},
                         {"added\\by patch.txt", "new"},
                         {"never there.txt", "new"},
                         {"changed.txt", "new"},
                         {"deleted.txt", "new"},
                         {"stuck.txt", "new"},
                         {"same size.txt", "new"},
                         {"..\\outside.txt", "new"}});
  EXPECT_EQ(out,
            "S{33 9}"
            "{34 put back.txt}"
            "{35 added\\by patch.txt}"
            "{36 never there.txt}"
            "{37 changed.txt}"
            "{37 deleted.txt}"
            "{38 stuck.txt}"
            "{36 same size.txt}"
            "{38 ..\\outside.txt}"
            "{34 Quorlam\\maps\\sp_dax_3.bsp}"
            "{39 5 9}");
  // One step a file, and everything on disk before the totals.
  EXPECT_EQ(fake::effects, Effects({"put back put back.txt <- put back.txt.bak", "remove added\\by patch.txt",
                                    std::string("put back ") + kMap + " <- " + kMapBackup, "flush"}));
  EXPECT_EQ(fake::screen_at_flush.find("{39"), std::string::npos);
  std::map<std::string, std::string> expected = {
      {"put back.txt", "players"},
      {"changed.txt", "the player's own since"},
      {"changed.txt.bak", "players"},
      {"deleted.txt.bak", "players"},
      {"stuck.txt", "new"},
      {"stuck.txt.bak", "players"},
      {"same size.txt", "wen"},
      {kMap, original_},
  };
  EXPECT_TRUE(Tree() == expected);
}

TEST_F(TakeBackTest, TheMapIsPutBackOnlyWhenItsBackupDiffersFromItOnlyInTheBlock) {
  std::string elsewhere = original_;
  elsewhere[10] = 'x';
  struct Case {
    const char* what;
    std::string map;
    std::string backup;  // "-" for none
    const char* line;
    bool put_back;
    const char* as_before;  // the totals' first number
  } cases[] = {
      {"corrected, its backup the original", corrected_, original_, "{34 ", true, "1"},
      {"not corrected, no backup (taken back already)", original_, "-", "{36 ", false, "1"},
      {"not corrected, a backup (the game's own update since)", original_, original_, "{37 ", false, "0"},
      {"corrected, no backup", corrected_, "-", "{38 ", false, "0"},
      {"corrected, the backup differs elsewhere", corrected_, elsewhere, "{37 ", false, "0"},
      {"corrected, the backup of another size", corrected_, original_ + "x", "{37 ", false, "0"},
      {"missing", "-", "-", "{36 ", false, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::Reset();
    SetUp();
    if (c.map != "-") fake::AddFile(kMap, c.map);
    if (c.backup != "-") fake::AddFile(kMapBackup, c.backup);
    auto before = Tree();
    std::string out = Run({});
    EXPECT_EQ(out, std::string("S{33 1}") + c.line + kMap + "}{39 " + c.as_before + " 1}");
    if (c.put_back) {
      EXPECT_TRUE(Tree() == (std::map<std::string, std::string>{{kMap, original_}}));
    } else {
      EXPECT_TRUE(Tree() == before);
    }
  }
}

TEST_F(TakeBackTest, ADiskThatCannotConfirmItHasNoFileCounted) {
  fake::AddFile("a.txt", "new");
  fake::failing_flush = true;
  std::string out = Run({{"a.txt", "new"}});
  EXPECT_EQ(out, "S{33 2}{35 a.txt}{36 Quorlam\\maps\\sp_dax_3.bsp}{24}{39 0 2}");
}

// The way back is the way in undone: patch, take back, patch again, take
// back, and the player's files end as they began (folders the patch made
// stay).
TEST_F(TakeBackTest, PatchAndTakeBackTwiceEndsAsItBegan) {
  Files archive = {{"game\\old.txt", "replaced"}, {"game\\new dir\\f.txt", "abc"}, {"top.txt", "t"}};
  fake::AddFile("game\\old.txt", "the player's");
  fake::AddFile("game\\kept.txt", "untouched");
  fake::AddFile(kMap, original_);
  auto before = Tree();
  fake::payloads[101] = zq_test::Archive(archive);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(zq::apply_wynpatch());
    zq::apply_quorpatch();
    // Twice over, the second run changing nothing.
    ASSERT_TRUE(zq::apply_wynpatch());
    zq::apply_quorpatch();
    ASSERT_EQ(fake::files[kMap].data, corrected_);
    std::string out = Run(archive);
    EXPECT_EQ(out.substr(out.size() - 8), "{39 4 4}");
    // Compared whole, not printed: the map is megabytes.
    EXPECT_TRUE(Tree() == before);
  }
}

TEST_F(TakeBackTest, TheDialogueAsksFirstAndOnlyYesTakesItBack) {
  for (int key : std::vector<int>{'n', -1, 'O', 'o'}) {
    SCOPED_TRACE(key);
    fake::Reset();
    SetUp();
    fake::payloads[103] = Record({{"a.txt", "new"}});
    fake::AddFile("a.txt", "new");
    fake::keys = {key, 'x'};
    EXPECT_EQ(zq::RunTakeBackDialogue(), 0);
    std::string out = zq_test::Tagged(fake::screen);
    bool yes = key == 'O' || key == 'o';
    EXPECT_EQ(out.rfind("zelQuorlamUnpatch v1.1\nS{30}{31}", 0), 0u) << out;
    EXPECT_EQ(out.find("S{32}") == std::string::npos, yes) << out;
    EXPECT_EQ(fake::files.count("a.txt") == 0, yes);
    // The question's answer is a key pressed after it shows, and the run
    // always ends on one more.
    EXPECT_EQ(fake::effects.front(), "drop");
    EXPECT_EQ(fake::effects[1], "key");
    EXPECT_EQ(fake::effects.back(), "key");
    EXPECT_EQ(out.substr(out.size() - 4), "S{5}");
  }
}

}  // namespace
