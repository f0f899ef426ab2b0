// The take-back program run whole on sample installations: what the patch
// did is undone, file by file, and nothing the player changed since is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "installation.h"
#include "messages.h"
#include "run_util.h"

namespace {

using namespace zq_e2e;

const std::string kMapBackup = std::string(kTarget) + ".bak";

class TakeBackRun : public testing::Test {
 protected:
  void SetUp() override {
    files_ = LoadFileSet(ZQ_STANDIN_LIST, ZQ_STANDIN_FILES);
    target_ = RandomBytes(kOffset + 4000, 3);
    WriteFile(dir_ / kTarget, target_);
    // The game's own files at some of the patch's names, and one it never
    // touches.
    for (size_t i : kOriginals) WriteFile(dir_ / files_[i].relative, "the game's own " + files_[i].name);
    WriteFile(dir_ / "Quorlam/maps/other.bsp", "another map");
  }

  void Patch() { ASSERT_NE(RunPatcher(ZQ_PROGRAM, dir_.path(), "oo").output.find(Msg(17, "34", "34")), std::string::npos); }

  // What the take-back shows when every file is put back or removed.
  std::string AllPutBack() const {
    std::string expected = kTakeBackOpening + Msg(33, "35");
    for (size_t i = 0; i < files_.size(); ++i) expected += Msg(IsOriginal(i) ? 34 : 35, files_[i].name);
    return expected + Msg(34, kTargetPath) + Msg(39, "35", "35") + kSeparator + Msg(5);
  }

  bool IsOriginal(size_t i) const {
    for (size_t k : kOriginals)
      if (k == i) return true;
    return false;
  }

  static constexpr size_t kOriginals[] = {0, 6, 33};
  TempDir dir_;
  std::vector<StandIn> files_;
  std::string target_;
};

// Patch, take back; patch twice, take back: the installation, its folders
// included, is byte for byte as it began each time.
TEST_F(TakeBackRun, PatchingThenTakingBackLeavesTheInstallationAsItWas) {
  const std::map<std::string, std::string> before = ReadTree(dir_.path());
  for (int patches = 1; patches <= 2; ++patches) {
    for (int p = 0; p < patches; ++p) Patch();
    RunResult r = RunPatcher(ZQ_TAKEBACK, dir_.path(), "o");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, AllPutBack()) << patches;
    // Compared, not printed: the map is megabytes.
    EXPECT_TRUE(ReadTree(dir_.path()) == before) << patches;
  }
  // Its record gone with the patch, taking back again finds nothing to do
  // and changes nothing.
  RunResult again = RunPatcher(ZQ_TAKEBACK, dir_.path(), "o");
  EXPECT_EQ(again.output, kTakeBackOpening + Msg(41) + kSeparator + Msg(5));
  EXPECT_TRUE(ReadTree(dir_.path()) == before);
}

// The folders the patch made go with its files; one where the player put a
// file stays, and so does a link put at a folder's name, and the folder it
// leads to: nothing is removed through it. Neither keeps the record, nor
// counts against the totals.
TEST_F(TakeBackRun, AFolderThePatchMadeStaysOnlyForWhatElseItHolds) {
  std::map<std::string, std::string> expected = ReadTree(dir_.path());
  Patch();
  const std::string scripts = dir_ / "Quorlam/maps/scripts", entities = dir_ / "Quorlam/maps/entities";
  WriteFile(scripts + "/mine.txt", "the player's");
  TempDir outside;
  ASSERT_EQ(rename(entities.c_str(), (outside / "entities").c_str()), 0);
  ASSERT_EQ(symlink((outside / "entities").c_str(), entities.c_str()), 0);

  RunResult r = RunPatcher(ZQ_TAKEBACK, dir_.path(), "o");
  EXPECT_NE(r.output.find(Msg(39, "35", "35")), std::string::npos) << r.output;
  expected["Quorlam/maps/scripts/"] = "<folder>";
  expected["Quorlam/maps/scripts/mine.txt"] = "the player's";
  expected["Quorlam/maps/entities"] = "<other>";
  EXPECT_TRUE(ReadTree(dir_.path()) == expected);
  EXPECT_EQ(ListTree(outside.path()), std::vector<std::string>({"entities/"}));
}

// What the player did around the patch is never undone on a guess: backups
// deleted as housekeeping, a file that already held the patch's content (a
// mod installed by hand), another tool's backup beside a name the patch
// adds, the player's older backup beside a file the patch found new.
TEST_F(TakeBackRun, OnlyWhatThePatchRecordedIsUndone) {
  const StandIn& mine = files_[1];       // already the patch's content
  const StandIn& added = files_[2];      // added, another tool's backup beside it
  const StandIn& found_new = files_[3];  // already new, the player's older backup beside it
  WriteFile(dir_ / mine.relative, mine.content);
  WriteFile(dir_ / (added.relative + ".bak"), "another tool's backup");
  WriteFile(dir_ / found_new.relative, found_new.content);
  WriteFile(dir_ / (found_new.relative + ".bak"), "the player's older file");
  const std::map<std::string, std::string> before = ReadTree(dir_.path());
  Patch();
  Patch();  // a second run changes nothing the first recorded
  // Housekeeping: the player deletes the backups of two replaced files.
  unlink((dir_ / (files_[kOriginals[0]].relative + ".bak")).c_str());
  unlink((dir_ / (files_[kOriginals[1]].relative + ".bak")).c_str());

  RunResult r = RunPatcher(ZQ_TAKEBACK, dir_.path(), "o");
  std::string expected = kTakeBackOpening + Msg(33, "35");
  for (size_t i = 0; i < files_.size(); ++i) {
    const StandIn& f = files_[i];
    int line = &f == &mine || &f == &found_new ? 36 : i == kOriginals[0] || i == kOriginals[1] ? 45
               : IsOriginal(i)                 ? 34
                                               : 35;
    expected += Msg(line, f.name);
  }
  expected += Msg(34, kTargetPath) + Msg(39, "33", "35") + kSeparator + Msg(5);
  EXPECT_EQ(r.output, expected);
  auto now = ReadTree(dir_.path());
  for (size_t i : {kOriginals[0], kOriginals[1]}) {
    const StandIn& f = files_[i];
    // Left as the patch made it, and so is the record, for them.
    EXPECT_EQ(now[f.relative], f.content);
    now[f.relative] = before.at(f.relative);
  }
  EXPECT_EQ(now.count(kRecordShown), 1u);
  now.erase(kRecordShown);
  EXPECT_TRUE(now == before);
}

// The record is used only when whole: one damaged byte loses nothing, a
// record cut short of what it covers or read short (a disk that stops
// answering) changes nothing in either program, and stays.
TEST_F(TakeBackRun, TheRecordIsUsedOnlyWhenWhole) {
  const std::map<std::string, std::string> before = ReadTree(dir_.path());
  Patch();
  const std::string name = RecordFileIn(dir_.path());
  ASSERT_NE(name, "");
  std::string damaged = ReadFile(dir_ / name);
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x20);
  WriteFile(dir_ / name, damaged);
  EXPECT_EQ(RunPatcher(ZQ_TAKEBACK, dir_.path(), "o").output, AllPutBack());
  EXPECT_TRUE(ReadTree(dir_.path()) == before);

  Patch();
  const std::string again = ReadFile(dir_ / name);
  const auto patched_again = ReadTree(dir_.path());
  std::string strace = FindStrace();
  struct Case {
    const char* what;
    std::string content;
    bool short_read;
  } cases[] = {
      {"cut within its first segment", again.substr(0, 100), false},
      {"read short", again, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.short_read && strace.empty()) continue;
    WriteFile(dir_ / name, c.content);
    auto laid = ReadTree(dir_.path());
    for (const char* program : {ZQ_TAKEBACK, ZQ_PROGRAM}) {
      std::vector<std::string> args = {program};
      if (c.short_read) args = {"-f", "-o", "/dev/null", "-P", name, "-e", "inject=pread64:retval=0", program};
      RunResult r = RunPatcher(c.short_read ? strace : program, dir_.path(), "oo", false, c.short_read ? args
                                                                                                : std::vector<std::string>{});
      EXPECT_NE(r.output.find(Msg(26, name)), std::string::npos) << program << "\n" << r.output;
      EXPECT_TRUE(ReadTree(dir_.path()) == laid) << program;
    }
    WriteFile(dir_ / name, again);
  }
  EXPECT_TRUE(ReadTree(dir_.path()) == patched_again);
  EXPECT_EQ(RunPatcher(ZQ_TAKEBACK, dir_.path(), "o").output, AllPutBack());
  EXPECT_TRUE(ReadTree(dir_.path()) == before);
}

// Two patches stacked over a game that holds the player's own backups:
// taken back last first, or first first and then again once the later one
// is gone, the game ends byte for byte as it began.
TEST_F(TakeBackRun, StackedPatchesTakenBackInEitherOrderLeaveTheGameAsItBegan) {
  WriteFile(dir_ / (files_[kOriginals[0]].relative + ".bak"), "the player's own backup");
  WriteFile(dir_ / (std::string(kTarget) + ".bak"), "the player's own copy of the map");
  const std::map<std::string, std::string> before = ReadTree(dir_.path());
  for (bool later_first : {true, false}) {
    SCOPED_TRACE(later_first ? "the later patch taken back first" : "the earlier patch taken back first");
    Patch();
    ASSERT_NE(RunPatcher(ZQ_PROGRAM_STACKED, dir_.path(), "oo").output.find(Msg(17, "4", "4")), std::string::npos);
    EXPECT_EQ(ReadFile(dir_ / files_[kOriginals[0]].relative).rfind("the second patch's", 0), 0u);
    if (later_first) {
      EXPECT_NE(RunPatcher(ZQ_TAKEBACK_STACKED, dir_.path(), "o").output.find(Msg(39, "5", "5")), std::string::npos);
      EXPECT_EQ(RunPatcher(ZQ_TAKEBACK, dir_.path(), "o").output, AllPutBack());
    } else {
      // What the later patch changed since stays, and says so.
      RunResult r = RunPatcher(ZQ_TAKEBACK, dir_.path(), "o");
      EXPECT_NE(r.output.find(Msg(37, files_[kOriginals[0]].name)), std::string::npos) << r.output;
      EXPECT_NE(r.output.find(Msg(37, kTargetPath)), std::string::npos) << r.output;
      EXPECT_NE(RunPatcher(ZQ_TAKEBACK_STACKED, dir_.path(), "o").output.find(Msg(39, "5", "5")), std::string::npos);
      r = RunPatcher(ZQ_TAKEBACK, dir_.path(), "o");
      EXPECT_NE(r.output.find(Msg(39, "35", "35")), std::string::npos) << r.output;
    }
    EXPECT_TRUE(ReadTree(dir_.path()) == before);
    EXPECT_EQ(RecordFileIn(dir_.path()), "");
  }
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A patch made for one version of the map (with its record of that map)
// under another patch: the later one's correction makes the map another
// version to the first, which leaves it, told so, until the later one is
// taken back; over the later patch, the first refuses and changes nothing.
TEST_F(TakeBackRun, APatchMadeForOneMapStacksWithAnother) {
  const std::string original = RandomBytes(kOffset + 4000, 77);  // as the build's map
  WriteFile(dir_ / kTarget, original);
  const auto before = ReadTree(dir_.path());
  ASSERT_TRUE(Has(RunPatcher(ZQ_PROGRAM_TARGET, dir_.path(), "oo").output, Msg(17, "34", "34")));
  ASSERT_TRUE(Has(RunPatcher(ZQ_PROGRAM_STACKED, dir_.path(), "oo").output, Msg(17, "4", "4")));
  RunResult r = RunPatcher(ZQ_TAKEBACK, dir_.path(), "o");
  EXPECT_TRUE(Has(r.output, Msg(37, kTargetPath))) << r.output;
  EXPECT_TRUE(Has(RunPatcher(ZQ_TAKEBACK_STACKED, dir_.path(), "o").output, Msg(39, "5", "5")));
  EXPECT_TRUE(Has(RunPatcher(ZQ_TAKEBACK, dir_.path(), "o").output, Msg(39, "35", "35")));
  EXPECT_TRUE(ReadTree(dir_.path()) == before);

  ASSERT_TRUE(Has(RunPatcher(ZQ_PROGRAM_STACKED, dir_.path(), "oo").output, Msg(17, "4", "4")));
  const auto stacked = ReadTree(dir_.path());
  EXPECT_TRUE(Has(RunPatcher(ZQ_PROGRAM_TARGET, dir_.path(), "oo").output, MapRefused(19)));
  EXPECT_TRUE(ReadTree(dir_.path()) == stacked);
  EXPECT_TRUE(Has(RunPatcher(ZQ_TAKEBACK_STACKED, dir_.path(), "o").output, Msg(39, "5", "5")));
  EXPECT_TRUE(ReadTree(dir_.path()) == before);
}

// A record whose content has another name (an installation copied with
// hard links) or that is marked read-only is written anew beside itself and
// takes its name: the other name's record stays as it was.
TEST_F(TakeBackRun, ALinkedOrReadOnlyRecordIsNeverWrittenThrough) {
  const std::map<std::string, std::string> before = ReadTree(dir_.path());
  Patch();
  const std::string name = RecordFileIn(dir_.path());
  ASSERT_NE(name, "");
  TempDir other;
  const std::string shared = other / "record";
  ASSERT_EQ(link((dir_ / name).c_str(), shared.c_str()), 0);
  const std::string record = ReadFile(shared);
  // Game updates since: each next run saves the updated file and records it.
  const StandIn& updated = files_[kOriginals[0]];
  WriteFile(dir_ / updated.relative, "updated by the game");
  ASSERT_NE(RunPatcher(ZQ_PROGRAM, dir_.path(), "oo").output.find(Msg(17, "34", "34")), std::string::npos);
  EXPECT_EQ(ReadFile(shared), record);
  EXPECT_NE(ReadFile(dir_ / name), record);
  struct stat st;
  ASSERT_EQ(stat((dir_ / name).c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
  ASSERT_EQ(chmod((dir_ / name).c_str(), 0444), 0);
  ino_t read_only = st.st_ino;
  WriteFile(dir_ / updated.relative, "updated by the game again");
  ASSERT_NE(RunPatcher(ZQ_PROGRAM, dir_.path(), "oo").output.find(Msg(17, "34", "34")), std::string::npos);
  ASSERT_EQ(stat((dir_ / name).c_str(), &st), 0);
  EXPECT_NE(st.st_ino, read_only);
  RunResult r = RunPatcher(ZQ_TAKEBACK, dir_.path(), "o");
  EXPECT_NE(r.output.find(Msg(39, "35", "35")), std::string::npos) << r.output;
  auto expected = before;
  expected[updated.relative] = "updated by the game again";
  EXPECT_TRUE(ReadTree(dir_.path()) == expected);
  EXPECT_EQ(RecordFileIn(dir_.path()), "");
}

// Run anywhere but in the game's folder, or as another patch's take-back
// program, it finds no record of this patch there: nothing changes, and it
// says so.
TEST_F(TakeBackRun, WithoutThisPatchsRecordNothingChanges) {
  Patch();
  TempDir empty;
  const std::map<std::string, std::string> game = ReadTree(dir_.path());
  struct Case {
    const char* what;
    std::string program, dir;
    int says;
  } cases[] = {
      {"an empty folder", ZQ_TAKEBACK, empty.path(), 41},
      {"the game's Quorlam folder", ZQ_TAKEBACK, dir_ / "Quorlam", 41},
      {"another patch's take-back program", ZQ_TAKEBACK_BULK, dir_.path(), 42},
  };
  for (const Case& c : cases) {
    RunResult r = RunPatcher(c.program, c.dir, "o");
    EXPECT_EQ(r.output, kTakeBackOpening + Msg(c.says) + kSeparator + Msg(5)) << c.what;
    EXPECT_TRUE(ReadTree(dir_.path()) == game) << c.what;
    EXPECT_TRUE(ListTree(empty.path()).empty()) << c.what;
  }
}

// A map whose content is also a file outside the game (a second
// installation sharing it by hard links, a linked deployment): the patch
// corrects the map's name alone, and taking it back gives that name its
// original content again, as a file of its own. The file outside never
// changes.
TEST_F(TakeBackRun, AMapSharingItsContentWithAFileOutsideIsCorrectedUnderItsNameAlone) {
  const std::map<std::string, std::string> before = ReadTree(dir_.path());
  for (bool symbolic : {false, true}) {
    TempDir outside;
    const std::string shared = outside / "sp_dax_3.bsp";
    ASSERT_TRUE(ShareMap(dir_, shared, target_, symbolic));

    Patch();
    EXPECT_TRUE(MapStandsAlone(dir_)) << symbolic;
    EXPECT_TRUE(ReadFile(dir_ / kTarget) == Corrected(target_)) << symbolic;
    EXPECT_TRUE(ReadFile(dir_ / kMapBackup) == target_) << symbolic;
    EXPECT_TRUE(ReadFile(shared) == target_) << symbolic;

    RunResult r = RunPatcher(ZQ_TAKEBACK, dir_.path(), "o");
    EXPECT_EQ(r.output, AllPutBack()) << symbolic;
    EXPECT_TRUE(ReadTree(dir_.path()) == before) << symbolic;
    EXPECT_TRUE(ReadFile(shared) == target_) << symbolic;
    EXPECT_EQ(ReadTree(outside.path()).size(), 1u) << symbolic;
  }
}

// What changed since the patch is left with its backup, and said to be.
TEST_F(TakeBackRun, WhatChangedSinceThePatchIsLeftWithItsBackup) {
  Patch();
  WriteFile(dir_ / files_[6].relative, "changed by the player");
  ASSERT_EQ(unlink((dir_ / files_[0].relative).c_str()), 0);   // had a backup
  ASSERT_EQ(unlink((dir_ / files_[1].relative).c_str()), 0);   // added by the patch
  std::string map = ReadFile(dir_ / kTarget);
  map[10] ^= 1;  // a map of another version, corrected
  WriteFile(dir_ / kTarget, map);
  std::map<std::string, std::string> patched = ReadTree(dir_.path());

  RunResult r = RunPatcher(ZQ_TAKEBACK, dir_.path(), "o");
  std::string expected = kTakeBackOpening + Msg(33, "35");
  for (size_t i = 0; i < files_.size(); ++i) {
    int line = i == 0 || i == 6 ? 37 : i == 1 ? 36 : IsOriginal(i) ? 34 : 35;
    expected += Msg(line, files_[i].name);
  }
  expected += Msg(37, kTargetPath) + Msg(39, "32", "35") + kSeparator + Msg(5);
  EXPECT_EQ(r.output, expected);

  std::map<std::string, std::string> now = ReadTree(dir_.path());
  for (size_t i : {size_t{0}, size_t{6}}) {
    EXPECT_EQ(now.count(files_[i].relative + ".bak"), 1u) << i;
    EXPECT_EQ(now[files_[i].relative + ".bak"], patched[files_[i].relative + ".bak"]) << i;
  }
  EXPECT_EQ(now[files_[6].relative], "changed by the player");
  EXPECT_EQ(now.count(files_[0].relative), 0u);
  EXPECT_TRUE(now[kTarget] == map);
  EXPECT_TRUE(now[kMapBackup] == target_);
  EXPECT_EQ(now[files_[33].relative], "the game's own " + files_[33].name);
  EXPECT_EQ(now.count(files_[2].relative), 0u);
}

// Odd things put at the names after the patch: nothing is followed, opened
// in a way that blocks, or lost; each is told and left.
TEST_F(TakeBackRun, OddThingsAtTheNamesAreLeftAsTheyAre) {
  Patch();
  TempDir outside;
  WriteFile(outside / "players.txt", "outside the game");
  WriteFile(outside / "same.txt", files_[3].content);
  auto at = [&](size_t i) { return dir_ / files_[i].relative; };
  // Backups that are no file of their own: a FIFO, a link out of the
  // game, a folder, the file itself under a second name.
  ASSERT_EQ(unlink((at(0) + ".bak").c_str()), 0);
  ASSERT_EQ(mkfifo((at(0) + ".bak").c_str(), 0644), 0);
  ASSERT_EQ(unlink((at(6) + ".bak").c_str()), 0);
  ASSERT_EQ(symlink((outside / "players.txt").c_str(), (at(6) + ".bak").c_str()), 0);
  ASSERT_EQ(mkdir((at(1) + ".bak").c_str(), 0755), 0);
  ASSERT_EQ(unlink((at(33) + ".bak").c_str()), 0);
  ASSERT_EQ(link(at(33).c_str(), (at(33) + ".bak").c_str()), 0);
  // Files that are no file of their own: a FIFO, and a link to a file
  // outside that holds what the patch wrote.
  ASSERT_EQ(unlink(at(2).c_str()), 0);
  ASSERT_EQ(mkfifo(at(2).c_str(), 0644), 0);
  ASSERT_EQ(unlink(at(3).c_str()), 0);
  ASSERT_EQ(symlink((outside / "same.txt").c_str(), at(3).c_str()), 0);

  // Bounded: a run that opens a FIFO never ends.
  RunResult r = RunPatcher("/usr/bin/timeout", dir_.path(), "o", false, {"-k", "5", "30", ZQ_TAKEBACK});
  EXPECT_EQ(r.status, 0);
  std::string expected = kTakeBackOpening + Msg(33, "35");
  for (size_t i = 0; i < files_.size(); ++i) {
    // A backup that is no file of the player's is no backup; a file the
    // patch added goes whatever stands at its backup's name.
    int line = i == 0 || i == 6 || i == 33 ? 45 : i == 2 || i == 3 ? 37 : IsOriginal(i) ? 34 : 35;
    expected += Msg(line, files_[i].name);
  }
  expected += Msg(34, kTargetPath) + Msg(39, "30", "35") + kSeparator + Msg(5);
  EXPECT_EQ(r.output, expected);

  struct stat st;
  EXPECT_TRUE(lstat((at(0) + ".bak").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  EXPECT_TRUE(lstat((at(6) + ".bak").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  EXPECT_TRUE(lstat((at(1) + ".bak").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  EXPECT_TRUE(lstat(at(2).c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  EXPECT_TRUE(lstat(at(3).c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  for (size_t i : {size_t{0}, size_t{6}, size_t{33}}) EXPECT_EQ(ReadFile(at(i)), files_[i].content) << i;
  EXPECT_FALSE(Exists(at(1)));
  EXPECT_EQ(ReadFile(at(33) + ".bak"), files_[33].content);
  EXPECT_EQ(ReadFile(outside / "players.txt"), "outside the game");
  EXPECT_EQ(ReadFile(outside / "same.txt"), files_[3].content);
  EXPECT_EQ(ReadTree(outside.path()).size(), 2u);
}

// The Windows host, stopped part-way on a disk both systems use (NTFS,
// exFAT), leaves its parts under the archive's spelling of a name: a copy of
// the old content alone beside the backup name once the file is replaced,
// or beside the file's new content while it is not. Taken back, then
// patched, by the Linux programs: nothing lost, nothing left over.
TEST_F(TakeBackRun, WhatAStoppedWindowsRunLeftIsSettledAsItMeantIt) {
  const std::map<std::string, std::string> before = ReadTree(dir_.path());
  auto at = [&](size_t i) { return dir_ / files_[i].relative; };
  auto in_archive_case = [&](size_t i, const std::string& suffix) {
    std::string leaf = files_[i].name.substr(files_[i].name.rfind('\\') + 1);
    for (char& c : leaf) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return at(i).substr(0, at(i).rfind('/') + 1) + leaf + suffix;
  };
  auto lay = [&] {
    // Replaced on a first patch, stopped before its backup took its name.
    ASSERT_EQ(rename((at(0) + ".bak").c_str(), in_archive_case(0, ".bak.zq-part").c_str()), 0);
    // Replaced over an older backup, stopped the same way.
    ASSERT_EQ(rename((at(6) + ".bak").c_str(), in_archive_case(6, ".bak.zq-part").c_str()), 0);
    WriteFile(at(6) + ".bak", "an older backup");
    // Stopped before the file was replaced: its copy is cut short, and
    // must not be taken for its old content.
    WriteFile(in_archive_case(33, ".zq-part"), files_[33].content.substr(0, 5));
    WriteFile(in_archive_case(33, ".bak.zq-part"), "the game");
  };

  Patch();
  lay();
  RunResult r = RunPatcher(ZQ_TAKEBACK, dir_.path(), "o");
  EXPECT_NE(r.output.find(Msg(39, "35", "35")), std::string::npos) << r.output;
  EXPECT_TRUE(ReadTree(dir_.path()) == before);
  for (const auto& [path, content] : ReadTree(dir_.path())) EXPECT_TRUE(before.count(path)) << path;

  Patch();
  lay();
  RunResult again = RunPatcher(ZQ_PROGRAM, dir_.path(), "oo");
  EXPECT_NE(again.output.find(Msg(17, "34", "34")), std::string::npos) << again.output;
  for (size_t i : kOriginals) {
    EXPECT_EQ(ReadFile(at(i)), files_[i].content) << i;
    EXPECT_EQ(ReadFile(at(i) + ".bak"), "the game's own " + files_[i].name) << i;
  }
  for (const auto& [path, content] : ReadTree(dir_.path()))
    EXPECT_TRUE(path.find(".zq-part") == std::string::npos && path.find(".zq-swap") == std::string::npos) << path;
  ASSERT_NE(RunPatcher(ZQ_TAKEBACK, dir_.path(), "o").output.find(Msg(39, "35", "35")), std::string::npos);
  EXPECT_TRUE(ReadTree(dir_.path()) == before);
}

TEST_F(TakeBackRun, AnyAnswerButYesChangesNothing) {
  Patch();
  const std::map<std::string, std::string> patched = ReadTree(dir_.path());
  for (const char* keys : {"n", "", "x"}) {
    RunResult r = RunPatcher(ZQ_TAKEBACK, dir_.path(), keys);
    EXPECT_EQ(r.output, "zelQuorlamUnpatch v1.1\n" + kSeparator + Msg(30) + Msg(31) + kSeparator + Msg(32) +
                            kSeparator + Msg(5))
        << keys;
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(ReadTree(dir_.path()) == patched) << keys;
  }
}

}  // namespace
