// The patcher on the disks players keep their games on. Each case runs on
// every file system of the table below, on a small disk made for it: hard
// links, atomic renames, unnamed files, permission changes and the way a
// full disk is reported all differ between them, and a player's files and
// backups must come out right on every one.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>

#include <map>
#include <memory>
#include <set>

#include "disks.h"
#include "installation.h"
#include "messages.h"
#include "run_util.h"
#include "two_runs.h"

namespace {

using namespace zq_e2e;

const std::string kPart = ".zq-part";


// Files of the set that an earlier version installed: a first run must keep
// these in their backups.
const size_t kInstalledBefore[] = {0, 6, 20, 32, 33};

std::string Earlier(const StandIn& f) { return "installed before: " + f.name + "\n"; }
// What the game's own update would leave at a name the patch wrote: the same
// size, one byte in the middle changed.
std::string Updated(const StandIn& f) {
  std::string content = f.content;
  content[content.size() / 2] = static_cast<char>(content[content.size() / 2] ^ 0x20);
  return content;
}

std::string CorrectionReport() {
  return kSeparator + Msg(6, kTargetPath) + Msg(7) + Msg(9, "129", std::to_string(kOffset)) + Msg(10) +
         Msg(11) + Msg(12);
}

const std::string kNone = "<none>";

std::string OrNone(const std::string& path) { return Exists(path) ? ReadFile(path) : kNone; }

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What a file of the set holds, in words: failures then read as "the earlier
// install" against "the new content", not as two dumps of bytes.
std::string Words(const std::string& content, const StandIn& f) {
  if (content == kNone) return "nothing";
  if (content == f.content) return "the new content";
  if (content == Earlier(f)) return "the earlier install";
  if (content == Updated(f)) return "the updated content";
  if (content.size() < f.content.size() && f.content.compare(0, content.size(), content) == 0)
    return "the new content cut to " + std::to_string(content.size()) + " bytes";
  return std::to_string(content.size()) + " bytes of something else";
}

// Whether the file at `path` holds exactly `expected`. Read in pieces: the
// map is 9 MB, and whole copies of it would cost more than the runs.
bool Holds(const std::string& path, const std::string& expected) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  static std::vector<char> piece(1 << 20);
  size_t at = 0;
  bool same = true;
  for (;;) {
    ssize_t n = read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      same = n == 0 && at == expected.size();
      break;
    }
    size_t got = static_cast<size_t>(n);
    if (got > expected.size() - at || memcmp(piece.data(), expected.data() + at, got) != 0) {
      same = false;
      break;
    }
    at += got;
  }
  close(fd);
  return same;
}

// The first byte of a file as it is on the disk, or -1. Some FUSE drivers
// (ntfs-3g) let the kernel keep a file's pages across opens, and a second
// name of the same file has pages of its own: drop them, so that a change
// made through the other name shows.
int FirstByte(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  unsigned char byte;
  bool got = fd >= 0 && pread(fd, &byte, 1, 0) == 1;
  if (fd >= 0) close(fd);
  return got ? byte : -1;
}

// A stand-in map: bytes that are never zero, as in a real one, and that
// follow no short pattern.
std::string MapBytes(size_t size) {
  std::string bytes(size, '\0');
  uint64_t state = 0x5a51;
  for (size_t i = 0; i < size; i += 8) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    for (size_t k = 0; k < 8 && i + k < size; ++k) bytes[i + k] = static_cast<char>((z >> (8 * k)) | 1);
  }
  return bytes;
}

class FileSystems : public testing::TestWithParam<FileSystemKind> {
 protected:
  static void SetUpTestSuite() { PrepareToolEnvironment(); }

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "making and mounting disks needs root";
    files_ = LoadFileSet(ZQ_STANDIN_LIST, ZQ_STANDIN_FILES);
    ASSERT_EQ(files_.size(), 34u);
    map_ = MapBytes(kOffset + 4000);
    corrected_ = Corrected(map_);
    disk_ = std::make_unique<Disk>(GetParam());
    std::string why = disk_->Create({});
    if (!why.empty()) GTEST_SKIP() << GetParam().name << " cannot be had here: " << why;
    dir_ = disk_->root() + "/game";
  }

  bool WasInstalled(size_t i) const {
    for (size_t k : kInstalledBefore)
      if (k == i) return true;
    return false;
  }

  // The game as it is before the first run, then mounted again as the case
  // wants it. The patcher is copied beside the disk rather than onto it: it
  // never touches its own file, and the disk stays small enough to fill
  // quickly.
  void Lay(const MountOptions& options) {
    WriteFile(Path(kTarget), map_);
    for (size_t i : kInstalledBefore) WriteFile(Path(files_[i].relative), Earlier(files_[i]));
    program_ = InstallProgram(ZQ_PROGRAM, bin_.path());
    take_back_ = InstallProgram(ZQ_TAKEBACK, bin_.path());
    if (options.for_nobody) GiveToUnprivileged(dir_);
    std::string error = disk_->Remount(options);
    ASSERT_EQ(error, "");
  }

  std::string FullOutput() const {
    std::string out = kOpening + CorrectionReport() + Msg(4) + kSeparator + Msg(14, "34");
    for (const StandIn& f : files_) out += Msg(15, f.name);
    return out + Msg(17, "34", "34") + kSeparator + Msg(5);
  }

  std::string Path(const std::string& relative) const { return dir_ + "/" + relative; }

  // `names` and every folder above them, as ListTree lists them.
  static std::vector<std::string> WithFolders(const std::set<std::string>& names) {
    std::set<std::string> all = names;
    for (const std::string& n : names)
      for (size_t cut = n.find('/'); cut != std::string::npos; cut = n.find('/', cut + 1))
        all.insert(n.substr(0, cut + 1));
    return std::vector<std::string>(all.begin(), all.end());
  }

  // Every name the game folder may hold after a run: the map, the set,
  // their backups, and the folders above them.
  std::set<std::string> Allowed() const {
    std::set<std::string> names = {kTarget, std::string(kTarget) + ".bak", zq_e2e::kRecordShown};
    for (const StandIn& f : files_) {
      names.insert(f.relative);
      names.insert(f.relative + ".bak");
    }
    std::vector<std::string> all = WithFolders(names);
    return std::set<std::string>(all.begin(), all.end());
  }

  // The folder's tree as a complete run leaves it: nothing else, nothing left over.
  std::vector<std::string> ExpectedTree(bool every_file_backed_up) const {
    std::set<std::string> names = {kTarget, std::string(kTarget) + ".bak", zq_e2e::kRecordShown};
    for (size_t i = 0; i < files_.size(); ++i) {
      names.insert(files_[i].relative);
      if (every_file_backed_up || WasInstalled(i)) names.insert(files_[i].relative + ".bak");
    }
    return WithFolders(names);
  }

  // What a file of the set and its backup hold, in words.
  std::string FileWords(const StandIn& f) const { return Words(OrNone(Path(f.relative)), f); }
  std::string BackupWords(const StandIn& f) const { return Words(OrNone(Path(f.relative + ".bak")), f); }
  std::string MapWords(const std::string& path) const {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "nothing";
    if (Holds(path, corrected_)) return "the corrected map";
    if (Holds(path, map_)) return "the original map";
    return std::to_string(st.st_size) + " bytes of something else";
  }
  std::string MapNow() const { return MapWords(Path(kTarget)); }
  std::string MapBackup() const { return MapWords(Path(std::string(kTarget) + ".bak")); }

  // A backup that is a second name of its file would change with the file,
  // as when the map is corrected in place. Change each file's first byte in
  // place and see that no backup's first byte follows; where the driver
  // gives true inode numbers, a shared one tells too (not every FUSE driver
  // does). Ends the case: the files are changed.
  void ExpectBackupsHaveBytesOfTheirOwn() {
    std::string shared;
    for (const std::string& p : ListTree(dir_)) {
      if (!EndsWith(p, ".bak")) continue;
      std::string file = Path(p.substr(0, p.size() - 4));
      struct stat live, bak;
      int before = FirstByte(Path(p));
      int first = FirstByte(file);
      if (lstat(file.c_str(), &live) != 0 || !S_ISREG(live.st_mode) || lstat(Path(p).c_str(), &bak) != 0 ||
          before < 0 || first < 0)
        continue;
      char flipped = static_cast<char>(first ^ 1);
      int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
      bool changed = fd >= 0 && pwrite(fd, &flipped, 1, 0) == 1;
      int error = errno;
      if (fd >= 0) close(fd);
      EXPECT_TRUE(changed) << p << ": its file cannot be written to: " << strerror(error);
      bool same_inode = bak.st_dev == live.st_dev && bak.st_ino == live.st_ino && bak.st_nlink > 1;
      if (FirstByte(Path(p)) != before || same_inode)
        shared += "\n  " + p + " (inode " + std::to_string(bak.st_ino) + ", " + std::to_string(bak.st_nlink) +
                  " links)";
    }
    EXPECT_TRUE(shared.empty()) << "backups that are second links to their file, and change with it:" << shared;
  }

  // After a complete first run.
  void ExpectFirstRunDone(const RunResult& r) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, FullOutput());
    EXPECT_EQ(MapNow(), "the corrected map");
    EXPECT_EQ(MapBackup(), "the original map");
    for (size_t i = 0; i < files_.size(); ++i) {
      EXPECT_EQ(FileWords(files_[i]), "the new content") << files_[i].name;
      EXPECT_EQ(BackupWords(files_[i]), WasInstalled(i) ? "the earlier install" : "nothing") << files_[i].name;
    }
    EXPECT_EQ(ListTree(dir_), ExpectedTree(false));
  }

  // After a second run: everything was new already, so nothing changed and
  // every backup still holds what the player had before the first run.
  void ExpectSecondRunDone(const RunResult& r) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, FullOutput());
    EXPECT_EQ(MapNow(), "the corrected map");
    EXPECT_EQ(MapBackup(), "the original map");
    for (size_t i = 0; i < files_.size(); ++i) {
      EXPECT_EQ(FileWords(files_[i]), "the new content") << files_[i].name;
      EXPECT_EQ(BackupWords(files_[i]), WasInstalled(i) ? "the earlier install" : "nothing") << files_[i].name;
    }
    EXPECT_EQ(ListTree(dir_), ExpectedTree(false));
  }

  // After the patch is taken back: every file as Lay made it, no backup,
  // and the folders the patch made gone: only those that hold the game's
  // own files stay.
  void ExpectTakenBack(const RunResult& r) {
    EXPECT_EQ(r.status, 0);
    std::string out = kTakeBackOpening + Msg(33, "35");
    for (size_t i = 0; i < files_.size(); ++i) out += Msg(WasInstalled(i) ? 34 : 35, files_[i].name);
    EXPECT_EQ(r.output, out + Msg(34, kTargetPath) + Msg(39, "35", "35") + kSeparator + Msg(5));
    EXPECT_EQ(MapNow(), "the original map");
    EXPECT_EQ(MapBackup(), "nothing");
    std::set<std::string> expected = {kTarget};
    for (size_t i = 0; i < files_.size(); ++i) {
      EXPECT_EQ(FileWords(files_[i]), WasInstalled(i) ? "the earlier install" : "nothing") << files_[i].name;
      EXPECT_EQ(BackupWords(files_[i]), "nothing") << files_[i].name;
      if (WasInstalled(i)) expected.insert(files_[i].relative);
    }
    for (const std::string& file : std::set<std::string>(expected))
      for (size_t slash = file.find('/'); slash != std::string::npos; slash = file.find('/', slash + 1))
        expected.insert(file.substr(0, slash + 1));
    EXPECT_EQ(ListTree(dir_), std::vector<std::string>(expected.begin(), expected.end()));
  }

  // The game updates every file the patch wrote (same size, other bytes).
  // Each is made anew: fusefat cannot empty a file in place.
  void UpdateEveryFile() {
    for (const StandIn& f : files_) {
      struct stat was;
      bool known = stat(Path(f.relative).c_str(), &was) == 0;
      unlink(Path(f.relative).c_str());
      WriteFile(Path(f.relative), Updated(f));
      // Still the player's own file (on the disks that keep owners).
      if (known && chown(Path(f.relative).c_str(), was.st_uid, was.st_gid) != 0) {
      }
    }
  }

  // After a run over updated files: each is new again, its backup the update.
  void ExpectUpdateRunDone(const RunResult& r) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, FullOutput());
    EXPECT_EQ(MapBackup(), "the original map");
    for (const StandIn& f : files_) {
      EXPECT_EQ(FileWords(f), "the new content") << f.name;
      EXPECT_EQ(BackupWords(f), "the updated content") << f.name;
    }
    EXPECT_EQ(ListTree(dir_), ExpectedTree(true));
  }

  // After a run over updated files that could not write everything: a file
  // is whole, new with the update as its backup or still the update with its
  // older backup exactly as it was, and the totals say what happened. `ours`
  // is a name of the test's own, left alone. Returns how many files were
  // reported written and refused.
  // `refusal` is the text a file not written is told with.
  std::pair<int, int> ExpectNothingLostAfterHinderedRun(const RunResult& r, const std::string& ours,
                                                        int refusal = 16) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(MapNow(), "the corrected map");
    EXPECT_EQ(MapBackup(), "the original map");
    int written = 0, refused = 0;
    for (size_t i = 0; i < files_.size(); ++i) {
      const StandIn& f = files_[i];
      bool ok = r.output.find(Msg(15, f.name)) != std::string::npos;
      bool failed = r.output.find(Msg(refusal, f.name)) != std::string::npos;
      EXPECT_NE(ok, failed) << f.name << " must be reported once, written or not (refused with text " << refusal
                            << ")";
      written += ok;
      refused += failed;
      std::string bak = BackupWords(f);
      if (ok) {
        EXPECT_EQ(FileWords(f), "the new content") << f.name << " (reported written)";
        EXPECT_EQ(bak, "the updated content") << f.name << ": written, so its backup is the update";
      } else {
        EXPECT_EQ(FileWords(f), "the updated content") << f.name << " (reported not written)";
        EXPECT_EQ(bak, WasInstalled(i) ? "the earlier install" : "nothing")
            << f.name << ": not written, so its older backup stays";
      }
    }
    EXPECT_NE(r.output.find(Msg(17, std::to_string(written), "34")), std::string::npos)
        << "the totals do not say the " << written << " files reported written:\n" << r.output;
    std::set<std::string> allowed = Allowed();
    for (const std::string& p : ListTree(dir_)) {
      if (!ours.empty() && p.rfind(ours, 0) == 0) continue;
      EXPECT_EQ(p.find(kPart), std::string::npos) << "left over: " << p;
      EXPECT_TRUE(allowed.count(p)) << "not the game's: " << p;
    }
    return {written, refused};
  }

  TempDir bin_;
  std::unique_ptr<Disk> disk_;
  std::vector<StandIn> files_;
  std::string map_, corrected_, dir_, program_, take_back_;
};

// A second run changes nothing; taking the patch back leaves the game as it
// was, and patching it again as the first run did; after the game updates
// the files, a further run replaces them and their backups take the update.
TEST_P(FileSystems, FirstSecondAndUpdateRuns) {
  ASSERT_NO_FATAL_FAILURE(Lay({}));
  ExpectFirstRunDone(RunPatcher(program_, dir_, "oo"));
  ExpectSecondRunDone(RunPatcher(program_, dir_, "oo"));
  ExpectTakenBack(RunPatcher(take_back_, dir_, "o"));
  ExpectFirstRunDone(RunPatcher(program_, dir_, "oo"));
  UpdateEveryFile();
  ExpectUpdateRunDone(RunPatcher(program_, dir_, "oo"));
  ExpectBackupsHaveBytesOfTheirOwn();
}

TEST_P(FileSystems, RunsByAnUnprivilegedUser) {
  ASSERT_NO_FATAL_FAILURE(Lay({false, true}));
  ExpectFirstRunDone(RunPatcher(program_, dir_, "oo", true));
  ExpectSecondRunDone(RunPatcher(program_, dir_, "oo", true));
  ExpectTakenBack(RunPatcher(take_back_, dir_, "o", true));
  ExpectFirstRunDone(RunPatcher(program_, dir_, "oo", true));
  UpdateEveryFile();
  ExpectUpdateRunDone(RunPatcher(program_, dir_, "oo", true));
  ExpectBackupsHaveBytesOfTheirOwn();
}

// The disk has too little room for the run from the start: nothing changes,
// and the player reads how much is needed and how much is free; once there
// is room, the run goes as a first run does.
TEST_P(FileSystems, TooLittleRoomFromTheStartChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Lay({}));
  // Less than the map's backup alone.
  Filler filler(disk_->root(), 4 << 20);
  ASSERT_EQ(filler.error(), "");
  std::vector<std::string> tree = ListTree(dir_);
  std::map<std::string, std::string> contents;
  for (const std::string& p : tree)
    if (!EndsWith(p, "/")) contents[p] = ReadFile(Path(p));
  struct statvfs fs;
  ASSERT_EQ(statvfs(dir_.c_str(), &fs), 0);
  const long long mega = 1 << 20;
  long long free_now = static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);

  RunResult r = RunPatcher(program_, dir_, "oo");
  EXPECT_EQ(r.status, 0);
  const std::string before = kOpening + kSeparator + Msg(6, kTargetPath);
  ASSERT_EQ(r.output.compare(0, before.size(), before), 0) << r.output;
  ASSERT_TRUE(EndsWith(r.output, kCancelled)) << r.output;
  std::string said = r.output.substr(before.size(), r.output.size() - before.size() - kCancelled.size());
  long long needed = -1, free_said = -1;
  ASSERT_EQ(sscanf(said.c_str(), "Espace disque insuffisant: %lld Mo nécessaires, %lld Mo libres.", &needed,
                   &free_said),
            2)
      << said;
  EXPECT_EQ(said, Msg(28, std::to_string(needed), std::to_string(free_said)));
  EXPECT_EQ(free_said, free_now / mega);
  // At least the map's backup and every file of the set, each rounded up
  // to the disk's blocks, the record beside them: a few megabytes over at
  // most.
  long long least = kOffset + 4000;
  for (const StandIn& f : files_) least += static_cast<long long>(f.content.size());
  EXPECT_GE(needed, (least + mega - 1) / mega) << said;
  EXPECT_LE(needed, (least + mega - 1) / mega + 3) << said;

  EXPECT_EQ(ListTree(dir_), tree);
  for (const auto& entry : contents) EXPECT_TRUE(Holds(Path(entry.first), entry.second)) << entry.first << " changed";
  filler.Remove();
  // Freed blocks may wait for a commit before they count as free (btrfs).
  int fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  syncfs(fd);
  close(fd);
  ExpectFirstRunDone(RunPatcher(program_, dir_, "oo"));
}

// The disk fills up between the two questions of a run over updated files
// (another program writing): part of the set can still be written, and each
// file that cannot says the disk is full, where the driver says so.
TEST_P(FileSystems, AnUpdateRunOnADiskThatFillsUp) {
  ASSERT_NO_FATAL_FAILURE(Lay({}));
  RunResult first = RunPatcher(program_, dir_, "oo");
  ASSERT_TRUE(first.output == FullOutput()) << "the first run did not complete:\n" << first.output;
  UpdateEveryFile();

  // Nothing may stop the case before Finish: a patcher left running would
  // hold the disk.
  Child child = Spawn(program_, dir_);
  std::string seen;
  EXPECT_EQ(write(child.keys, "o", 1), 1);
  bool asked = ReadUntil(child, Msg(4), &seen);
  // Room for a few files of the set and their backups, not for all.
  Filler filler(disk_->root(), 640 << 10);
  EXPECT_EQ(write(child.keys, "o", 1), 1);
  RunResult second = Finish(child, seen);
  ASSERT_TRUE(asked) << second.output;
  ASSERT_EQ(filler.error(), "");
  filler.Remove();

  auto [written, refused] = ExpectNothingLostAfterHinderedRun(second, "", GetParam().says_full ? 29 : 16);
  EXPECT_GT(refused, 0) << "the disk never filled (" << filler.size() << " bytes of filler)";
  EXPECT_GT(written, 0) << "nothing could be written: the room left was too small";
  ExpectBackupsHaveBytesOfTheirOwn();
}

// Something of the player's own stands where the new backup of a file waits
// for its file to be replaced: the older backup of that file must not be
// lost for it, nor the player's thing.
TEST_P(FileSystems, NameInTheWayOfANewBackup) {
  ASSERT_NO_FATAL_FAILURE(Lay({}));
  ASSERT_EQ(files_[0].relative, "Quorlam/maps/sp_dax_3_lights.lit");
  RunResult first = RunPatcher(program_, dir_, "oo");
  ASSERT_TRUE(first.output == FullOutput()) << "the first run did not complete:\n" << first.output;
  UpdateEveryFile();
  const std::string in_the_way = files_[0].relative + ".bak.ready" + kPart;
  WriteFile(Path(in_the_way + "/mine.txt"), "not the patcher's");

  RunResult second = RunPatcher(program_, dir_, "oo");
  int written = ExpectNothingLostAfterHinderedRun(second, in_the_way).first;
  EXPECT_EQ(written, 33) << "only the one file's backup was in the way";
  EXPECT_NE(second.output.find(Msg(16, files_[0].name)), std::string::npos);
  EXPECT_EQ(BackupWords(files_[0]), "the earlier install");
  EXPECT_EQ(OrNone(Path(in_the_way + "/mine.txt")), "not the patcher's");
  ExpectBackupsHaveBytesOfTheirOwn();
}

TEST_P(FileSystems, ReadOnlyMountCancelsAndChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Lay({true, false}));
  std::vector<std::string> tree = ListTree(dir_);
  std::map<std::string, std::string> contents;
  for (const std::string& p : tree)
    if (!EndsWith(p, "/")) contents[p] = ReadFile(Path(p));

  RunResult r = RunPatcher(program_, dir_, "oo");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, kOpening + MapRefused(20) + kCancelled);
  EXPECT_EQ(ListTree(dir_), tree);
  for (const auto& entry : contents) EXPECT_TRUE(Holds(Path(entry.first), entry.second)) << entry.first << " changed";
}

// Two programs at once in a game folder on this disk: the disk keeps the
// first one's lock, so the second says so and changes nothing, and the
// first leaves no lock file behind.
TEST_P(FileSystems, TwoProgramsAtOnceKeepEachOtherOut) {
  ASSERT_NO_FATAL_FAILURE(Lay({}));
  const Started patcher = {"the patcher", program_, {}, false};
  const Started take_back = {"the take-back program", take_back_, {}, true};
  for (const Started* second : {&patcher, &take_back}) {
    TwoRuns runs = RunWhileHeld(patcher, *second, dir_);
    EXPECT_EQ(runs.second, Busy(second->take_back)) << second->what;
    EXPECT_TRUE(runs.unchanged) << second->what;
    EXPECT_NE(runs.first.find(Msg(17, "34", "34")), std::string::npos) << runs.first;
    EXPECT_FALSE(Exists(Path(kLockFile))) << second->what;
  }
}

INSTANTIATE_TEST_SUITE_P(Disks, FileSystems, testing::ValuesIn(DiskMatrix()),
                         [](const testing::TestParamInfo<FileSystemKind>& info) { return info.param.name; });

}  // namespace
