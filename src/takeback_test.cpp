#include "takeback.h"

#include "dialogue.h"
#include "digest.h"
#include "quorpatch.h"
#include "record.h"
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

// Every name of the fake disk, folders ending in '\\'.
std::map<std::string, std::string> Disk() {
  std::map<std::string, std::string> disk;
  for (const auto& [path, node] : fake::files) disk[node.directory ? path + "\\" : path] = node.data;
  return disk;
}

const char kRecord[] = "zelQuorlamPatch-0000000000000000.zq-record";

class TakeBackTest : public testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    zq_test::UseTaggedCatalogue();
    for (int n = 30; n <= 32; ++n) fake::texts[n] = "{" + std::to_string(n) + "}";
    for (int n : {34, 35, 36, 37, 38, 43, 44, 45, 46}) fake::texts[n] = "{" + std::to_string(n) + " %s}";
    fake::texts[33] = "{33 %1}";
    fake::texts[39] = "{39 %i %i}";
    for (int n : {24, 40, 41, 42}) fake::texts[n] = "{" + std::to_string(n) + "}";
    fake::texts[26] = "{26 %s}";
    block_ = "line one\nline two\n";
    fake::payloads[100] = block_;
    original_ = std::string(kOffset + 200, '\x7F');
    corrected_ = original_;
    corrected_.replace(kOffset, block_.size(), block_);
  }

  // Runs the patcher on `archive`, whose take-back program is then built.
  void Patch(const Files& archive) {
    fake::payloads[101] = zq_test::Archive(archive);
    fake::payloads[103] = Record(archive);
    if (zq::apply_wynpatch()) zq::apply_quorpatch();
  }

  std::string Run() {
    fake::screen.clear();
    fake::effects.clear();
    zq::take_back_patch();
    return zq_test::Tagged(fake::screen);
  }

  std::string block_, original_, corrected_;
};

// Each name as the record and the disk say, in one patch and one take-back:
// what the record shows the patch did is undone, and nothing else.
TEST_F(TakeBackTest, EachNameIsUndoneOnlyAsTheRecordShows) {
  fake::AddFile(kMap, original_);
  // Before the patch.
  fake::AddFile("replaced.txt", "players");
  fake::AddFile("backup deleted.txt", "players");
  fake::AddFile("backup changed.txt", "players");
  fake::AddFile("updated since.txt", "players");
  fake::AddFile("deleted since.txt", "players");
  fake::AddFile("held.txt", "players");
  fake::AddFile("denied.txt", "players");
  fake::AddFile("stuck.txt", "players");
  fake::AddFile("linked since.txt", "players");
  fake::AddFile("backup held.txt", "players");
  fake::AddFile("already mine.txt", "new");  // a mod installed by hand
  fake::AddFile("already mine.txt.bak", "an older file of the player's");
  fake::AddFile("added.txt.bak", "another tool's backup");
  fake::AddFile("never written.txt", "players");
  fake::failing_writes.insert("never written.txt");  // the patch could not change it
  Files archive = {{"replaced.txt", "new"},       {"added.txt", "new"},         {"added, changed.txt", "new"},
                   {"backup deleted.txt", "new"}, {"backup changed.txt", "new"}, {"updated since.txt", "new"},
                   {"deleted since.txt", "new"},  {"held.txt", "new"},           {"denied.txt", "new"},
                   {"stuck.txt", "new"},          {"linked since.txt", "new"},   {"already mine.txt", "new"},
                   {"never written.txt", "new"},  {"unsettled.txt", "new"},     {"empty.txt", ""},
                   {"backup held.txt", "new"}};
  Patch(archive);
  fake::failing_writes.clear();
  ASSERT_EQ(fake::files["replaced.txt"].data, "new");
  // Since the patch.
  fake::files["added, changed.txt"].data = "the player's own";
  fake::files.erase("backup deleted.txt.bak");
  fake::files["backup changed.txt.bak"].data = "something else";
  fake::files["updated since.txt"].data = "upd";  // the same size as the patch's
  fake::files.erase("deleted since.txt");
  fake::unreadable["held.txt"] = zq::host::kWhyHeld;
  fake::unreadable["denied.txt"] = zq::host::kWhyDenied;
  fake::failing_places.insert("stuck.txt");
  fake::files["linked since.txt"].link = true;  // shows the patch's content
  fake::AddDirectory("unsettled.txt.zq-part");  // a folder under our name stays, and so does its file
  fake::unreadable["backup held.txt.bak"] = zq::host::kWhyHeld;
  // A take-back program that knows a name this patch run never wrote.
  archive.push_back({"not recorded.txt", "new"});
  fake::AddFile("not recorded.txt", "new");
  fake::payloads[103] = Record(archive);
  auto tree_before = Tree();

  EXPECT_EQ(Run(),
            "S{33 18}"
            "{34 replaced.txt}"
            "{35 added.txt}"
            "{37 added, changed.txt}"
            "{45 backup deleted.txt}"
            "{45 backup changed.txt}"
            "{37 updated since.txt}"
            "{37 deleted since.txt}"
            "{43 held.txt}"
            "{44 denied.txt}"
            "{38 stuck.txt}"
            "{37 linked since.txt}"
            "{36 already mine.txt}"
            "{36 never written.txt}"
            "{38 unsettled.txt}"
            "{35 empty.txt}"
            "{43 backup held.txt}"
            "{46 not recorded.txt}"
            "{34 Quorlam\\maps\\sp_dax_3.bsp}"
            "{39 6 18}");
  // One step a file, and everything on disk before the totals; the record
  // stays for what remains.
  EXPECT_EQ(std::count(fake::effects.begin(), fake::effects.end(), "flush"), 1);
  EXPECT_EQ(fake::effects.back(), "flush");
  EXPECT_EQ(fake::screen_at_flush.find("{39"), std::string::npos);
  auto expected = tree_before;
  expected["replaced.txt"] = "players";
  expected.erase("replaced.txt.bak");
  expected.erase("added.txt");
  expected.erase("empty.txt");
  expected[kMap] = original_;
  expected.erase(kMapBackup);
  EXPECT_TRUE(Tree() == expected);
  EXPECT_EQ(fake::files["added.txt.bak"].data, "another tool's backup");
  EXPECT_EQ(fake::files["already mine.txt"].data, "new");
  EXPECT_EQ(fake::files["already mine.txt.bak"].data, "an older file of the player's");
}

// A run stopped before it reached every name, then the take-back: each
// name it never reached counts as before, and a backup the patch made
// whose change never came (or came and was undone by a game update since)
// goes, so nothing of the patch's stays and the record goes too.
TEST_F(TakeBackTest, WhatAStoppedRunNeverChangedCountsAsBeforeAndLeavesNothingOfThePatchs) {
  struct Case {
    const char* what;
    void (*stop)(const std::string& original);
    const char* says;
  } cases[] = {
      {"stopped at the second question", [](const std::string&) {},
       "S{33 3}{36 a.txt}{36 b.txt}{34 Quorlam\\maps\\sp_dax_3.bsp}{39 3 3}"},
      {"stopped after the map's backup, before its block",
       [](const std::string& original) { fake::files[kMap].data = original; },
       "S{33 3}{36 a.txt}{36 b.txt}{36 Quorlam\\maps\\sp_dax_3.bsp}{39 3 3}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    fake::AddFile(kMap, original_);
    fake::AddFile("a.txt", "players");
    fake::AddFile("b.txt", "players");
    fake::AddFile("b.txt.bak", "another tool's");
    auto before = Tree();
    Files archive = {{"a.txt", "new"}, {"b.txt", "new"}};
    fake::payloads[101] = zq_test::Archive(archive);
    fake::payloads[103] = Record(archive);
    ASSERT_TRUE(zq::apply_wynpatch());
    c.stop(original_);
    EXPECT_EQ(Run(), c.says);
    auto expected = before;
    EXPECT_TRUE(Tree() == expected);
  }

  // A second run after a game update, stopped once it recorded what the
  // update left and before it changed anything: the update's content is
  // what the player had, and the first run's backup is the patch's own.
  SetUp();
  fake::AddFile(kMap, original_);
  fake::AddFile("a.txt", "players");
  fake::AddFile("b.txt", "players");
  Patch({{"a.txt", "new"}, {"b.txt", "new"}});
  fake::files["a.txt"].data = "upd";
  zq::RecordEntry update = {};
  update.before = zq::kBeforeFile;
  update.name = "a.txt";
  update.name_length = 5;
  update.size = 3;
  zq::DigestBegin();
  zq::DigestAdd("upd", 3);
  zq::DigestEnd(update.digest);
  int why = 0;
  zq::ReadRecord(&why);
  ASSERT_TRUE(zq::AddToRecord(update));
  ASSERT_TRUE(zq::CommitRecord());
  EXPECT_EQ(Run(), "S{33 3}{36 a.txt}{34 b.txt}{34 Quorlam\\maps\\sp_dax_3.bsp}{39 3 3}");
  std::map<std::string, std::string> expected = {{"a.txt", "upd"}, {"b.txt", "players"}, {kMap, original_}};
  EXPECT_TRUE(Tree() == expected);
}

// A backup that is not the patch's own (the player's, another tool's) is
// never written over: it is kept beside itself, and the take-back puts it
// back. Two patches stacked: the later one keeps the earlier one's backups,
// so both taken back, in either order (the earlier one run again once the
// later one is gone), leave the game byte for byte as it began.
TEST_F(TakeBackTest, StackedPatchesAndThePlayersOwnBackupsLoseNothing) {
  struct Patch {
    char identity;
    std::string block;
    Files files;
  };
  const Patch first = {'1', "first block\n", {{"a.txt", "first's a"}, {"b.txt", "first's b"}}};
  const Patch second = {'2', "the second patch's block\n", {{"a.txt", "second's a"}, {"c.txt", "second's c"}}};
  auto use = [](const Patch& p) {
    fake::payloads[100] = p.block;
    fake::payloads[101] = zq_test::Archive(p.files);
    fake::payloads[103] = Record(p.files);
    fake::payloads[104] = std::string(zq::kDigestSize, p.identity) + std::string(zq::kDigestSize, '\0');
  };
  auto apply = [&](const Patch& p) {
    use(p);
    ASSERT_TRUE(zq::apply_wynpatch());
    zq::apply_quorpatch();
  };
  auto take_back = [&](const Patch& p) {
    use(p);
    return Run();
  };
  for (bool later_first : {true, false}) {
    SCOPED_TRACE(later_first ? "the later patch taken back first" : "the earlier patch taken back first");
    SetUp();
    fake::AddFile(kMap, original_);
    fake::AddFile(kMapBackup, "the player's own copy of the map");
    fake::AddFile("a.txt", "players");
    fake::AddFile("a.txt.bak", "another tool's backup");
    fake::AddFile("c.txt", "players c");
    auto before = Tree();
    apply(first);
    EXPECT_EQ(fake::files["a.txt.bak"].data, "players");
    apply(second);
    EXPECT_EQ(fake::files["a.txt"].data, "second's a");
    EXPECT_EQ(fake::files["a.txt.bak"].data, "first's a");
    if (later_first) {
      EXPECT_EQ(take_back(second), "S{33 3}{34 a.txt}{34 c.txt}{34 Quorlam\\maps\\sp_dax_3.bsp}{39 3 3}");
      EXPECT_EQ(take_back(first), "S{33 3}{34 a.txt}{35 b.txt}{34 Quorlam\\maps\\sp_dax_3.bsp}{39 3 3}");
    } else {
      // What the later patch changed since stays, and says so; nothing
      // either patch needs is lost.
      EXPECT_EQ(take_back(first), "S{33 3}{37 a.txt}{35 b.txt}{37 Quorlam\\maps\\sp_dax_3.bsp}{39 1 3}");
      EXPECT_EQ(take_back(second), "S{33 3}{34 a.txt}{34 c.txt}{34 Quorlam\\maps\\sp_dax_3.bsp}{39 3 3}");
      EXPECT_EQ(take_back(first), "S{33 3}{34 a.txt}{36 b.txt}{34 Quorlam\\maps\\sp_dax_3.bsp}{39 3 3}");
    }
    EXPECT_TRUE(Tree() == before);
  }
}

// A backup is the patch's own only when it holds what the record says the
// patch found there and replaced: a file found already new keeps the
// player's backup beside it when a game update since makes a later run
// replace it, and the take-back puts both back.
TEST_F(TakeBackTest, ABackupBesideAFileFoundNewStaysThePlayers) {
  fake::AddFile(kMap, original_);
  fake::AddFile("a.txt", "new");
  fake::AddFile("a.txt.bak", "the player's");
  Patch({{"a.txt", "new"}});
  EXPECT_EQ(fake::files["a.txt.bak"].data, "the player's");
  fake::files["a.txt"].data = "updated by the game";
  Patch({{"a.txt", "new"}});
  EXPECT_EQ(fake::files["a.txt.bak"].data, "updated by the game");
  EXPECT_EQ(Run(), "S{33 2}{34 a.txt}{34 Quorlam\\maps\\sp_dax_3.bsp}{39 2 2}");
  std::map<std::string, std::string> expected = {
      {"a.txt", "updated by the game"}, {"a.txt.bak", "the player's"}, {kMap, original_}};
  EXPECT_TRUE(Tree() == expected);
}

// After a patch, the player deletes every backup: the take-back removes
// nothing, and tells each.
TEST_F(TakeBackTest, WithoutItsBackupsNothingIsRemoved) {
  fake::AddFile(kMap, original_);
  fake::AddFile("a.txt", "players");
  fake::AddFile("b.txt", "players too");
  Patch({{"a.txt", "new"}, {"b.txt", "new"}});
  for (const char* backup : {"a.txt.bak", "b.txt.bak", kMapBackup}) fake::files.erase(backup);
  auto before = Tree();
  EXPECT_EQ(Run(), "S{33 3}{45 a.txt}{45 b.txt}{45 Quorlam\\maps\\sp_dax_3.bsp}{39 0 3}");
  EXPECT_TRUE(Tree() == before);
  EXPECT_EQ(std::count(fake::effects.begin(), fake::effects.end(), "flush"), 1);
}

TEST_F(TakeBackTest, TheMapIsPutBackOnlyWhenBothItAndItsBackupAreAsRecorded) {
  struct Case {
    const char* what;
    std::string before;  // the map the patch found, "-" for none
    void (*since)(std::string& map, std::string& backup);
    const char* line;
    bool put_back;
  } cases[] = {
      {"as the patch left it", original_, [](std::string&, std::string&) {}, "{34 ", true},
      {"a byte changed just after the block",
       original_, [](std::string& map, std::string&) { map[kOffset + 18] = 'x'; }, "{37 ", false},
      {"a byte changed far from the block", original_, [](std::string& map, std::string&) { map[10] = 'x'; },
       "{37 ", false},
      {"its backup changed", original_, [](std::string&, std::string& backup) { backup[10] = 'x'; }, "{45 ", false},
      {"its backup changed where the block goes", original_,
       [](std::string&, std::string& backup) { backup[kOffset + 1] = 'x'; }, "{45 ", false},
      {"another correction over the block since", original_,
       [](std::string& map, std::string&) { map[kOffset + 1] = 'x'; }, "{37 ", false},
      {"its backup gone", original_, [](std::string&, std::string& backup) { backup = "-"; }, "{45 ", false},
      {"put back already", original_,
       [](std::string& map, std::string& backup) {
         map = backup;
         backup = "-";
       },
       "{36 ", true},
      {"ending where the block ends", std::string(kOffset + 18, 'e'), [](std::string&, std::string&) {}, "{34 ",
       true},
      {"corrected before the patch ran", std::string(), [](std::string&, std::string&) {}, "{36 ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    std::string before = c.before.empty() ? corrected_ : c.before;
    if (before != "-") fake::AddFile(kMap, before);
    Patch({});
    std::string map = fake::files.count(kMap) ? fake::files[kMap].data : "-";
    std::string backup = fake::files.count(kMapBackup) ? fake::files[kMapBackup].data : "-";
    c.since(map, backup);
    fake::files.erase(kMap);
    fake::files.erase(kMapBackup);
    if (map != "-") fake::AddFile(kMap, map);
    if (backup != "-") fake::AddFile(kMapBackup, backup);
    auto tree = Tree();
    bool counted = std::string(c.line) == "{34 " || std::string(c.line) == "{36 ";
    EXPECT_EQ(Run(), std::string("S{33 1}") + c.line + kMap + "}{39 " + (counted ? "1" : "0") + " 1}");
    if (c.put_back) {
      EXPECT_EQ(fake::files[kMap].data, before);
      EXPECT_EQ(fake::files.count(kMapBackup), 0u);
    } else {
      tree.erase(kRecord);
      auto now = Tree();
      now.erase(kRecord);
      EXPECT_TRUE(now == tree);
    }
  }
}

// Run where there is no record of this patch, the take-back changes nothing
// and says why.
TEST_F(TakeBackTest, WithoutThisPatchsRecordNothingChanges) {
  struct Case {
    const char* what;
    void (*arrange)();
    const char* says;
  } cases[] = {
      {"an empty folder", [] {}, "S{41}"},
      {"a patch that found no map: nothing done, nothing recorded",
       [] {
         fake::payloads[101] = zq_test::Archive({{"a.txt", "new"}});
         EXPECT_FALSE(zq::apply_wynpatch());
         fake::effects.clear();
       },
       "S{41}"},
      {"the game's files but no record",
       [] {
         fake::AddFile("a.txt", "new");
         fake::AddFile("a.txt.bak", "players");
       },
       "S{41}"},
      {"another patch's record", [] { fake::AddFile("zelQuorlamPatch-00112233aabbccdd.zq-record", "x"); },
       "S{42}"},

      {"a damaged record", [] { fake::AddFile(kRecord, "ZQRECORD and then not a record at all"); },
       "S{26 zelQuorlamPatch-0000000000000000.zq-record}"},
      {"a record that cannot be read", [] {
         fake::AddFile(kRecord, "");
         fake::unreadable[kRecord] = zq::host::kWhyDenied;
       },
       "S{44 zelQuorlamPatch-0000000000000000.zq-record}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    fake::payloads[103] = Record({{"a.txt", "new"}});
    c.arrange();
    auto before = Tree();
    EXPECT_EQ(Run(), c.says);
    EXPECT_TRUE(Tree() == before);
    EXPECT_TRUE(fake::effects.empty());
  }
}

// A record begun by a patch stopped before its first change describes
// nothing: the take-back removes it and says there is nothing to take back.
TEST_F(TakeBackTest, ARecordCutShortAtItsFirstWriteGoes) {
  fake::payloads[103] = Record({{"a.txt", "new"}});
  fake::AddFile(kRecord, "ZQREC");
  fake::AddFile("a.txt", "players");
  EXPECT_EQ(Run(), "S{41}");
  EXPECT_EQ(fake::effects, Effects({std::string("remove ") + kRecord, "flush"}));
  EXPECT_TRUE(Tree() == (std::map<std::string, std::string>{{"a.txt", "players"}}));
}

// Once all is back and on disk the record goes: a second take-back has
// nothing to do, and a later patch starts afresh.
TEST_F(TakeBackTest, TheRecordGoesOnceAllIsBack) {
  fake::AddFile(kMap, original_);
  fake::AddFile("a.txt", "players");
  Patch({{"a.txt", "new"}, {"b.txt", "new"}});
  ASSERT_EQ(fake::files.count(kRecord), 1u);
  EXPECT_EQ(Run(), "S{33 3}{34 a.txt}{35 b.txt}{34 Quorlam\\maps\\sp_dax_3.bsp}{39 3 3}");
  EXPECT_EQ(fake::files.count(kRecord), 0u);
  EXPECT_EQ(fake::effects[fake::effects.size() - 3], "flush");
  EXPECT_EQ(fake::effects[fake::effects.size() - 2], std::string("remove ") + kRecord);
  EXPECT_EQ(Run(), "S{41}");
}

TEST_F(TakeBackTest, ADiskThatCannotConfirmItHasNoFileCountedAndTheRecordStays) {
  fake::AddFile(kMap, original_);
  Patch({{"a.txt", "new"}});
  fake::failing_flush = true;
  EXPECT_EQ(Run(), "S{33 2}{35 a.txt}{34 Quorlam\\maps\\sp_dax_3.bsp}{40}{39 0 2}");
  EXPECT_EQ(fake::files.count(kRecord), 1u);
}

// The patch's record is bad input for the patcher too: refused, and nothing
// changes.
TEST_F(TakeBackTest, ThePatcherRefusesADamagedRecord) {
  fake::AddFile(kMap, original_);
  fake::AddFile(kRecord, "not a record, but as long as one's beginning");
  auto before = Tree();
  fake::screen.clear();
  Patch({{"a.txt", "new"}});
  EXPECT_EQ(zq_test::Tagged(fake::screen), std::string("S{6 ") + kMap + "}{26 " + kRecord + "}");
  EXPECT_TRUE(Tree() == before);
}

// The folders the patch made go once their files are gone, deepest first;
// one that holds anything else stays, and so do a folder that stood before
// the patch and anything but a folder at a folder's name. None is counted.
// One that could not be removed for another reason is told, and keeps the
// record for a later take-back, which finishes the job.
TEST_F(TakeBackTest, TheFoldersThePatchMadeGoOnceEmptyDeepestFirst) {
  fake::AddFile(kMap, original_);
  fake::AddFile("game\\kept.txt", "the player's");
  fake::AddDirectory("empty");  // the player's, empty
  Patch({{"game\\a\\b\\f.txt", "f"},
         {"game\\a\\c\\g.txt", "g"},
         {"game\\d\\h.txt", "h"},
         {"empty\\e.txt", "e"},
         {"top\\t.txt", "t"},
         {"link\\l.txt", "l"}});
  fake::AddFile("game\\d\\mine.txt", "the player's");  // since the patch
  fake::files.erase("link\\l.txt");
  fake::files.erase("link");
  fake::files["link"].link = true;  // a link put at a folder's name
  fake::unreadable["top"] = zq::host::kWhyDenied;

  EXPECT_EQ(Run(),
            "S{33 7}{35 game\\a\\b\\f.txt}{35 game\\a\\c\\g.txt}{35 game\\d\\h.txt}{35 empty\\e.txt}"
            "{35 top\\t.txt}{36 link\\l.txt}{34 Quorlam\\maps\\sp_dax_3.bsp}{44 top}{39 7 7}");
  std::vector<std::string> removed;
  for (const std::string& effect : fake::effects)
    if (effect.rfind("rmdir ", 0) == 0) removed.push_back(effect.substr(6));
  EXPECT_EQ(removed, std::vector<std::string>({"game\\a\\b", "game\\a\\c", "game\\a"}));
  EXPECT_EQ(fake::effects.back(), "flush");
  EXPECT_EQ(fake::files.count(kRecord), 1u);

  fake::unreadable.clear();
  EXPECT_EQ(Run().substr(0, 5), "S{33 ");
  std::map<std::string, std::string> expected = {{"Quorlam\\", ""},
                                                 {"Quorlam\\maps\\", ""},
                                                 {kMap, original_},
                                                 {"game\\", ""},
                                                 {"game\\kept.txt", "the player's"},
                                                 {"game\\d\\", ""},
                                                 {"game\\d\\mine.txt", "the player's"},
                                                 {"empty\\", ""},
                                                 {"link", ""}};
  EXPECT_TRUE(Disk() == expected);
}

// The way back is the way in undone: patch, take back, patch again, take
// back, and the player's files and folders end as they began. Each patch
// runs twice, the second changing nothing: what the first recorded stands.
TEST_F(TakeBackTest, PatchAndTakeBackTwiceEndsAsItBegan) {
  Files archive = {{"game\\old.txt", "replaced"}, {"game\\new dir\\f.txt", "abc"}, {"top.txt", "t"}};
  fake::AddFile("game\\old.txt", "the player's");
  fake::AddFile("game\\kept.txt", "untouched");
  fake::AddFile(kMap, original_);
  auto before = Disk();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Patch(archive);
    Patch(archive);
    ASSERT_EQ(fake::files[kMap].data, corrected_);
    std::string out = Run();
    EXPECT_EQ(out.substr(out.size() - 8), "{39 4 4}");
    // Compared whole, not printed: the map is megabytes.
    EXPECT_TRUE(Disk() == before);
  }
}

TEST_F(TakeBackTest, TheDialogueAsksFirstAndOnlyYesTakesItBack) {
  for (int key : std::vector<int>{'n', -1, 'O', 'o'}) {
    SCOPED_TRACE(key);
    SetUp();
    fake::AddFile(kMap, original_);
    Patch({{"a.txt", "new"}});
    fake::effects.clear();
    fake::screen.clear();
    fake::keys = {key, 'x'};
    EXPECT_EQ(zq::RunTakeBackDialogue(), 0);
    std::string out = zq_test::Tagged(fake::screen);
    bool yes = key == 'O' || key == 'o';
    EXPECT_EQ(out.rfind("zelQuorlamUnpatch v1.1\nS{30}{31}", 0), 0u) << out;
    EXPECT_EQ(out.find("S{32}") == std::string::npos, yes) << out;
    EXPECT_EQ(fake::files.count("a.txt") == 0, yes);
    // The question's answer is a key pressed after it shows, and the run
    // always ends on one more; a yes takes the folder's lock first, and it
    // is let go only after that last key.
    EXPECT_EQ(fake::effects.front(), "drop");
    EXPECT_EQ(fake::effects[1], "key");
    EXPECT_EQ(fake::effects[2], yes ? "lock" : "drop");
    EXPECT_EQ(fake::effects.back(), yes ? "unlock" : "key");
    EXPECT_EQ(fake::effects[fake::effects.size() - (yes ? 2 : 1)], "key");
    EXPECT_EQ(out.substr(out.size() - 4), "S{5}");
  }
}

}  // namespace
