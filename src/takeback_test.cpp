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

std::map<std::string, std::string> Tree() { return zq_test::Files(); }
using zq_test::CallsOf;
using zq_test::FindCall;
using zq_test::FirstChange;

const char kRecord[] = "zelQuorlamPatch-0000000000000000.zq-record";

class TakeBackTest : public testing::Test {
 protected:
  void SetUp() override {
    zq_test::FreshDisk();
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
    zq_test::NewRun();
    if (zq::apply_wynpatch()) zq::apply_quorpatch();
  }

  // Runs the take-back as its own program would, on the disk as it stands.
  std::string Run() {
    fake::screen.clear();
    fake::calls.clear();
    zq_test::NewRun();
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
  // The patch could not change it.
  fake::FailCalls("rename!", "never written.txt", zq::host::kWhyFailed);
  Files archive = {{"replaced.txt", "new"},       {"added.txt", "new"},         {"added, changed.txt", "new"},
                   {"backup deleted.txt", "new"}, {"backup changed.txt", "new"}, {"updated since.txt", "new"},
                   {"deleted since.txt", "new"},  {"held.txt", "new"},           {"denied.txt", "new"},
                   {"stuck.txt", "new"},          {"linked since.txt", "new"},   {"already mine.txt", "new"},
                   {"never written.txt", "new"},  {"unsettled.txt", "new"},     {"empty.txt", ""},
                   {"backup held.txt", "new"}};
  Patch(archive);
  fake::ClearFaults();
  ASSERT_EQ(fake::files["replaced.txt"].data, "new");
  // Since the patch.
  fake::files["added, changed.txt"].data = "the player's own";
  fake::files.erase("backup deleted.txt.bak");
  fake::files["backup changed.txt.bak"].data = "something else";
  fake::files["updated since.txt"].data = "upd";  // the same size as the patch's
  fake::files.erase("deleted since.txt");
  fake::FailCalls("open", "held.txt", zq::host::kWhyHeld);
  fake::FailCalls("open", "denied.txt", zq::host::kWhyDenied);
  fake::FailCalls("rename!", "stuck.txt", zq::host::kWhyFailed);
  // A link that shows the patch's content.
  fake::files.erase("linked since.txt");
  fake::AddFile("elsewhere\\linked.txt", "new");
  fake::AddLink("linked since.txt", "elsewhere\\linked.txt");
  fake::AddDirectory("unsettled.txt.zq-part");  // a folder under our name stays, and so does its file
  fake::FailCalls("open", "backup held.txt.bak", zq::host::kWhyHeld);
  // What was shown when each flush was asked for.
  std::vector<std::string> shown_at_flush;
  fake::before_call = [&](size_t, const std::string& line) {
    if (zq_test::IsCall(line, "flush-disk")) shown_at_flush.push_back(fake::screen);
  };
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
  // Everything on disk before the totals show, and nothing changed after;
  // the record stays for what remains.
  size_t last_flush = zq_test::FindLastCall("flush-disk");
  ASSERT_LT(last_flush, fake::calls.size());
  EXPECT_EQ(FirstChange(last_flush), fake::calls.size());
  ASSERT_FALSE(shown_at_flush.empty());
  EXPECT_EQ(shown_at_flush.back().find("{39"), std::string::npos);
  EXPECT_NE(shown_at_flush.back().find("{34 Quorlam"), std::string::npos);
  EXPECT_EQ(fake::files.count(kRecord), 1u);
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
  zq_test::NewRun();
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
  EXPECT_EQ(FirstChange(), fake::calls.size());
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
         fake::FailCalls("open", kRecord, zq::host::kWhyDenied);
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
    EXPECT_EQ(FirstChange(), fake::calls.size());
  }
}

// A record begun by a patch stopped before its first change describes
// nothing: the take-back removes it and says there is nothing to take back.
TEST_F(TakeBackTest, ARecordCutShortAtItsFirstWriteGoes) {
  fake::payloads[103] = Record({{"a.txt", "new"}});
  fake::AddFile(kRecord, "ZQREC");
  fake::AddFile("a.txt", "players");
  EXPECT_EQ(Run(), "S{41}");
  // Removed, that alone, and on disk.
  size_t removed = FindCall(std::string("remove ") + kRecord);
  EXPECT_EQ(FirstChange(), removed);
  EXPECT_EQ(FirstChange(removed + 1), fake::calls.size());
  EXPECT_LT(FindCall("flush-disk", removed), fake::calls.size());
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
  // The last change, after everything else is on disk, and on disk too.
  size_t removed = FindCall(std::string("remove ") + kRecord);
  EXPECT_EQ(FirstChange(removed + 1), fake::calls.size());
  size_t flushed = zq_test::FindLastCall("flush-disk");
  ASSERT_LT(flushed, fake::calls.size());
  EXPECT_GT(flushed, removed);
  EXPECT_LT(FindCall("flush-disk"), removed);
  EXPECT_LT(zq_test::FindLastCall("rename!"), FindCall("flush-disk"));
  EXPECT_EQ(Run(), "S{41}");
}

TEST_F(TakeBackTest, ADiskThatCannotConfirmItHasNoFileCountedAndTheRecordStays) {
  fake::AddFile(kMap, original_);
  Patch({{"a.txt", "new"}});
  fake::FailCalls("flush-disk", "", zq::host::kWhyFailed);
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
// the patch. None is counted.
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
         {"top\\t.txt", "t"}});
  fake::AddFile("game\\d\\mine.txt", "the player's");  // since the patch
  fake::FailCalls("rmdir", "top", zq::host::kWhyDenied);

  EXPECT_EQ(Run(),
            "S{33 6}{35 game\\a\\b\\f.txt}{35 game\\a\\c\\g.txt}{35 game\\d\\h.txt}{35 empty\\e.txt}"
            "{35 top\\t.txt}{34 Quorlam\\maps\\sp_dax_3.bsp}{44 top}{39 6 6}");
  // Asked of the disk deepest first.
  EXPECT_EQ(CallsOf("rmdir"), std::vector<std::string>({"game\\a\\b", "game\\a\\c", "game\\a", "game\\d",
                                                        "top"}));
  size_t last_flush = zq_test::FindLastCall("flush-disk");
  EXPECT_GT(last_flush, zq_test::FindLastCall("rmdir"));
  EXPECT_EQ(FirstChange(last_flush), fake::calls.size());
  EXPECT_EQ(fake::files.count(kRecord), 1u);

  fake::ClearFaults();
  EXPECT_EQ(Run().substr(0, 5), "S{33 ");
  std::map<std::string, std::string> expected = {{"Quorlam", "<folder>"},
                                                 {"Quorlam\\maps", "<folder>"},
                                                 {kMap, original_},
                                                 {"game", "<folder>"},
                                                 {"game\\kept.txt", "the player's"},
                                                 {"game\\d", "<folder>"},
                                                 {"game\\d\\mine.txt", "the player's"},
                                                 {"empty", "<folder>"}};
  EXPECT_TRUE(zq_test::Names() == expected);
  EXPECT_EQ(fake::files.count(kRecord), 0u);
}

// A link put at the name of a folder the patch made (its folder moved
// elsewhere, say): the files the patch wrote are taken back where the path
// leads, through it, as any folder on the way; the link itself and the
// folder it leads to are never removed, and the record goes.
TEST_F(TakeBackTest, ALinkAtAFoldersNameIsFollowedToItsFilesButStays) {
  fake::AddFile(kMap, original_);
  fake::AddDirectory("game");
  Patch({{"link\\l.txt", "l"}});
  fake::files.erase("link\\l.txt");
  fake::files.erase("link");
  fake::AddFile("game\\l.txt", "l");
  fake::AddLink("link", "game");
  EXPECT_EQ(Run(), "S{33 2}{36 link\\l.txt}{34 Quorlam\\maps\\sp_dax_3.bsp}{39 2 2}");
  EXPECT_FALSE(fake::Called("rmdir link"));
  EXPECT_FALSE(fake::Called("remove link"));
  EXPECT_EQ(fake::files["link"].type, zq::host::kTypeLink);
  EXPECT_EQ(fake::files["game"].type, zq::host::kTypeFolder);
  EXPECT_EQ(fake::files.count(kRecord), 0u);
}

// The way back is the way in undone: patch, take back, patch again, take
// back, and the player's files and folders end as they began. Each patch
// runs twice, the second changing nothing: what the first recorded stands.
TEST_F(TakeBackTest, PatchAndTakeBackTwiceEndsAsItBegan) {
  Files archive = {{"game\\old.txt", "replaced"}, {"game\\new dir\\f.txt", "abc"}, {"top.txt", "t"}};
  fake::AddFile("game\\old.txt", "the player's");
  fake::AddFile("game\\kept.txt", "untouched");
  fake::AddFile(kMap, original_);
  auto before = zq_test::Names();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Patch(archive);
    Patch(archive);
    ASSERT_EQ(fake::files[kMap].data, corrected_);
    std::string out = Run();
    EXPECT_EQ(out.substr(out.size() - 8), "{39 4 4}");
    // Compared whole, not printed: the map is megabytes.
    EXPECT_TRUE(zq_test::Names() == before);
  }
}

TEST_F(TakeBackTest, TheDialogueAsksFirstAndOnlyYesTakesItBack) {
  for (int key : std::vector<int>{'n', -1, 'O', 'o'}) {
    SCOPED_TRACE(key);
    SetUp();
    fake::AddFile(kMap, original_);
    Patch({{"a.txt", "new"}});
    fake::calls.clear();
    fake::screen.clear();
    zq_test::NewRun();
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
    EXPECT_EQ(zq_test::ConsoleCalls(), Effects({"drop", "key", "drop", "key"}));
    const std::string lock = "zelQuorlamPatch.zq-lock";
    size_t answer = FindCall("key"), last_key = zq_test::FindLastCall("key");
    if (yes) {
      size_t locked = FindCall("lock " + lock);
      EXPECT_EQ(locked, answer + 3);  // opened, looked at, locked
      EXPECT_LT(locked, FirstChange());
      EXPECT_EQ(fake::calls.size() - 3, last_key);
      EXPECT_EQ(fake::calls[fake::calls.size() - 2], "remove " + lock);
      EXPECT_EQ(fake::calls.back(), "close " + lock);
    } else {
      EXPECT_EQ(fake::calls.size() - 1, last_key);
      EXPECT_FALSE(fake::Called("open " + lock));
      EXPECT_EQ(FirstChange(), fake::calls.size());
    }
    EXPECT_EQ(out.substr(out.size() - 4), "S{5}");
  }
}

// A patch in place over one replaced file, one added file and the map, laid
// afresh for each case of the tests below.
class TakenBackInPlace : public TakeBackTest {
 protected:
  void SetUp() override {
    TakeBackTest::SetUp();
    fake::AddFile(kMap, original_);
    fake::AddFile("a.txt", "players");
    before_ = Tree();
    Patch(archive_);
    patched_ = Tree();
  }

  // The files `tree` on a fresh disk (nothing held, no interruption come),
  // with the patch's payloads: the patch in place again for the next case.
  void LayAgain(const std::map<std::string, std::string>& tree) {
    TakeBackTest::SetUp();
    fake::payloads[101] = zq_test::Archive(archive_);
    fake::payloads[103] = Record(archive_);
    for (const auto& [path, data] : tree) fake::AddFile(path, data);
  }
  void LayAgain() { LayAgain(patched_); }

  // Each name is as the patch left it or as the player had it: never
  // between the two, never without what either needs.
  void ExpectNoNameBetween() {
    auto tree = Tree();
    auto at = [&](const std::string& path) { return tree.count(path) ? tree[path] : "-"; };
    std::pair<std::string, std::string> a = {at("a.txt"), at("a.txt.bak")};
    EXPECT_TRUE(a == std::make_pair(std::string("new"), std::string("players")) ||
                a == std::make_pair(std::string("players"), std::string("-")))
        << a.first << " / " << a.second;
    EXPECT_TRUE(at("b.txt") == "new" || at("b.txt") == "-");
    bool map_patched = at(kMap) == corrected_ && at(kMapBackup) == original_;
    bool map_back = at(kMap) == original_ && at(kMapBackup) == "-";
    EXPECT_TRUE(map_patched || map_back);
  }

  const Files archive_ = {{"a.txt", "new"}, {"b.txt", "new"}};
  std::map<std::string, std::string> before_, patched_;
};

// Each primitive call of a take-back failing in turn: whatever it leaves,
// no name is between two states, and a take-back run again ends with the
// player's files as they were before the patch, the record gone.
TEST_F(TakenBackInPlace, EachCallFailingInTurnLeavesNoNameBetweenAndALaterRunFinishes) {
  Run();
  const size_t calls = fake::calls.size();
  ASSERT_GT(calls, 20u);
  for (size_t n = 0; n < calls; ++n) {
    SCOPED_TRACE(n);
    LayAgain();
    fake::screen.clear();
    fake::calls.clear();
    zq_test::NewRun();
    fake::FailNthCall(static_cast<int>(n), zq::host::kWhyFailed);
    zq::take_back_patch();
    ExpectNoNameBetween();
    // What was not done is not counted.
    if (Tree() != before_) {
      EXPECT_EQ(fake::screen.find("{39 3 3}"), std::string::npos) << fake::screen;
    }
    fake::ClearFaults();
    Run();
    EXPECT_TRUE(Tree() == before_);
  }
}

// An interruption at chosen points of a take-back: before anything changed
// the run ends there and then; once a file changed, never between its two
// states, and only once the screen shows what changed.
TEST_F(TakenBackInPlace, AnInterruptionEndsTheRunOnlyWhereWhatChangedWasTold) {
  const struct {
    const char* what;
    std::string at;          // the call the interruption comes before
    const char* told;        // a line shown before the run ends, or null
  } cases[] = {
      {"before anything changed", std::string("stat a.txt"), nullptr},
      {"as a.txt's backup moves back over it", "rename! a.txt.bak -> a.txt", "{34 a.txt}"},
      {"as the added b.txt goes", "remove b.txt", "{35 b.txt}"},
      {"as the map's backup moves back over it", std::string("rename! ") + kMapBackup + " -> " + kMap,
       "{34 Quorlam\\maps\\sp_dax_3.bsp}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LayAgain();
    fake::screen.clear();
    fake::calls.clear();
    zq_test::NewRun();
    // What the screen showed at each point it was brought up to date.
    std::vector<std::string> shown;
    bool came = false;
    fake::before_call = [&](size_t, const std::string& line) {
      if (line == "show" || line == "end-interrupted") shown.push_back(fake::screen);
      if (!came && line == c.at) {
        came = true;
        fake::Interrupt();
      }
    };
    EXPECT_THROW(zq::take_back_patch(), fake::Ended);
    fake::before_call = nullptr;
    ASSERT_TRUE(came);
    ExpectNoNameBetween();
    // The totals never show: the run did not end as a whole.
    EXPECT_EQ(fake::screen.find("{39"), std::string::npos);
    if (c.told == nullptr) {
      // Nothing held: the run ended at the interruption, before the call.
      EXPECT_FALSE(fake::Called(c.at));
      EXPECT_EQ(FirstChange(), fake::calls.size());
      EXPECT_TRUE(Tree() == patched_);
      continue;
    }
    // The change the interruption came at was made whole, the run ended
    // later, by itself, and the screen it left shows that change.
    EXPECT_TRUE(fake::Called(c.at));
    ASSERT_FALSE(fake::calls.empty());
    EXPECT_EQ(fake::calls.back(), "end-interrupted");
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find(c.told), std::string::npos) << shown.back();
    EXPECT_EQ(fake::screen_at_flush, fake::screen);
    // A take-back run again, by a new process, finishes the job.
    LayAgain(Tree());
    Run();
    EXPECT_TRUE(Tree() == before_);
  }
}

// A file the player marked read-only since the patch is theirs to keep as
// it is: the program's own rule refuses to move its backup over it (the
// disk below would have let it), tells so, and a later take-back, once the
// mark is gone, puts it back.
TEST_F(TakenBackInPlace, AReadOnlyFileIsRefusedByTheProgramsOwnRule) {
  fake::SetReadOnly("a.txt");
  EXPECT_EQ(Run(), "S{33 3}{44 a.txt}{35 b.txt}{34 Quorlam\\maps\\sp_dax_3.bsp}{39 2 3}");
  EXPECT_FALSE(fake::Called("rename! a.txt.bak -> a.txt"));
  EXPECT_EQ(fake::files["a.txt"].data, "new");
  EXPECT_EQ(fake::files["a.txt.bak"].data, "players");
  EXPECT_EQ(fake::files.count(kRecord), 1u);
  fake::SetReadOnly("a.txt", false);
  EXPECT_EQ(Run(), "S{33 3}{34 a.txt}{36 b.txt}{36 Quorlam\\maps\\sp_dax_3.bsp}{39 3 3}");
  EXPECT_TRUE(Tree() == before_);
}

}  // namespace
