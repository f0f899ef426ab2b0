// Runs stopped part-way and disks that fill up: whatever happens, a player's
// file is either as it was or wholly new, and its original stays on disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>

#include "disks.h"
#include "installation.h"
#include "messages.h"
#include "run_util.h"

namespace {

using namespace zq_e2e;

const char kPart[] = ".zq-part";
// A new content beside its file to swap names with it, then the file's
// old content on its way to the backup.
const char kSwap[] = ".zq-swap";

// Unfinished files left in `dir`, one a line.
std::string Leftovers(const std::string& dir) {
  std::string found;
  for (const std::string& p : ListTree(dir))
    if (p.find(kPart) != std::string::npos || p.find(kSwap) != std::string::npos) found += p + "\n";
  return found;
}

std::string OrNone(const std::string& path) { return Exists(path) ? ReadFile(path) : "<none>"; }

// A tmpfs mounted over `path` with `options` for the life of the object;
// `why` says why there is none (not root, or no mount allowed here).
struct SmallDisk {
  SmallDisk(const std::string& at, const char* options) : path(at) {
    if (geteuid() != 0) {
      why = "mounting a small disk needs root";
    } else if (mount("tmpfs", path.c_str(), "tmpfs", 0, options) != 0) {
      why = std::string("cannot mount a tmpfs here: ") + strerror(errno);
    } else {
      chmod(path.c_str(), 0755);
    }
  }
  ~SmallDisk() {
    if (why.empty()) umount2(path.c_str(), MNT_DETACH);
  }
  std::string path, why;
};

class Interrupted : public testing::Test {
 protected:
  void SetUp() override {
    files_ = LoadFileSet(ZQ_BULK_LIST, ZQ_BULK_FILES);
    ASSERT_EQ(files_.size(), 480u);
    target_ = RandomBytes(kOffset + 4000, 7);
  }

  // Every file exists before the run, with content of another length, so a
  // file cut short is neither its original nor its new content.
  std::string Original(size_t i) { return "original " + std::to_string(i) + std::string(20000 + 37 * i, 'o'); }

  void Lay(const TempDir& dir) {
    WriteFile(dir / kTarget, target_);
    for (size_t i = 0; i < files_.size(); ++i) WriteFile(dir / files_[i].relative, Original(i));
  }

  // Starts a run and answers both questions; returns once the extraction has
  // begun.
  Child StartExtraction(const TempDir& dir) {
    Child child = Spawn(ZQ_PROGRAM_BULK, dir.path());
    std::string seen;
    EXPECT_EQ(write(child.keys, "o", 1), 1);
    EXPECT_TRUE(ReadUntil(child, "Avez-vous lu", &seen));
    EXPECT_EQ(write(child.keys, "o", 1), 1);
    return child;
  }

  // Files now holding their new content.
  size_t CheckWholeWithOriginalKept(const TempDir& dir, const std::string& when) {
    size_t replaced = 0;
    std::string target = ReadFile(dir / kTarget);
    EXPECT_EQ(target, Corrected(target_)) << when;
    EXPECT_EQ(ReadFile(dir / (std::string(kTarget) + ".bak")), target_) << when;
    for (size_t i = 0; i < files_.size(); ++i) {
      std::string now = ReadFile(dir / files_[i].relative);
      std::string bak = OrNone(dir / (files_[i].relative + ".bak"));
      // Stopped between a file's two moves, its original waits beside the
      // backup name (or, swapped out, beside the file) for the next run,
      // which makes it the backup.
      std::string kept = OrNone(dir / (files_[i].relative + ".bak.ready" + kPart));
      std::string swapped = OrNone(dir / (files_[i].relative + kSwap));
      bool is_new = now == files_[i].content;
      EXPECT_TRUE(is_new || now == Original(i)) << when << ": " << files_[i].name << " is cut";
      EXPECT_TRUE(now == Original(i) || bak == Original(i) || kept == Original(i) || swapped == Original(i))
          << when << ": " << files_[i].name << " lost";
      replaced += is_new;
    }
    return replaced;
  }

  std::vector<StandIn> files_;
  std::string target_;
};

TEST_F(Interrupted, StoppedAtAnyMomentOfTheExtractionLosesNothing) {
  auto clock = std::chrono::steady_clock::now;
  long long whole_us;
  {
    TempDir dir;
    Lay(dir);
    Child child = StartExtraction(dir);
    auto start = clock();
    ASSERT_EQ(Finish(child).status, 0);
    whole_us = std::chrono::duration_cast<std::chrono::microseconds>(clock() - start).count();
  }
  const int kTrials = 60;
  int stopped_midway = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    // Every third stop is a polite SIGTERM, which waits for the file being
    // written; the others are SIGKILL, which waits for nothing.
    int sig = trial % 3 == 2 ? SIGTERM : SIGKILL;
    std::string when = "trial " + std::to_string(trial) + (sig == SIGKILL ? " (KILL)" : " (TERM)");
    TempDir dir;
    Lay(dir);
    Child child = StartExtraction(dir);
    usleep(static_cast<useconds_t>(whole_us * trial / (kTrials - 10)));
    kill(child.pid, sig);
    RunResult stopped = Finish(child);
    size_t replaced = CheckWholeWithOriginalKept(dir, when);
    // Inside the extraction: some files changed and others not, or new
    // contents still waiting beside their files.
    if ((replaced > 0 && replaced < files_.size()) || !Leftovers(dir.path()).empty()) ++stopped_midway;
    if (sig == SIGTERM && stopped.status == 128 + SIGTERM) {
      EXPECT_EQ(Leftovers(dir.path()), "") << when;
      // Every file the stopped run changed was reported before it ended.
      for (const StandIn& f : files_) {
        if (ReadFile(dir / f.relative) == f.content) {
          EXPECT_NE(stopped.output.find(Msg(15, f.name)), std::string::npos) << when << ": " << f.name;
        }
      }
    }
    std::map<size_t, bool> was_original;
    for (size_t i = 0; i < files_.size(); ++i)
      was_original[i] = ReadFile(dir / files_[i].relative) == Original(i);

    // A complete run afterwards finishes the job and leaves no debris; every
    // backup holds the original, whether the stopped run or this one made it.
    RunResult rerun = RunPatcher(ZQ_PROGRAM_BULK, dir.path(), "oo");
    EXPECT_EQ(rerun.status, 0) << when;
    EXPECT_NE(rerun.output.find(Msg(17, "480", "480")), std::string::npos) << when;
    EXPECT_EQ(Leftovers(dir.path()), "") << when;
    for (size_t i = 0; i < files_.size(); ++i) {
      EXPECT_EQ(ReadFile(dir / files_[i].relative), files_[i].content) << when;
      std::string bak = ReadFile(dir / (files_[i].relative + ".bak"));
      EXPECT_EQ(bak, Original(i)) << when << " " << i;
    }
  }
  // Not a vacuous pass: a good share of the stops fell inside the extraction.
  EXPECT_GE(stopped_midway, 10) << "extraction took " << whole_us << " us";
}

// Taking the patch back, stopped at any moment: each file is either what
// the patch wrote, its original in its backup, or the original again with
// no backup; never missing, never cut. A later run finishes the job.
TEST_F(Interrupted, TakingThePatchBackStoppedAtAnyMomentLosesNothing) {
  auto patched = [&](const TempDir& dir) {
    Lay(dir);
    ASSERT_NE(RunPatcher(ZQ_PROGRAM_BULK, dir.path(), "oo").output.find(Msg(17, "480", "480")), std::string::npos);
  };
  auto start = [&](const TempDir& dir) {
    Child child = Spawn(ZQ_TAKEBACK_BULK, dir.path());
    std::string seen;
    EXPECT_TRUE(ReadUntil(child, "retirer le patch", &seen));
    EXPECT_EQ(write(child.keys, "o", 1), 1);
    return child;
  };
  auto clock = std::chrono::steady_clock::now;
  long long whole_us;
  {
    TempDir dir;
    patched(dir);
    Child child = start(dir);
    auto begun = clock();
    // Until the last file is told: the flush that follows changes nothing.
    std::string seen;
    ASSERT_TRUE(ReadUntil(child, Msg(34, kTargetPath), &seen));
    whole_us = std::chrono::duration_cast<std::chrono::microseconds>(clock() - begun).count();
    ASSERT_EQ(Finish(child, seen).status, 0);
  }
  const int kTrials = 20;
  int stopped_midway = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    int sig = trial % 3 == 2 ? SIGTERM : SIGKILL;
    std::string when = "trial " + std::to_string(trial) + (sig == SIGKILL ? " (KILL)" : " (TERM)");
    TempDir dir;
    patched(dir);
    Child child = start(dir);
    // Within the first half of the files: a first run, with a cold cache,
    // may take twice as long as the rest.
    usleep(static_cast<useconds_t>(whole_us * trial / (2 * kTrials)));
    kill(child.pid, sig);
    RunResult stopped = Finish(child);
    size_t back = 0;
    for (size_t i = 0; i < files_.size(); ++i) {
      std::string now = ReadFile(dir / files_[i].relative);
      std::string bak = OrNone(dir / (files_[i].relative + ".bak"));
      bool is_back = now == Original(i) && bak == "<none>";
      EXPECT_TRUE(is_back || (now == files_[i].content && bak == Original(i))) << when << ": " << files_[i].name;
      back += is_back;
      if (is_back && sig == SIGTERM && stopped.status == 128 + SIGTERM) {
        EXPECT_NE(stopped.output.find(Msg(34, files_[i].name)), std::string::npos) << when << ": " << files_[i].name;
      }
    }
    std::string map = ReadFile(dir / kTarget);
    EXPECT_TRUE(map == target_ || (map == Corrected(target_) && ReadFile(dir / (std::string(kTarget) + ".bak")) == target_))
        << when;
    if (back > 0 && back < files_.size()) ++stopped_midway;

    RunResult rerun = RunPatcher(ZQ_TAKEBACK_BULK, dir.path(), "o");
    EXPECT_NE(rerun.output.find(Msg(39, "481", "481")), std::string::npos) << when;
    EXPECT_EQ(Leftovers(dir.path()), "") << when;
    EXPECT_EQ(ReadFile(dir / kTarget), target_) << when;
    EXPECT_FALSE(Exists(dir / (std::string(kTarget) + ".bak"))) << when;
    for (size_t i = 0; i < files_.size(); ++i) {
      EXPECT_EQ(ReadFile(dir / files_[i].relative), Original(i)) << when;
      EXPECT_FALSE(Exists(dir / (files_[i].relative + ".bak"))) << when;
    }
  }
  EXPECT_GE(stopped_midway, 5) << "taking back took " << whole_us << " us";
}

// A disk with few inodes left: files are written in the archive's order, each
// with its folders, as far as the inodes go, exactly as one file after
// another would be; no folder is made ahead of the files before it.
TEST(FewInodes, FilesGoInTheArchivesOrderAsFarAsTheInodesGo) {
  TempDir dir;
  SmallDisk disk(dir.path(), "size=64m,nr_inodes=40");
  if (!disk.why.empty()) GTEST_SKIP() << disk.why;
  std::vector<StandIn> files = LoadFileSet(ZQ_STANDIN_LIST, ZQ_STANDIN_FILES);
  WriteFile(dir / kTarget, RandomBytes(kOffset + 4000, 3));
  struct statvfs fs;
  ASSERT_EQ(statvfs(dir.path().c_str(), &fs), 0);
  // One file after another: each takes an inode for every folder it adds
  // and one for itself, once the patch's record and the map's backup have
  // taken their own.
  long left = static_cast<long>(fs.f_ffree) - 2;
  std::set<std::string> folders = {"quorlam", "quorlam\\maps"};
  size_t expected = 0;
  for (const StandIn& f : files) {
    std::string name = f.name;
    for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    long need = 1;
    std::vector<std::string> added;
    for (size_t cut = name.find('\\'); cut != std::string::npos; cut = name.find('\\', cut + 1))
      if (!folders.count(name.substr(0, cut))) added.push_back(name.substr(0, cut));
    need += static_cast<long>(added.size());
    if (need > left) break;
    left -= need;
    folders.insert(added.begin(), added.end());
    ++expected;
  }
  ASSERT_GT(expected, 2u);
  ASSERT_LT(expected, files.size());

  RunResult r = RunPatcher(ZQ_PROGRAM, dir.path(), "oo");
  EXPECT_EQ(r.status, 0);
  size_t written = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    bool ok = r.output.find(Msg(15, files[i].name)) != std::string::npos;
    if (ok) {
      // The files written are the first ones of the archive.
      EXPECT_EQ(written, i) << files[i].name;
      ++written;
      EXPECT_EQ(ReadFile(dir / files[i].relative), files[i].content) << files[i].name;
    }
  }
  EXPECT_EQ(written, expected) << r.output;
}

// A small disk without room for the run: nothing changes, and the player
// reads how much room is needed and how much is free.
TEST(FullDisk, TooLittleRoomFromTheStartChangesNothing) {
  TempDir dir;
  // The map takes 9.3 MB, its backup as much again, the file set 1.7 MB.
  SmallDisk disk(dir.path(), "size=19m");
  if (!disk.why.empty()) GTEST_SKIP() << disk.why;
  std::vector<StandIn> files = LoadFileSet(ZQ_STANDIN_LIST, ZQ_STANDIN_FILES);
  std::string target = RandomBytes(kOffset + 4000, 9);
  WriteFile(dir / kTarget, target);
  WriteFile(dir / files[20].relative, "installed " + files[20].name);
  std::map<std::string, std::string> before = ReadTree(dir.path());
  struct statvfs fs;
  ASSERT_EQ(statvfs(dir.path().c_str(), &fs), 0);
  long long free_mb = static_cast<long long>(fs.f_bavail * fs.f_frsize) >> 20;
  // The map's backup and each file in whole blocks of 4 KiB, and the record:
  // 10.5 MB.
  RunResult r = RunPatcher(ZQ_PROGRAM, dir.path(), "oo");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, kOpening + kSeparator + Msg(6, kTargetPath) + Msg(28, "11", std::to_string(free_mb)) + kCancelled);
  EXPECT_TRUE(ReadTree(dir.path()) == before) << "something changed";
}

// A folder of the game that is a link to another disk is counted on that
// disk: short there, the run changes nothing on either disk, and says what
// that disk needs and has; with room there, its files go there.
TEST(FullDisk, AFolderOnAnotherDiskIsCountedThere) {
  std::vector<StandIn> files = LoadFileSet(ZQ_STANDIN_LIST, ZQ_STANDIN_FILES);
  for (const char* size : {"size=256k", "size=2m"}) {
    SCOPED_TRACE(size);
    TempDir game, other;
    // The set's textures take 427 KB.
    SmallDisk disk(other.path(), size);
    if (!disk.why.empty()) GTEST_SKIP() << disk.why;
    std::string target = RandomBytes(kOffset + 4000, 12);
    WriteFile(game / kTarget, target);
    ASSERT_EQ(symlink(other.path().c_str(), (game / "Quorlam/textures").c_str()), 0);
    std::map<std::string, std::string> before = ReadTree(game.path());
    RunResult r = RunPatcher(ZQ_PROGRAM, game.path(), "oo");
    EXPECT_EQ(r.status, 0);
    if (std::string(size) == "size=256k") {
      EXPECT_EQ(r.output, kOpening + kSeparator + Msg(6, kTargetPath) + Msg(28, "1", "0") + kCancelled);
      EXPECT_TRUE(ReadTree(game.path()) == before) << "something changed";
      EXPECT_TRUE(ListTree(other.path()).empty());
      continue;
    }
    EXPECT_NE(r.output.find(Msg(17, "34", "34")), std::string::npos) << r.output;
    for (const StandIn& f : files) {
      if (f.relative.rfind("Quorlam/textures/", 0) == 0) {
        EXPECT_EQ(ReadFile(other / f.relative.substr(17)), f.content) << f.name;
      }
    }
  }
}

// A small disk that another program fills while the patcher waits at its
// second question: the files that still fit are written, each that does
// not says the disk is full, the totals tell the truth and no file is cut.
TEST(FullDisk, FilledMidRunEachFileSaysWhyAndNoFileIsCut) {
  TempDir dir;
  SmallDisk disk(dir.path(), "size=24m");
  if (!disk.why.empty()) GTEST_SKIP() << disk.why;

  std::vector<StandIn> files = LoadFileSet(ZQ_STANDIN_LIST, ZQ_STANDIN_FILES);
  std::string target = RandomBytes(kOffset + 4000, 9);
  WriteFile(dir / kTarget, target);
  std::map<std::string, std::string> before;
  for (size_t i : {0u, 20u, 30u, 33u}) {
    before[files[i].relative] = "installed " + files[i].name;
    WriteFile(dir / files[i].relative, before[files[i].relative]);
  }
  Child child = Spawn(ZQ_PROGRAM, dir.path());
  std::string seen;
  EXPECT_EQ(write(child.keys, "o", 1), 1);
  bool asked = ReadUntil(child, Msg(4), &seen);
  // Room for part of the 1.7 MB file set.
  Filler filler(dir.path(), 700 << 10);
  EXPECT_EQ(write(child.keys, "o", 1), 1);
  RunResult r = Finish(child, seen);
  ASSERT_TRUE(asked) << r.output;
  ASSERT_EQ(filler.error(), "");
  EXPECT_EQ(r.status, 0);

  int written = 0, refused = 0;
  for (const StandIn& f : files) {
    bool ok = r.output.find(Msg(15, f.name)) != std::string::npos;
    bool failed = r.output.find(Msg(29, f.name)) != std::string::npos;
    ASSERT_NE(ok, failed) << f.name << "\n" << r.output;
    written += ok;
    refused += failed;
    std::string now = OrNone(dir / f.relative);
    auto had = before.find(f.relative);
    if (ok) {
      EXPECT_EQ(now, f.content) << f.name;
    } else {
      EXPECT_EQ(now, had == before.end() ? "<none>" : had->second) << f.name;
    }
    if (had != before.end() && now != had->second) {
      EXPECT_EQ(ReadFile(dir / (f.relative + ".bak")), had->second) << f.name;
    }
  }
  EXPECT_GT(written, 0);
  EXPECT_GT(refused, 0) << "the disk never filled: the case did not happen";
  EXPECT_NE(r.output.find(Msg(17, std::to_string(written), "34")), std::string::npos);
  filler.Remove();
  EXPECT_EQ(Leftovers(dir.path()), "");
  EXPECT_EQ(ReadFile(dir / kTarget), Corrected(target));
}

TEST(ReadOnlyFolder, ItsFilesAreReportedAndKept) {
  TempDir dir;
  std::vector<StandIn> files = LoadFileSet(ZQ_STANDIN_LIST, ZQ_STANDIN_FILES);
  WriteFile(dir / kTarget, RandomBytes(kOffset + 200, 5));
  // Folder of entries 6 to 8: one file there already, the others new.
  std::string folder = files[6].relative.substr(0, files[6].relative.rfind('/'));
  WriteFile(dir / files[6].relative, "old rock");
  std::string program = InstallProgram(ZQ_PROGRAM, dir.path());
  GiveToUnprivileged(dir.path());
  chmod((dir / folder).c_str(), 0555);
  RunResult r = RunPatcher(program, dir.path(), "oo", true);
  for (size_t i = 0; i < files.size(); ++i) {
    bool in_folder = i >= 6 && i <= 8;
    EXPECT_NE(r.output.find(Msg(in_folder ? 16 : 15, files[i].name)), std::string::npos) << files[i].name;
  }
  EXPECT_NE(r.output.find(Msg(17, "31", "34")), std::string::npos);
  chmod((dir / folder).c_str(), 0755);
  EXPECT_EQ(ReadFile(dir / files[6].relative), "old rock");
  EXPECT_EQ(ListTree(dir / folder), std::vector<std::string>({"rock01.tga"}));
}

}  // namespace

namespace {

// New files are written unnamed and stay open until they are named; a
// process allowed few open files still writes them all.
TEST(FewOpenFiles, EveryNewFileIsStillWritten) {
  TempDir dir;
  std::vector<StandIn> files = LoadFileSet(ZQ_BULK_LIST, ZQ_BULK_FILES);
  WriteFile(dir / kTarget, RandomBytes(kOffset + 200, 4));
  std::string limited = std::string("ulimit -n 100 && exec ") + ZQ_PROGRAM_BULK;
  RunResult r = RunPatcher("/bin/sh", dir.path(), "oo", false, {"-c", limited});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find(Msg(17, "480", "480")), std::string::npos);
  for (const StandIn& f : files) EXPECT_EQ(ReadFile(dir / f.relative), f.content) << f.name;
  EXPECT_EQ(Leftovers(dir.path()), "");
}

}  // namespace
