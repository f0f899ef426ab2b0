// The patcher's own system calls made to fail, one at a time, with strace:
// whatever fails, each file holds what the player had or its new content
// with the player's content kept, no backup shares storage with its file,
// an older backup is never lost while its file is unchanged, the screen
// claims nothing that did not happen, and a run afterwards finishes the job.
#include <dirent.h>
#include <gtest/gtest.h>
#include <string.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "installation.h"
#include "messages.h"
#include "run_util.h"

namespace {

using namespace zq_e2e;

std::string OrNone(const std::string& path) { return Exists(path) ? ReadFile(path) : "<none>"; }
// What a patch keeps aside of what stood at `backup` (relative to `dir`),
// or "<none>".
std::string KeptAside(const std::string& dir, const std::string& backup) {
  std::string prefix = backup + ".zq-kept-";
  for (const std::string& p : ListTree(dir))
    if (p.rfind(prefix, 0) == 0) return ReadFile(dir + "/" + p);
  return "<none>";
}

bool SameStorage(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return lstat(a.c_str(), &sa) == 0 && lstat(b.c_str(), &sb) == 0 && sa.st_ino == sb.st_ino &&
         sa.st_dev == sb.st_dev;
}

class Injected : public testing::Test {
 protected:
  void SetUp() override {
    strace_ = FindStrace();
    if (strace_.empty()) GTEST_SKIP() << "strace is not installed";
    // A sanitized build's leak check cannot run under a tracer.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    files_ = LoadFileSet(ZQ_STANDIN_LIST, ZQ_STANDIN_FILES);
    target_ = RandomBytes(kOffset + 4000, 5);
  }

  // The game's own files at three of the archive's names, one with an older
  // backup from before.
  void Lay(const TempDir& dir) {
    WriteFile(dir / kTarget, target_);
    for (size_t i : kOriginals) WriteFile(dir / files_[i].relative, "the game's own " + files_[i].name);
    WriteFile(dir / (files_[6].relative + ".bak"), "an older backup");
  }

  std::string Original(size_t i) { return "the game's own " + files_[i].name; }

  // What must hold after any run, stopped or failed: `run` names it.
  void CheckNothingLost(const TempDir& dir, const std::string& output, const std::string& run) {
    std::string map = ReadFile(dir / kTarget);
    EXPECT_TRUE(map == target_ || map == Corrected(target_)) << run << ": the map is cut";
    if (map != target_) {
      EXPECT_EQ(ReadFile(dir / (std::string(kTarget) + ".bak")), target_) << run;
    }
    for (size_t i = 0; i < files_.size(); ++i) {
      const StandIn& f = files_[i];
      bool original = i == kOriginals[0] || i == kOriginals[1] || i == kOriginals[2];
      std::string now = OrNone(dir / f.relative);
      std::string bak = OrNone(dir / (f.relative + ".bak"));
      std::string kept = OrNone(dir / (f.relative + ".bak.ready.zq-part"));
      std::string swapped = OrNone(dir / (f.relative + ".zq-swap"));
      std::string before = original ? Original(i) : "<none>";
      EXPECT_TRUE(now == before || now == f.content) << run << ": " << f.relative << " is cut";
      if (original && now != before) {
        EXPECT_TRUE(bak == before || kept == before || swapped == before) << run << ": " << f.relative << " lost";
      }
      if (now == before && i == 6) {
        // Or kept aside, under a name of the patch's, on its way.
        EXPECT_TRUE(bak == "an older backup" || bak == before ||
                    (bak == "<none>" && KeptAside(dir.path(), f.relative + ".bak") == "an older backup"))
            << run << ": older backup lost";
      }
      EXPECT_FALSE(SameStorage(dir / f.relative, dir / (f.relative + ".bak"))) << run << " " << f.relative;
      // Told written only when it is.
      if (output.find(Msg(15, f.name)) != std::string::npos) {
        EXPECT_EQ(now, f.content) << run << ": " << f.relative;
      }
    }
  }

  static constexpr size_t kOriginals[3] = {0, 6, 33};
  std::string strace_;
  std::vector<StandIn> files_;
  std::string target_;
};

constexpr size_t Injected::kOriginals[3];

TEST_F(Injected, EveryFailureLeavesEveryFileWholeAndTheNextRunFinishes) {
  // The map's backup is the run's first rename and its flush the first
  // syncfs; the batch's flush is the second. Of the files the game had, the
  // first swaps names with its new content by the first renameat2, and its
  // old content, swapped out, becomes its backup by the second rename.
  struct Case {
    const char* what;
    const char* inject;  // strace's injections, ';' between two
    const char* says;  // a line the screen must show
  };
  const Case cases[] = {
      {"the map's backup cannot take its name", "rename:error=EIO:when=1", "Sauvegarde impossible"},
      {"a new content cannot take its name", "renameat2:error=EIO:when=1", "Ecriture impossible"},
      {"the backup cannot take its name", "rename:error=EIO:when=2", "Ecriture impossible"},
      // The file is new then, its old content waiting beside it, where the
      // next run makes it the backup.
      {"nor can the file be put back", "rename:error=EIO:when=2;renameat2:error=EIO:when=2", "34 sur 34"},
      {"killed between a file's two moves", "rename:signal=SIGKILL:when=2", ""},
      // The second of the game's files lies in a folder with no folder in
      // it, listed only when its file is reached.
      {"killed between the moves of a file in a folder of its own", "rename:signal=SIGKILL:when=3", ""},
      {"the map's backup cannot be confirmed", "syncfs:error=EIO:when=1", "Sauvegarde impossible"},
      {"killed as a new file is named", "linkat:signal=SIGKILL:when=5", ""},
      {"the flush before any file changes fails", "syncfs:error=EIO:when=2", "0 sur 34"},
      {"the flush before the totals fails", "syncfs:error=EIO:when=3", "0 sur 34"},
      // Not even the record of what the patch does: nothing is done.
      {"a disk that takes nothing", "pwrite64:retval=0", "Sauvegarde impossible"},
      // The map's block written but not confirmed: the bytes it held there
      // are written back, or, when that is not confirmed either, the whole
      // map is put back from its backup; should that fail too, it is left
      // as the last write made it. Each time the map is told not written.
      // (The patch's record and its folder take the first two fsyncs, the
      // map's backup the third.)
      {"the map's write unconfirmed", "fsync:error=EIO:when=4", "Ecriture impossible"},
      {"the map's write unconfirmed, nor its undoing", "fsync:error=EIO:when=4..5", "Ecriture impossible"},
      {"the map's write unconfirmed, nor undone", "fsync:error=EIO:when=4..5;rename:error=EIO:when=2",
       "Ecriture impossible"},
      // The first thirteen writes at an offset are the record's, the map's
      // backup and its correction, before the extraction.
      {"writes that take nothing", "pwrite64:retval=0:when=14..40", "Ecriture impossible"},
      // A disk that says it swaps names and cannot: each file's old content
      // is kept as a second link instead, on disk before the file changes.
      // (Its no-replace renames, refused too, are done another way.)
      {"no names swapped after all", "renameat2:error=EINVAL", "34 sur 34"},
      // The player's older backup is moved aside, kept, by the run's only
      // no-replace rename (the second renameat2), just before its file
      // swaps names with its new content (the third): failing, or killed
      // right after it.
      {"an older backup cannot be kept aside", "renameat2:error=EIO:when=2", "Ecriture impossible"},
      {"killed once an older backup is kept aside", "renameat2:signal=SIGKILL:when=3", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Lay(dir);
    std::vector<std::string> args = {"-f", "-o", "/dev/null"};
    std::string injections = c.inject;
    for (size_t start = 0, end; start < injections.size(); start = end + 1) {
      end = injections.find(';', start);
      if (end == std::string::npos) end = injections.size();
      args.push_back("-e");
      args.push_back("inject=" + injections.substr(start, end - start));
    }
    args.push_back(ZQ_PROGRAM);
    RunResult r = RunPatcher(strace_, dir.path(), "oo", false, args);
    CheckNothingLost(dir, r.output, c.what);
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << "\n" << r.output;

    RunResult again = RunPatcher(ZQ_PROGRAM, dir.path(), "oo");
    EXPECT_NE(again.output.find(Msg(17, "34", "34")), std::string::npos) << c.what << "\n" << again.output;
    CheckNothingLost(dir, again.output, std::string(c.what) + ", then again");
    for (size_t i : kOriginals)
      EXPECT_EQ(ReadFile(dir / (files_[i].relative + ".bak")), Original(i)) << c.what << " " << i;
    for (const std::string& p : ListTree(dir.path()))
      EXPECT_TRUE(p.find(".zq-part") == std::string::npos && p.find(".zq-swap") == std::string::npos)
          << c.what << ": " << p;
  }
}

// Taking the patch back with its calls made to fail: each file is what the
// patch wrote (its original in its backup) or what the player had, never
// missing nor cut; the screen says what was not done; a run afterwards
// finishes.
TEST_F(Injected, TakingBackAfterAnyFailureLosesNothing) {
  struct Case {
    const char* what;
    const char* inject;
    const char* says;
    bool first_file_only = false;  // the injection touches the first file's calls alone
  };
  // The first name the patch writes is one of the game's own files.
  const Case cases[] = {
      {"a backup cannot be put back", "rename:error=EIO:when=1", "Retrait impossible"},
      {"a file the patch added cannot be removed", "unlink:error=EIO:when=1", "Retrait impossible"},
      {"killed as a backup is put back", "rename:signal=SIGKILL:when=2", ""},
      // Not told changed since: what it holds cannot be told.
      {"a file cannot be read", "pread64:error=EIO", "Retrait impossible", true},
      {"the flush before the totals fails", "syncfs:error=EIO:when=1", "0 sur 35"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Lay(dir);
    ASSERT_NE(RunPatcher(ZQ_PROGRAM, dir.path(), "oo").output.find(Msg(17, "34", "34")), std::string::npos);
    std::vector<std::string> args = {"-f", "-o", "/dev/null", "-e", std::string("inject=") + c.inject};
    // Not the run time's own reads as it loads (a sanitized build's).
    if (c.first_file_only) args.insert(args.end(), {"-P", files_[0].relative});
    args.push_back(ZQ_TAKEBACK);
    RunResult r = RunPatcher(strace_, dir.path(), "o", false, args);
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << "\n" << r.output;
    for (size_t i = 0; i < files_.size(); ++i) {
      const StandIn& f = files_[i];
      bool original = i == kOriginals[0] || i == kOriginals[1] || i == kOriginals[2];
      std::string now = OrNone(dir / f.relative);
      std::string bak = OrNone(dir / (f.relative + ".bak"));
      std::string before = original ? Original(i) : "<none>";
      // The older backup of the player's, kept aside by the patch, comes
      // back once its file is as before.
      std::string older = i == 6 ? "an older backup" : "<none>";
      EXPECT_TRUE((now == f.content && bak == (original ? before : "<none>")) ||
                  (now == before && (bak == "<none>" || bak == older)))
          << c.what << ": " << f.relative;
    }
    std::string map = ReadFile(dir / kTarget);
    EXPECT_TRUE(map == target_ || (map == Corrected(target_) && ReadFile(dir / (std::string(kTarget) + ".bak")) == target_))
        << c.what;

    RunResult again = RunPatcher(ZQ_TAKEBACK, dir.path(), "o");
    EXPECT_NE(again.output.find(Msg(39, "35", "35")), std::string::npos) << c.what << "\n" << again.output;
    EXPECT_TRUE(ReadFile(dir / kTarget) == target_) << c.what;
    for (size_t i = 0; i < files_.size(); ++i) {
      bool original = i == kOriginals[0] || i == kOriginals[1] || i == kOriginals[2];
      EXPECT_EQ(OrNone(dir / files_[i].relative), original ? Original(i) : "<none>") << c.what << " " << i;
    }
    EXPECT_EQ(ReadFile(dir / (files_[6].relative + ".bak")), "an older backup") << c.what;
    for (const std::string& p : ListTree(dir.path())) {
      EXPECT_EQ(p.find(".zq-"), std::string::npos) << c.what << ": " << p;
      if (p != files_[6].relative + ".bak") {
        EXPECT_FALSE(p.size() > 4 && p.compare(p.size() - 4, 4, ".bak") == 0) << c.what << ": " << p;
      }
    }
  }
}

// The files of an installation, without its folders.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& [path, content] : ReadTree(dir))
    if (path.back() != '/') files[path] = content;
  return files;
}

// What differs between two trees, for a failure's message.
std::string Differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::string found;
  for (const auto& [path, content] : a)
    if (!b.count(path) || b.at(path) != content) found += "- " + path + "\n";
  for (const auto& [path, content] : b)
    if (!a.count(path) || a.at(path) != content) found += "+ " + path + "\n";
  return found;
}

std::string Leftovers(const std::string& dir) {
  std::string found;
  for (const std::string& p : ListTree(dir))
    if (p.find(".zq-part") != std::string::npos || p.find(".zq-swap") != std::string::npos) found += p + "\n";
  return found;
}

// A system that names no unnamed file by its descriptor alone (Linux before
// 6.10 without a privilege, which says ENOENT): each is named through its
// entry in /proc instead. On a fresh installation every link the run makes
// names one of them, the first try of each refused.
TEST_F(Injected, NewFilesAreNamedWhereTheirDescriptorCannotNameThem) {
  TempDir dir;
  WriteFile(dir / kTarget, target_);
  RunResult r = RunPatcher(strace_, dir.path(), "oo", false,
                           {"-f", "-o", "/dev/null", "-e", "inject=linkat:error=ENOENT:when=1+2", ZQ_PROGRAM});
  EXPECT_NE(r.output.find(Msg(17, "34", "34")), std::string::npos) << r.output;
  for (const StandIn& f : files_) EXPECT_EQ(OrNone(dir / f.relative), f.content) << f.relative;
  EXPECT_EQ(Leftovers(dir.path()), "");
}

// The game's files spelt otherwise than the archive spells them, as an
// installation copied from Windows may be: the patcher killed between the
// two moves of one of them keeps its original beside the backup name the
// archive spells; the take-back puts it back at the game's spelling, and a
// patch run afterwards makes it the backup.
TEST_F(Injected, KilledBetweenAFilesMovesWithTheGamesNamesSpeltOtherwise) {
  auto spelt = [&](size_t i) {
    std::string path = files_[i].relative;
    for (size_t at = path.rfind('/') + 1; at < path.size(); ++at)
      path[at] = static_cast<char>(toupper(static_cast<unsigned char>(path[at])));
    return path;
  };
  // The first of the game's files, then the second, in a folder of its own.
  for (const char* when : {"2", "3"}) {
    TempDir dir;
    WriteFile(dir / kTarget, target_);
    std::map<std::string, std::string> before = {{kTarget, target_}};
    for (size_t i : kOriginals) {
      WriteFile(dir / spelt(i), Original(i));
      before[spelt(i)] = Original(i);
    }
    RunPatcher(strace_, dir.path(), "oo", false,
               {"-f", "-o", "/dev/null", "-e", std::string("inject=rename:signal=SIGKILL:when=") + when, ZQ_PROGRAM});
    ASSERT_NE(Leftovers(dir.path()), "") << when;

    RunResult back = RunPatcher(ZQ_TAKEBACK, dir.path(), "o");
    EXPECT_NE(back.output.find(Msg(39, "35", "35")), std::string::npos) << when << "\n" << back.output;
    EXPECT_TRUE(Files(dir.path()) == before) << when << "\n" << Leftovers(dir.path());

    RunPatcher(strace_, dir.path(), "oo", false,
               {"-f", "-o", "/dev/null", "-e", std::string("inject=rename:signal=SIGKILL:when=") + when, ZQ_PROGRAM});
    RunResult again = RunPatcher(ZQ_PROGRAM, dir.path(), "oo");
    EXPECT_NE(again.output.find(Msg(17, "34", "34")), std::string::npos) << when << "\n" << again.output;
    for (size_t i : kOriginals) {
      EXPECT_EQ(ReadFile(dir / spelt(i)), files_[i].content) << when << " " << i;
      EXPECT_EQ(OrNone(dir / (files_[i].relative + ".bak")), Original(i)) << when << " " << i;
    }
    EXPECT_EQ(Leftovers(dir.path()), "") << when;
  }
}

// The take-back killed as it removes, one after the other, the two parts a
// run stopped before replacing a file left (its new content, and a copy of
// its old content cut short): whenever it stops, the copy never outlives
// the part that says it is unfinished, so no later run takes it for the
// file's old content.
TEST_F(Injected, KilledAsItSettlesAStoppedRunsPartsTheTakeBackLosesNothing) {
  for (int when = 1; when <= 3; ++when) {
    TempDir dir;
    Lay(dir);
    ASSERT_NE(RunPatcher(ZQ_PROGRAM, dir.path(), "oo").output.find(Msg(17, "34", "34")), std::string::npos);
    const std::string file = dir / files_[0].relative;
    WriteFile(file + ".zq-part", files_[0].content.substr(0, 3));
    WriteFile(file + ".bak.zq-part", Original(0).substr(0, 5));
    RunPatcher(strace_, dir.path(), "o", false,
               {"-f", "-o", "/dev/null", "-e", "inject=unlink:signal=SIGKILL:when=" + std::to_string(when), ZQ_TAKEBACK});
    RunResult back = RunPatcher(ZQ_TAKEBACK, dir.path(), "o");
    EXPECT_NE(back.output.find(Msg(39, "35", "35")), std::string::npos) << when << "\n" << back.output;
    for (size_t i = 0; i < files_.size(); ++i) {
      bool original = i == kOriginals[0] || i == kOriginals[1] || i == kOriginals[2];
      EXPECT_EQ(OrNone(dir / files_[i].relative), original ? Original(i) : "<none>") << when << " " << i;
    }
    EXPECT_EQ(Leftovers(dir.path()), "") << when;
  }
}

// A name as long as a disk takes has the names beside it cut to fit, which
// no folder's listing can read back to their file: killed between the
// moves of such a file, a run keeps its old content under a cut name, and
// the next run, whatever it meets first in that folder, makes it the
// backup.
TEST_F(Injected, KilledBetweenTheMovesOfAFileWithALongNameTheNextRunKeepsItsOriginal) {
  const std::string long250 = "odd/" + std::string(246, 'a') + ".txt";
  for (int when = 1; when <= 8; ++when) {
    TempDir dir;
    WriteFile(dir / kTarget, target_);
    MakeDirectories(dir / "odd");
    WriteFile(dir / "odd/target.txt", "OLD target");
    WriteFile(dir / long250, "old 250");
    RunPatcher(strace_, dir.path(), "oo", false,
               {"-f", "-o", "/dev/null", "-e", "inject=rename:signal=SIGKILL:when=" + std::to_string(when),
                ZQ_PROGRAM_ODD});
    RunResult again = RunPatcher("/usr/bin/timeout", dir.path(), "oo", false, {"-k", "5", "30", ZQ_PROGRAM_ODD});
    EXPECT_EQ(again.status, 0) << when;
    EXPECT_EQ(ReadFile(dir / long250), "250") << when;
    EXPECT_EQ(OrNone(dir / (long250 + ".bak")), "old 250") << when;
    EXPECT_EQ(ReadFile(dir / "odd/target.txt"), "new target") << when;
    EXPECT_EQ(OrNone(dir / "odd/target.txt.bak"), "OLD target") << when;
    EXPECT_EQ(Leftovers(dir.path()), "") << when;
  }
}

// Killed while it copies a file's old content (the map's backup), a run
// leaves the copy cut short; a power cut may even keep the copy's name and
// lose the new content's beside it. Killed while it writes a file's new
// content beside it to swap names with it, a run leaves that cut short.
// Either host reads such a file as unfinished, never as the old content to
// make the backup of.
TEST_F(Injected, ACopyCutShortIsNeverTakenForABackup) {
  struct Case {
    const char* what;
    std::vector<std::string> inject;
    const char* lost;  // a part that a power cut loses, "" for none
  } cases[] = {
      // The map's backup is the run's first copy, written right after the
      // record's first write; the first file's new content is the run's
      // fourteenth write at an offset. (Where a disk neither swaps names
      // nor keeps second links, a file's old content is copied too: the
      // unit tests cut that copy short.)
      {"the map's backup", {"pwrite64:signal=SIGKILL:when=2"}, ""},
      {"a file's new content to swap names with it", {"pwrite64:signal=SIGKILL:when=14"}, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Lay(dir);
    WriteFile(dir / (std::string(kTarget) + ".bak"), "an older backup of the map");
    std::map<std::string, std::string> before = ReadTree(dir.path());
    std::vector<std::string> args = {"-f", "-o", "/dev/null"};
    for (const std::string& i : c.inject) args.insert(args.end(), {"-e", "inject=" + i});
    args.push_back(ZQ_PROGRAM);
    RunPatcher(strace_, dir.path(), "oo", false, args);
    ASSERT_NE(Leftovers(dir.path()), "") << c.what;
    if (*c.lost != '\0') {
      ASSERT_EQ(unlink((dir / (files_[0].relative + c.lost)).c_str()), 0) << c.what;
    }

    // The older backups, kept aside by the patch, come back with the rest.
    RunPatcher(ZQ_TAKEBACK, dir.path(), "o");
    EXPECT_TRUE(ReadTree(dir.path()) == before) << c.what << "\n" << Differences(before, ReadTree(dir.path()));
  }
}

// The take-back where the disk fails to say what stands at a name (EIO,
// EACCES) or what a file holds, one call at a time: a name that cannot be
// told is left as it is and said not taken back, never counted, and a run
// afterwards takes everything back. Leftovers of both hosts' stopped runs
// wait beside four of the files.
TEST_F(Injected, TakingBackWhenTheDiskCannotTellWhatIsThere) {
  TempDir patched;
  Lay(patched);
  ASSERT_NE(RunPatcher(ZQ_PROGRAM, patched.path(), "oo").output.find(Msg(17, "34", "34")), std::string::npos);
  const std::string first = patched / files_[0].relative, last = patched / files_[33].relative;
  ASSERT_EQ(rename((first + ".bak").c_str(), (first + ".bak.zq-part").c_str()), 0);
  ASSERT_EQ(rename((last + ".bak").c_str(), (last + ".bak.ready.zq-part").c_str()), 0);
  // A run stopped before it replaced a file, its copy cut short; and one
  // stopped before it replaced one the patch added, its kept copy a second
  // link of the file.
  const std::string middle = patched / files_[6].relative, added = patched / files_[1].relative;
  WriteFile(middle + ".zq-part", "ne");
  WriteFile(middle + ".bak.zq-part", "cut");
  ASSERT_EQ(link(added.c_str(), (added + ".bak.ready.zq-part").c_str()), 0);
  // And one stopped before it replaced a file the game had, its kept copy
  // a copy of the file as it still is.
  const std::string same = patched / files_[3].relative;
  WriteFile(same + ".bak.ready.zq-part", ReadFile(same));
  std::map<std::string, std::string> before = {{kTarget, target_}};
  for (size_t i : kOriginals) before[files_[i].relative] = Original(i);
  // The player's older backup, kept aside by the patch, comes back.
  before[files_[6].relative + ".bak"] = "an older backup";
  // And the folders that held them: none of the patch's.
  TempDir laid;
  Lay(laid);
  for (const auto& [path, content] : ReadTree(laid.path()))
    if (path.back() == '/') before[path] = content;

  // Runs the take-back on a copy of the patched installation (links: it
  // changes names, never contents) with the injections `inject`, and checks
  // what it says and leaves.
  auto run = [&](const std::string& what, const std::vector<std::string>& inject, const std::string& refused = "") {
    TempDir dir;
    RunPatcher("/bin/cp", "/", "", false, {"-al", patched.path() + "/.", dir.path()});
    std::vector<std::string> args = {"-f", "-o", "/dev/null"};
    args.insert(args.end(), inject.begin(), inject.end());
    args.push_back(ZQ_TAKEBACK);
    RunResult r = RunPatcher(strace_, dir.path(), "o", false, args);
    // A look at the record itself that fails (by its descriptor, where the
    // C library asks so): nothing is taken back, and that is told.
    if (r.output.find(".zq-record") != std::string::npos) {
      EXPECT_TRUE(ReadTree(dir.path()) == ReadTree(patched.path())) << what;
      return;
    }
    int done = 0;
    for (size_t i = 0; i <= files_.size(); ++i) {
      bool map = i == files_.size();
      std::string name = map ? kTargetPath : files_[i].name, path = map ? kTarget : files_[i].relative;
      int said = 0;
      for (int line : {34, 35, 36, 37, 38, 43, 44, 45, 46})
        if (r.output.find(Msg(line, name)) != std::string::npos) said = line;
      ASSERT_NE(said, 0) << what << ": nothing said of " << name << "\n" << r.output;
      if (name == refused) {
        // Could not be taken back, or not open to this account.
        EXPECT_TRUE(said == 38 || said == 44) << what << ": " << said;
      }
      done += map && said <= 36;
      // The map is compared once, with the rest, at the end: it is megabytes.
      if (map) {
        if (said <= 36) {
          EXPECT_FALSE(Exists(dir / (path + ".bak"))) << what;
        }
        continue;
      }
      std::string now = OrNone(dir / path), was = before.count(path) ? before[path] : "<none>";
      if (said <= 36) {
        ++done;
        std::string older = before.count(path + ".bak") ? before[path + ".bak"] : "<none>";
        EXPECT_TRUE(now == was && OrNone(dir / (path + ".bak")) == older) << what << ": " << name;
      } else if (now == was) {
        // Back from its backup, but what stood at the backup's name before
        // the patch (kept aside) not yet: told not taken back.
        EXPECT_TRUE(said == 38 || said == 43 || said == 44) << what << ": " << name << " " << said;
        EXPECT_TRUE(before.count(path + ".bak")) << what << ": " << name;
      } else {
        EXPECT_EQ(now, files_[i].content) << what << ": " << name << " changed";
      }
    }
    EXPECT_NE(r.output.find(Msg(39, std::to_string(done), "35")), std::string::npos) << what << "\n" << r.output;
    // A run that left nothing to do took its record with it.
    RunResult again = RunPatcher(ZQ_TAKEBACK, dir.path(), "o");
    EXPECT_TRUE(again.output.find(Msg(39, "35", "35")) != std::string::npos ||
                (done == 35 && again.output.find(Msg(41)) != std::string::npos))
        << what << "\n" << again.output;
    EXPECT_TRUE(ReadTree(dir.path()) == before) << what << "\n" << Differences(before, ReadTree(dir.path()));
  };

  // Every look at a name the take-back makes, counted on a run of its own.
  TempDir counted;
  RunPatcher("/bin/cp", "/", "", false, {"-al", patched.path() + "/.", counted.path()});
  const std::string log = counted.path() + ".log";
  RunPatcher(strace_, counted.path(), "o", false,
             {"-f", "-o", log, "-e", "trace=lstat,stat,newfstatat,statx,write", ZQ_TAKEBACK});
  std::string calls = ReadFile(log);
  unlink(log.c_str());
  int looks = 0;
  // The program's own looks come after its banner: before it, a sanitized
  // build's run time looks at the libraries it loads.
  bool shown = false;
  for (size_t at = 0, end; at < calls.size(); at = end + 1) {
    end = calls.find('\n', at);
    if (end == std::string::npos) end = calls.size();
    std::string line = calls.substr(at, end - at);
    // With more than one process traced, each line begins with its pid.
    size_t name = line.find_first_not_of("0123456789");
    name = name != 0 && name != std::string::npos && line[name] == ' ' ? line.find_first_not_of(' ', name) : 0;
    size_t open = line.find('(');
    if (open == std::string::npos || name > open) continue;
    std::string call = line.substr(name, open - name);
    if (call == "write") {
      shown = shown || line.compare(open, 3, "(1,") == 0;
      continue;
    }
    if (call != "lstat" && call != "stat" && call != "newfstatat" && call != "statx") continue;
    ++looks;
    // The record's own look is tried on its own below.
    if (!shown || line.find("\"/") != std::string::npos || line.find(".zq-record") != std::string::npos) continue;
    for (const char* error : {"EIO", "EACCES"}) {
      run("look " + std::to_string(looks) + " " + error + ": " + line,
          {"-e", "inject=lstat,stat,newfstatat,statx:error=" + std::string(error) + ":when=" + std::to_string(looks)});
    }
  }
  EXPECT_GT(looks, 30);

  // The record cannot be read: nothing is taken back, and that is told (a
  // record the disk cannot read is as good as damaged).
  for (const char* error : {"EIO", "EACCES"}) {
    TempDir dir;
    RunPatcher("/bin/cp", "/", "", false, {"-al", patched.path() + "/.", dir.path()});
    std::string record;
    for (const std::string& p : ListTree(dir.path()))
      if (p == kRecordShown) record = RecordFileIn(dir.path());
    ASSERT_NE(record, "");
    auto tree = ReadTree(dir.path());
    RunResult r = RunPatcher(strace_, dir.path(), "o", false,
                             {"-f", "-o", "/dev/null", "-P", record, "-e",
                              "inject=lstat,stat,newfstatat,statx:error=" + std::string(error), ZQ_TAKEBACK});
    EXPECT_EQ(r.output, kTakeBackOpening + Msg(std::string(error) == "EIO" ? 26 : 44, record) + kSeparator + Msg(5));
    EXPECT_TRUE(ReadTree(dir.path()) == tree) << error;
  }

  // What a file the patch added holds, and a backup, where the disk fails.
  const std::string unread = files_[2].relative, backup = files_[6].relative + ".bak";
  run("an added file cannot be opened", {"-P", unread, "-e", "inject=openat:error=EIO"}, files_[2].name);
  run("an added file is not open to this user", {"-P", unread, "-e", "inject=openat:error=EACCES"}, files_[2].name);
  run("an added file cannot be read", {"-P", unread, "-e", "inject=pread64,read:error=EIO"}, files_[2].name);
  run("a backup cannot be looked at", {"-P", backup, "-e", "inject=lstat,stat,newfstatat,statx:error=ENOMEM"},
      files_[6].name);
  run("the map cannot be read", {"-P", kTarget, "-e", "inject=pread64,read:error=EIO"}, kTargetPath);
  // Whether that copy holds what its file holds cannot be told: it is never
  // taken for the file's old content, so the older backup stays.
  run("a kept copy cannot be read", {"-P", files_[3].relative + ".bak.ready.zq-part", "-e",
                                      "inject=pread64,read:error=EIO"},
      files_[3].name);
#ifndef ZQ_SANITIZED
  // These count the calls of the static program, whose C library asks for
  // lstat and stat by their own system calls.
  // Leftovers that could not be removed as their folder was first listed
  // (one try for each of them met) meet the disk failing again as their file
  // is taken back: whether the file's part stands beside a copy, or whether
  // a kept copy holds what its file holds, cannot be told.
  const std::string part = files_[6].relative + ".zq-part", copy = files_[6].relative + ".bak.zq-part";
  run("whether a file's part stands",
      {"-P", part, "-P", copy, "-e", "inject=unlink:error=EIO:when=1..2", "-e", "inject=lstat:error=EIO:when=6"},
      files_[6].name);
  const std::string kept = files_[1].relative + ".bak.ready.zq-part";
  run("what a file holds beside its kept copy",
      {"-P", files_[1].relative, "-P", kept, "-e", "inject=unlink:error=EIO:when=1", "-e",
       "inject=stat:error=EIO:when=2"},
      files_[1].name);
#endif
}

// A map that shares its content with a file outside the game, whose
// corrected copy cannot take the map's name: the map and that file keep
// what they held, the run tells the map unwritten as for any failed write,
// and no copy is left beside it.
TEST_F(Injected, AMapSharingItsContentStaysWholeWhenItsCopyCannotTakeItsName) {
  for (bool symbolic : {false, true}) {
    TempDir dir, outside;
    const std::string shared = outside / "sp_dax_3.bsp";
    ASSERT_TRUE(ShareMap(dir, shared, target_, symbolic));
    // The map's backup takes its name by the run's first rename, its
    // corrected copy by the second.
    RunResult r = RunPatcher(strace_, dir.path(), "oo", false,
                             {"-f", "-o", "/dev/null", "-e", "inject=rename:error=EIO:when=2", ZQ_PROGRAM});
    EXPECT_EQ(r.output, kOpening + kSeparator + Msg(6, kTargetPath) + Msg(16, kTargetPath) + kCancelled)
        << symbolic;
    struct stat st;
    EXPECT_TRUE(lstat((dir / kTarget).c_str(), &st) == 0 && (symbolic ? S_ISLNK(st.st_mode) : st.st_nlink == 2))
        << symbolic;
    EXPECT_TRUE(ReadFile(dir / kTarget) == target_) << symbolic;
    EXPECT_TRUE(ReadFile(shared) == target_) << symbolic;
    EXPECT_EQ(Leftovers(dir.path()), "") << symbolic;
  }
}



// The first call among `calls` (strace's names, ',' between two) that
// `program` makes on the name `path` (as it stands on disk, relative) when
// run with `keys` in a copy of `dir`: "NAME:when=N", N counting that call's
// name alone from 1; "" when it makes none.
std::string FirstCallOn(const std::string& strace, const std::string& program, const std::string& dir,
                        const std::string& keys, const std::string& calls, const std::string& path) {
  TempDir copy;
  RunPatcher("/bin/cp", "/", "", false, {"-a", dir + "/.", copy.path()});
  const std::string log = copy.path() + ".log";
  RunPatcher(strace, copy.path(), keys, false, {"-f", "-o", log, "-e", "trace=" + calls, program});
  std::string traced = ReadFile(log);
  unlink(log.c_str());
  std::map<std::string, int> seen;
  for (size_t at = 0, end; at < traced.size(); at = end + 1) {
    end = traced.find('\n', at);
    if (end == std::string::npos) end = traced.size();
    std::string line = traced.substr(at, end - at);
    size_t open = line.find('(');
    if (open == std::string::npos) continue;
    // With more than one process traced, each line begins with its pid.
    size_t name = line.find_first_not_of("0123456789 ");
    if (name == std::string::npos || name > open) continue;
    std::string call = line.substr(name, open - name);
    int n = ++seen[call];
    if (line.find("\"" + path + "\"") != std::string::npos) return call + ":when=" + std::to_string(n);
  }
  return "";
}

// A name whose state cannot be read (the disk fails, the account may not)
// is left as it is and told with a reason, by either program; nothing is
// counted that is not done, and a run afterwards finishes.
TEST_F(Injected, ANameThatCannotBeReadIsLeftAndTold) {
  const StandIn& f = files_[kOriginals[0]];
  struct Case {
    const char* what;
    const char* call;
    const char* error;
    int says;  // the take-back's line for the file
  } cases[] = {
      {"its look fails", "lstat,stat,newfstatat,statx", "EIO", 38},
      {"its look is refused", "lstat,stat,newfstatat,statx", "EACCES", 44},
      {"it cannot be opened", "openat", "EIO", 38},
      {"it may not be opened", "openat", "EACCES", 44},
      {"it cannot be read", "pread64", "EIO", 38},
  };
  // The injection that fails the program's first such call on the file.
  auto inject = [&](const Case& c, const std::string& program, const std::string& dir, const std::string& keys) {
    std::vector<std::string> args = {"-f", "-o", "/dev/null", "-e"};
    if (std::string(c.call) == "pread64") {
      // Reads name no file: the file's descriptor tells.
      args.insert(args.end(), {std::string("inject=pread64:error=") + c.error, "-P", f.relative});
    } else {
      std::string first = FirstCallOn(strace_, program, dir, keys, c.call, f.relative);
      EXPECT_NE(first, "") << c.what;
      size_t when = first.find(':');
      args.push_back("inject=" + first.substr(0, when) + ":error=" + c.error + first.substr(when));
    }
    args.push_back(program);
    return RunPatcher(strace_, dir, keys, false, args);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Lay(dir);
    // The patcher leaves it and goes on with the rest.
    RunResult r = inject(c, ZQ_PROGRAM, dir.path(), "oo");
    EXPECT_NE(r.output.find(Msg(16, f.name)), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(Msg(17, "33", "34")), std::string::npos) << r.output;
    EXPECT_EQ(ReadFile(dir / f.relative), Original(kOriginals[0]));
    EXPECT_FALSE(Exists(dir / (f.relative + ".bak")));
    ASSERT_NE(RunPatcher(ZQ_PROGRAM, dir.path(), "oo").output.find(Msg(17, "34", "34")), std::string::npos);

    // The take-back leaves it patched, its backup beside it, and the record.
    r = inject(c, ZQ_TAKEBACK, dir.path(), "o");
    EXPECT_NE(r.output.find(Msg(c.says, f.name)), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(Msg(39, "34", "35")), std::string::npos) << r.output;
    EXPECT_EQ(ReadFile(dir / f.relative), f.content);
    EXPECT_EQ(ReadFile(dir / (f.relative + ".bak")), Original(kOriginals[0]));
    EXPECT_NE(RecordFileIn(dir.path()), "");
    r = RunPatcher(ZQ_TAKEBACK, dir.path(), "o");
    EXPECT_NE(r.output.find(Msg(34, f.name)), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(Msg(39, "35", "35")), std::string::npos) << r.output;
    EXPECT_EQ(RecordFileIn(dir.path()), "");
  }
}

// A patch run killed at any step, its record's writes and the folders it
// makes included: the record covers at least what was done, so a take-back
// then leaves the player's files and folders as they began (a second one
// finishing what the first could not).
TEST_F(Injected, AKillAtAnyStepOfThePatchIsTakenBackWhole) {
  // The first two folders a file needs are the game's own (met in another
  // spelling), the third is the first the run makes: a kill at the fourth
  // mkdir comes right after it.
  const struct {
    const char* call;
    int last;
  } steps[] = {{"fsync", 5},  {"syncfs", 5}, {"rename", 5}, {"renameat2", 5},
               {"pwrite64", 5}, {"linkat", 5}, {"mkdir", 6}};
  for (const auto& [call, last] : steps) {
    for (int n = 1; n <= last; ++n) {
      std::string what = std::string(call) + " #" + std::to_string(n);
      SCOPED_TRACE(what);
      TempDir dir;
      Lay(dir);
      const std::vector<std::string> laid = ListTree(dir.path());
      RunPatcher(strace_, dir.path(), "oo", false,
                 {"-f", "-o", "/dev/null", "-e",
                  "inject=" + std::string(call) + ":signal=SIGKILL:when=" + std::to_string(n), ZQ_PROGRAM});
      CheckNothingLost(dir, "", what);
      RunPatcher(ZQ_TAKEBACK, dir.path(), "o");
      if (!RecordFileIn(dir.path()).empty()) RunPatcher(ZQ_TAKEBACK, dir.path(), "o");
      EXPECT_EQ(ReadFile(dir / kTarget), target_);
      for (size_t i = 0; i < files_.size(); ++i) {
        bool original = i == kOriginals[0] || i == kOriginals[1] || i == kOriginals[2];
        EXPECT_EQ(OrNone(dir / files_[i].relative), original ? Original(i) : "<none>") << files_[i].relative;
      }
      // Nothing of the patch's stays: no part, no record, no backup but the
      // player's own, back at its name.
      EXPECT_EQ(OrNone(dir / (files_[6].relative + ".bak")), "an older backup");
      for (const std::string& p : ListTree(dir.path())) {
        EXPECT_EQ(p.find(".zq-"), std::string::npos) << p;
        EXPECT_NE(p, kRecordShown);
        if (p != files_[6].relative + ".bak") {
          EXPECT_FALSE(p.size() > 4 && p.compare(p.size() - 4, 4, ".bak") == 0) << p;
        }
        // No folder but the game's own.
        if (p.back() == '/') {
          EXPECT_NE(std::find(laid.begin(), laid.end(), p), laid.end()) << p;
        }
      }
    }
  }
}

// Something of the player's at a name of ours (a pipe, links to a file
// outside the game): no program opens it, moves it or goes through it, and
// its file is left as it is and told so; the rest is done.
TEST_F(Injected, OddThingsAtOurNamesBesideAFileLeaveItAndLoseNothing) {
  for (const char* program : {ZQ_TAKEBACK, ZQ_PROGRAM}) {
    TempDir dir;
    Lay(dir);
    RunPatcher(ZQ_PROGRAM, dir.path(), "oo");
    std::string a = dir / files_[0].relative, b = dir / files_[6].relative, c = dir / files_[33].relative;
    ASSERT_EQ(mkfifo((a + ".bak.ready.zq-part").c_str(), 0644), 0);
    WriteFile(dir / "outside.txt", "outside");
    ASSERT_EQ(symlink((dir / "outside.txt").c_str(), (b + ".zq-part").c_str()), 0);
    ASSERT_EQ(symlink((dir / "outside.txt").c_str(), (c + ".bak.ready.zq-part").c_str()), 0);
    RunResult r = RunPatcher("/usr/bin/timeout", dir.path(), "oo", false, {"-k", "5", "30", program});
    EXPECT_NE(r.status, 124) << program;
    EXPECT_NE(r.output.find(program == std::string(ZQ_TAKEBACK) ? Msg(38, "zq_patch_readme_fr.txt") : Msg(16, "zq_patch_readme_fr.txt")), std::string::npos)
        << program << "\n" << r.output;
    EXPECT_EQ(ReadFile(dir / "outside.txt"), "outside");
    struct stat st;
    EXPECT_TRUE(lstat((a + ".bak.ready.zq-part").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_TRUE(lstat((b + ".zq-part").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    EXPECT_TRUE(lstat((c + ".bak.ready.zq-part").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    for (size_t i : kOriginals) {
      std::string f = dir / files_[i].relative;
      EXPECT_TRUE(OrNone(f) == Original(i) || OrNone(f + ".bak") == Original(i)) << program << " " << i;
    }
  }
}

}  // namespace
