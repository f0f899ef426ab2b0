// Whole runs on sample installations: the correction, the extraction, the
// backups, and every way a player's file could be put at risk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <map>

#include "installation.h"
#include "messages.h"
#include "run_util.h"

namespace {

using namespace zq_e2e;

std::vector<StandIn> StandInFiles() { return LoadFileSet(ZQ_STANDIN_LIST, ZQ_STANDIN_FILES); }

std::string CorrectionReport(const std::string& block_size = "129") {
  return kSeparator + Msg(6, kTargetPath) + Msg(7) + Msg(9, block_size, std::to_string(kOffset)) +
         Msg(10) + Msg(11) + Msg(12);
}

std::string FullOutput(const std::vector<StandIn>& files) {
  std::string out = kOpening + CorrectionReport() + Msg(4) + kSeparator + Msg(14, "34");
  for (const StandIn& f : files) out += Msg(15, f.name);
  return out + Msg(17, "34", "34") + kSeparator + Msg(5);
}

class PatchTest : public testing::Test {
 protected:
  void SetUp() override {
    files_ = StandInFiles();
    target_ = RandomBytes(kOffset + 4000, 1);
    WriteFile(dir_ / kTarget, target_);
  }
  TempDir dir_;
  std::vector<StandIn> files_;
  std::string target_;
};

TEST_F(PatchTest, ConfirmedRunCorrectsExtractsAndBacksUp) {
  // Two files of the set are there already, one with an older backup.
  WriteFile(dir_ / files_[0].relative, "installed before");
  WriteFile(dir_ / (files_[0].relative + ".bak"), "older backup");
  WriteFile(dir_ / files_[33].relative, "installed before too");
  // 'n' and other keys at the second question are swallowed silently.
  RunResult r = RunPatcher(ZQ_PROGRAM, dir_.path(), "onN\nxoz");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, FullOutput(files_));

  EXPECT_EQ(ReadFile(dir_ / kTarget), Corrected(target_));
  EXPECT_EQ(ReadFile(dir_ / (std::string(kTarget) + ".bak")), target_);
  for (const StandIn& f : files_) EXPECT_EQ(ReadFile(dir_ / f.relative), f.content) << f.name;
  EXPECT_EQ(ReadFile(dir_ / (files_[0].relative + ".bak")), "installed before");
  EXPECT_EQ(ReadFile(dir_ / (files_[33].relative + ".bak")), "installed before too");
  // Backups only beside what existed, nothing left over, one 'Quorlam'.
  std::vector<std::string> tree = ListTree(dir_.path());
  int backups = 0;
  for (const std::string& p : tree) {
    backups += p.size() > 4 && p.compare(p.size() - 4, 4, ".bak") == 0;
    EXPECT_TRUE(p.find(".zq-part") == std::string::npos && p.find(".zq-swap") == std::string::npos) << p;
    EXPECT_NE(p.rfind("quorlam", 0), 0u) << p;
  }
  EXPECT_EQ(backups, 3);
}

// Run again (a second download, a shortcut clicked twice): every backup
// still holds what the player had before the first run, and the screen is
// the first run's. A file the player changes since gets a new backup, alone.
TEST_F(PatchTest, RunningAgainKeepsThePlayersOriginals) {
  // The game's own files at some of the archive's names.
  const size_t originals[] = {0, 6, 33};
  for (size_t i : originals) WriteFile(dir_ / files_[i].relative, "the game's own " + files_[i].name);
  std::map<std::string, std::string> before = ReadTree(dir_.path());
  std::map<std::string, std::string> after_first;
  for (int run = 1; run <= 3; ++run) {
    if (run == 3) WriteFile(dir_ / files_[6].relative, "changed by the player");
    EXPECT_EQ(RunPatcher(ZQ_PROGRAM, dir_.path(), "oo").output, FullOutput(files_)) << run;
    std::map<std::string, std::string> tree = ReadTree(dir_.path());
    if (run == 1) after_first = tree;
    EXPECT_EQ(tree[kTarget], Corrected(target_)) << run;
    EXPECT_EQ(tree[std::string(kTarget) + ".bak"], target_) << run;
    for (size_t i = 0; i < files_.size(); ++i) {
      const StandIn& f = files_[i];
      EXPECT_EQ(tree[f.relative], f.content) << run << " " << f.relative;
      bool original = std::find(std::begin(originals), std::end(originals), i) != std::end(originals);
      std::string backup = f.relative + ".bak";
      if (run == 3 && i == 6) {
        EXPECT_EQ(tree[backup], "changed by the player");
      } else if (original) {
        EXPECT_EQ(tree[backup], before[f.relative]) << run << " " << backup;
      } else {
        EXPECT_EQ(tree.count(backup), 0u) << run << " " << backup;
      }
    }
    if (run == 2) {
      EXPECT_EQ(tree, after_first);
    }
  }
}

TEST_F(PatchTest, InputEndingAtTheSecondQuestionNeverExtracts) {
  RunResult r = RunPatcher(ZQ_PROGRAM, dir_.path(), "on");
  EXPECT_EQ(r.output, kOpening + CorrectionReport() + Msg(4) + kCancelled);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(Exists(dir_ / files_[0].relative));
}

// Every check of the map comes before its backup: a map that is not
// corrected keeps its older backup as it was, and the player is told why.
TEST_F(PatchTest, TargetsThatMustNotBeChangedCancelTheRun) {
  struct Case {
    const char* what;
    void (*arrange)(const TempDir&, const std::string&);
    int message;
  };
  const Case cases[] = {
      {"read-only", [](const TempDir& d, const std::string&) { chmod((d / kTarget).c_str(), 0444); }, 20},
      {"too short for the block",
       [](const TempDir& d, const std::string& t) { WriteFile(d / kTarget, t.substr(0, kOffset + 128)); },
       22},
      {"a directory", [](const TempDir& d, const std::string&) {
         unlink((d / kTarget).c_str());
         mkdir((d / kTarget).c_str(), 0755);
       }, 13},
      {"a FIFO", [](const TempDir& d, const std::string&) {
         unlink((d / kTarget).c_str());
         mkfifo((d / kTarget).c_str(), 0644);
       }, 13},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir / kTarget, target_);
    WriteFile(dir / (std::string(kTarget) + ".bak"), "older backup");
    c.arrange(dir, target_);
    std::string before = Exists(dir / kTarget) ? "" : "?";
    struct stat st;
    stat((dir / kTarget).c_str(), &st);
    if (S_ISREG(st.st_mode)) before = ReadFile(dir / kTarget);
    std::string program = InstallProgram(ZQ_PROGRAM, dir.path());
    GiveToUnprivileged(dir.path());
    RunResult r = RunPatcher(program, dir.path(), "oo", true);
    EXPECT_EQ(r.output, kOpening + MapRefused(c.message) + kCancelled) << c.what;
    if (S_ISREG(st.st_mode)) {
      EXPECT_EQ(ReadFile(dir / kTarget), before) << c.what;
    }
    EXPECT_EQ(ReadFile(dir / (std::string(kTarget) + ".bak")), "older backup") << c.what;
    EXPECT_FALSE(Exists(dir / files_[0].relative)) << c.what;
  }
}

TEST_F(PatchTest, ExistingNamesInAnotherCaseAreReusedNotDuplicated) {
  TempDir dir;
  WriteFile(dir / "QUORLAM/MAPS/SP_DAX_3.BSP", target_);
  WriteFile(dir / "QUORLAM/Textures/CAVES/ROCK01.TGA", "old rock");
  ASSERT_EQ(files_[6].name, "quorlam\\textures\\caves\\rock01.tga");
  RunResult r = RunPatcher(ZQ_PROGRAM, dir.path(), "oo");
  EXPECT_EQ(r.output, FullOutput(files_));
  EXPECT_EQ(ReadFile(dir / "QUORLAM/MAPS/SP_DAX_3.BSP"), Corrected(target_));
  EXPECT_EQ(ReadFile(dir / "QUORLAM/Textures/CAVES/ROCK01.TGA"), files_[6].content);
  // A new name takes the spelling that the archive gives it.
  EXPECT_EQ(ReadFile(dir / "QUORLAM/Textures/CAVES/rock01.tga.bak"), "old rock");
  for (const std::string& p : ListTree(dir.path())) {
    EXPECT_NE(p.rfind("quorlam", 0), 0u) << p;
    EXPECT_NE(p.rfind("QUORLAM/maps", 0), 0u) << p;
  }
  // The second run finds the same names, and leaves their backups be.
  EXPECT_EQ(RunPatcher(ZQ_PROGRAM, dir.path(), "oo").output, FullOutput(files_));
  EXPECT_EQ(ReadFile(dir / "QUORLAM/Textures/CAVES/rock01.tga.bak"), "old rock");
  EXPECT_EQ(ReadFile(dir / "QUORLAM/MAPS/sp_dax_3.bsp.bak"), target_);
}

// Files in the way are reported one by one; the entries after them are
// written all the same, and the totals tell the truth.
TEST_F(PatchTest, FilesThatCannotBeWrittenAreReportedAndKept) {
  const StandIn& in_dir = files_[2];    // a directory stands where it goes
  const StandIn& read_only = files_[4];
  const StandIn& blocked_dir = files_[32];  // a file stands where its directory goes
  const StandIn& bak_taken = files_[20];    // its backup name is a directory
  MakeDirectories(dir_ / in_dir.relative);
  WriteFile(dir_ / read_only.relative, "read-only original");
  chmod((dir_ / read_only.relative).c_str(), 0444);
  std::string blocker = blocked_dir.relative.substr(0, blocked_dir.relative.rfind('/'));
  blocker = blocker.substr(0, blocker.rfind('/'));
  WriteFile(dir_ / blocker, "a file named like a directory");
  WriteFile(dir_ / bak_taken.relative, "kept original");
  MakeDirectories(dir_ / (bak_taken.relative + ".bak"));

  std::string program = InstallProgram(ZQ_PROGRAM, dir_.path());
  GiveToUnprivileged(dir_.path());
  RunResult r = RunPatcher(program, dir_.path(), "oo", true);

  std::string expected = kOpening + CorrectionReport() + Msg(4) + kSeparator + Msg(14, "34");
  for (const StandIn& f : files_) {
    bool fails = &f == &in_dir || &f == &read_only || &f == &blocked_dir || &f == &bak_taken;
    expected += Msg(fails ? 16 : 15, f.name);
  }
  expected += Msg(17, "30", "34") + kSeparator + Msg(5);
  EXPECT_EQ(r.output, expected);
  EXPECT_EQ(ReadFile(dir_ / read_only.relative), "read-only original");
  EXPECT_EQ(ReadFile(dir_ / blocker), "a file named like a directory");
  EXPECT_EQ(ReadFile(dir_ / bak_taken.relative), "kept original");
  for (const StandIn& f : files_) {
    bool fails = &f == &in_dir || &f == &read_only || &f == &blocked_dir || &f == &bak_taken;
    if (!fails) {
      EXPECT_EQ(ReadFile(dir_ / f.relative), f.content) << f.name;
    }
  }
}

// Odd things at the archive's names: a FIFO is never opened (the run would
// hang on it) and stays; a symbolic link's backup is a copy of what it
// showed, not a link that later shows the new file; names as long as a
// disk takes are replaced with their backups; a name met twice in other
// letter case keeps the player's original as its one backup. Twice, since a
// second run must change nothing else.
TEST(Variants, OddThingsAtTheNamesLoseNothing) {
  TempDir dir;
  std::string target = RandomBytes(kOffset + 200, 4);
  WriteFile(dir / kTarget, target);
  MakeDirectories(dir / "odd");
  ASSERT_EQ(mkfifo((dir / "odd/fifo.txt").c_str(), 0644), 0);
  WriteFile(dir / "odd/target.txt", "OLDB");
  ASSERT_EQ(symlink("target.txt", (dir / "odd/link.txt").c_str()), 0);
  const std::string long250 = "odd/" + std::string(246, 'a') + ".txt";
  const std::string long251 = "odd/" + std::string(247, 'b') + ".txt";
  WriteFile(dir / long250, "old 250");
  WriteFile(dir / long251, "old 251");
  WriteFile(dir / "odd/dup.txt", "ORIG");
  const std::string expected =
      kOpening + kSeparator + Msg(6, kTargetPath) + Msg(7) + Msg(9, "129", std::to_string(kOffset)) +
      Msg(10) + Msg(11) + Msg(12) + Msg(4) + kSeparator + Msg(14, "7") + Msg(16, "odd\\fifo.txt") +
      Msg(15, "odd\\link.txt") + Msg(15, "odd\\target.txt") + Msg(15, "odd\\" + std::string(246, 'a') + ".txt") +
      Msg(15, "odd\\" + std::string(247, 'b') + ".txt") + Msg(15, "odd\\Dup.txt") + Msg(15, "odd\\DUP.txt") +
      Msg(17, "6", "7") + kSeparator + Msg(5);
  for (int run = 1; run <= 2; ++run) {
    // Bounded: a run that opens the FIFO never ends.
    RunResult r = RunPatcher("/usr/bin/timeout", dir.path(), "oo", false, {"-k", "5", "30", ZQ_PROGRAM_ODD});
    EXPECT_EQ(r.status, 0) << run;
    EXPECT_EQ(r.output, expected) << run;
    struct stat st;
    EXPECT_TRUE(lstat((dir / "odd/fifo.txt").c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << run;
    EXPECT_TRUE(lstat((dir / "odd/link.txt").c_str(), &st) == 0 && S_ISREG(st.st_mode)) << run;
    EXPECT_TRUE(lstat((dir / "odd/link.txt.bak").c_str(), &st) == 0 && S_ISREG(st.st_mode)) << run;
    EXPECT_EQ(ReadFile(dir / "odd/link.txt"), "new link") << run;
    EXPECT_EQ(ReadFile(dir / "odd/link.txt.bak"), "OLDB") << run;
    EXPECT_EQ(ReadFile(dir / "odd/target.txt"), "new target") << run;
    EXPECT_EQ(ReadFile(dir / "odd/target.txt.bak"), "OLDB") << run;
    EXPECT_EQ(ReadFile(dir / long250), "250") << run;
    EXPECT_EQ(ReadFile(dir / (long250 + ".bak")), "old 250") << run;
    EXPECT_EQ(ReadFile(dir / long251), "251") << run;
    EXPECT_EQ(ReadFile(dir / (long251 + ".bak")), "old 251") << run;
    EXPECT_EQ(ReadFile(dir / "odd/dup.txt"), "second") << run;
    // A new backup takes the archive's spelling, as a new file does. (A run
    // again sees the first entry differ from what the second wrote: the
    // build's check keeps such archives from players.)
    if (run == 1) {
      EXPECT_EQ(ReadFile(dir / "odd/Dup.txt.bak"), "ORIG");
    }
    for (const std::string& p : ListTree(dir.path())) {
      EXPECT_TRUE(p.find(".zq-part") == std::string::npos && p.find(".zq-swap") == std::string::npos) << run << ": " << p;
      EXPECT_TRUE(p.find("Dup.txt") == std::string::npos || p == "odd/Dup.txt.bak") << run << ": " << p;
      EXPECT_EQ(p.find("DUP"), std::string::npos) << run << ": " << p;
    }
  }
}

// A patcher built knowing the map its block was made for corrects that map,
// leaves it alone once corrected, and refuses any other version untouched.
TEST(Variants, OnlyTheRecordedMapIsCorrected) {
  const std::string original = RandomBytes(kOffset + 4000, 77);  // as the build's map
  std::string other_same_size = original;
  other_same_size[100] = static_cast<char>(other_same_size[100] ^ 0x40);
  const std::vector<StandIn> files = StandInFiles();
  const std::string refused = kOpening + MapRefused(19) + kCancelled;
  struct Case {
    const char* what;
    std::string map;
    bool corrected;  // the run goes on as after a correction
  };
  const Case cases[] = {
      {"the original", original, true},
      {"already corrected", Corrected(original), true},
      {"another version of the same size", other_same_size, false},
      {"another size", original + "more", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir / kTarget, c.map);
    WriteFile(dir / (std::string(kTarget) + ".bak"), "older backup");
    std::vector<std::string> before = ListTree(dir.path());
    RunResult r = RunPatcher(ZQ_PROGRAM_TARGET, dir.path(), "oo");
    if (c.corrected) {
      EXPECT_EQ(r.output, FullOutput(files)) << c.what;
      EXPECT_EQ(ReadFile(dir / kTarget), Corrected(original)) << c.what;
      // Saved only when it was written.
      EXPECT_EQ(ReadFile(dir / (std::string(kTarget) + ".bak")), c.map == original ? original : "older backup")
          << c.what;
    } else {
      EXPECT_EQ(r.output, refused) << c.what;
      EXPECT_EQ(ListTree(dir.path()), before) << c.what;
      EXPECT_TRUE(ReadFile(dir / kTarget) == c.map) << c.what;
      EXPECT_EQ(ReadFile(dir / (std::string(kTarget) + ".bak")), "older backup") << c.what;
    }
  }
}

TEST(Variants, BlocksOfOneAndZeroBytesHaveTheirOwnReports) {
  std::string target = RandomBytes(kOffset + 10, 2);
  {
    TempDir dir;
    WriteFile(dir / kTarget, target);
    RunResult r = RunPatcher(ZQ_PROGRAM_BLOCK1, dir.path(), "n");
    ASSERT_EQ(r.output, kOpening + kCancelled);
    r = RunPatcher(ZQ_PROGRAM_BLOCK1, dir.path(), "o");
    EXPECT_EQ(r.output, kOpening + kSeparator + Msg(6, kTargetPath) + Msg(7) +
                            Msg(8, std::to_string(kOffset)) + Msg(10) + Msg(11) + Msg(12) + Msg(4) +
                            kCancelled);
    std::string expected = target;
    expected[kOffset] = 'X';
    EXPECT_EQ(ReadFile(dir / kTarget), expected);
  }
  {
    TempDir dir;
    WriteFile(dir / kTarget, target);
    RunResult r = RunPatcher(ZQ_PROGRAM_BLOCK0, dir.path(), "o");
    EXPECT_EQ(r.output, kOpening + kSeparator + Msg(6, kTargetPath) + Msg(7) +
                            Msg(9, "0", std::to_string(kOffset)) + Msg(10) + Msg(11) + Msg(12) +
                            Msg(4) + kCancelled);
    EXPECT_EQ(ReadFile(dir / kTarget), target);
  }
}

// Names that would leave the installation are refused; the sandbox around
// it stays exactly as it was.
TEST(Variants, HostileNamesNeverLeaveTheInstallation) {
  TempDir sandbox;
  WriteFile(sandbox / "outside.txt", "untouched");
  std::string game = sandbox / "game";
  WriteFile(game + "/" + kTarget, RandomBytes(kOffset + 200, 3));
  unlink("/tmp/zq-escape-probe.txt");
  RunResult r = RunPatcher(ZQ_PROGRAM_HOSTILE, game, "oo");
  std::string expected = kOpening + CorrectionReport() + Msg(4) + kSeparator + Msg(14, "8") +
                         Msg(16, "..\\outside.txt") + Msg(15, "good\\one.txt") +
                         Msg(16, "sub\\..\\..\\outside.txt") + Msg(16, "\\tmp\\zq-escape-probe.txt") +
                         Msg(16, "C:\\outside.txt") + Msg(16, "sub/../../outside.txt") +
                         Msg(16, "sub\\one.txt.zq-part") + Msg(15, "good\\two.txt") + Msg(17, "2", "8") +
                         kSeparator + Msg(5);
  EXPECT_EQ(r.output, expected);
  EXPECT_EQ(ReadFile(sandbox / "outside.txt"), "untouched");
  EXPECT_FALSE(Exists("/tmp/zq-escape-probe.txt"));
  EXPECT_EQ(ListTree(sandbox.path()),
            std::vector<std::string>({"game/", "game/<record>", "game/Quorlam/", "game/Quorlam/maps/",
                                      "game/Quorlam/maps/sp_dax_3.bsp",
                                      "game/Quorlam/maps/sp_dax_3.bsp.bak", "game/good/",
                                      "game/good/one.txt", "game/good/two.txt", "outside.txt"}));
}

TEST(Variants, AnArchiveThatEndsEarlyStopsWithTheShortfall) {
  TempDir dir;
  WriteFile(dir / kTarget, RandomBytes(kOffset + 200, 4));
  RunResult r = RunPatcher(ZQ_PROGRAM_TRUNCATED, dir.path(), "oo");
  EXPECT_EQ(r.output, kOpening + CorrectionReport() + Msg(4) + kSeparator + Msg(14, "5") +
                          Msg(15, "t1.txt") + Msg(15, "t2.txt") + Msg(17, "2", "5") + kSeparator +
                          Msg(5));
  EXPECT_EQ(ReadFile(dir / "t2.txt"), "second");
}

}  // namespace
