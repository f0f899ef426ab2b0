// Changing files on Linux and other POSIX systems.
//
// A file is never rewritten where it lies (but for the correction's few
// bytes): its new content is written beside it, without a name when the file
// is new, and takes its place in one step once complete and on disk. A batch
// of files is written, flushed once, then put in place.
//
// What a disk can do decides how a file's old content is kept: where the
// disk has true hard links, as a second link to the file's bytes, which the
// replacement then leaves to the backup alone; elsewhere (FUSE disks: NTFS,
// exFAT, FAT) as a flushed copy of its own.
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive.h"
#include "digest.h"
#include "misc.h"
#include "platform/platform.h"
#include "platform/posix_host.h"

namespace zq {
namespace host {

namespace {

struct Disk {
  int dir_fd = -1;        // a directory on it, for syncfs
  bool fuse = false;      // its own flushes reach the disk only file by file
  bool can_link = false;   // hard links that the disk keeps as such
  bool changed = false;    // written since the last Flush
  bool failed = false;     // a flush of this run could not be confirmed
};

std::map<dev_t, Disk> g_disks;
std::unordered_map<std::string, dev_t> g_dir_disks;

Disk* DiskOf(const std::string& dir) {
  const std::string& name = dir.empty() ? std::string(".") : dir;
  auto known = g_dir_disks.find(name);
  if (known != g_dir_disks.end()) return &g_disks[known->second];
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return nullptr;
  g_dir_disks[name] = st.st_dev;
  auto found = g_disks.find(st.st_dev);
  if (found != g_disks.end()) return &found->second;
  Disk& disk = g_disks[st.st_dev];
  disk.dir_fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct statfs fs;
  if (fstatfs(disk.dir_fd, &fs) == 0) {
    switch (static_cast<unsigned long>(fs.f_type)) {
      case 0x65735546:  // FUSE
        disk.fuse = true;
        break;
      case 0xEF53:      // ext2, ext3, ext4
      case 0x58465342:  // xfs
      case 0x9123683E:  // btrfs
      case 0xF2F52010:  // f2fs
      case 0x01021994:  // tmpfs
      case 0x794C7630:  // overlayfs
        disk.can_link = true;
        break;
      default:
        break;
    }
  }
  return &disk;
}

// Puts what was written to one disk on it: its own flush for a FUSE disk
// (which does not forward syncfs), one syncfs for the rest.
bool FlushDisk(Disk& disk) {
  if (disk.fuse) {
    sync();
  } else if (disk.dir_fd < 0 || syncfs(disk.dir_fd) != 0) {
    disk.failed = true;
  }
  return !disk.failed;
}

mode_t CreationMask() {
  static const mode_t mask = [] {
    mode_t m = umask(0);
    umask(m);
    return m;
  }();
  return mask;
}

// Opens a fresh neighbour file. A leftover of a killed run is removed rather
// than opened, so whatever stands under that name (even a link) is never
// written through; a directory in the way makes it fail.
int CreatePart(const std::string& part, mode_t mode) {
  int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd >= 0 || errno != EEXIST) return fd;
  if (unlink(part.c_str()) != 0) return -1;
  return open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}

bool WriteFully(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A disk that takes nothing (0) will take nothing the next time either.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool CopyContent(int in, int out) {
  for (;;) {
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    // Not supported here (or not between these two): plain reads and writes,
    // from where the copy got to.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    break;
  }
  static unsigned char chunk[1 << 16];
  for (;;) {
    ssize_t n = read(in, chunk, sizeof chunk);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!WriteFully(out, chunk, static_cast<size_t>(n))) return false;
  }
}

// Gives a new file the owner and permission bits of the one it stands for,
// where the disk and the user allow: the content is what matters, so a disk
// that keeps neither (FAT) changes nothing.
void KeepOwnerAndMode(int fd, const struct stat& like) {
  static const uid_t uid = geteuid();
  static const gid_t gid = getegid();
  if ((like.st_uid != uid || like.st_gid != gid) && fchown(fd, like.st_uid, like.st_gid) != 0) {
    // Kept where the user may keep it.
  }
  mode_t mode = like.st_mode & 07777;
  if ((mode & ~CreationMask()) != mode && fchmod(fd, mode) != 0) {
    // Kept where the disk keeps permission bits.
  }
}

// Closes a file that was written, first flushing it where the disk flushes
// only file by file; false when any of it may not have landed.
bool Finish(int fd, const Disk& disk) {
  bool ok = !disk.fuse || fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

// Makes `part` a complete copy of the regular file `from` (open), flushed as
// the disk needs; false, with no `part` left, when it could not be made.
bool CopyTo(int from, const struct stat& like, const std::string& part, const Disk& disk,
            bool flush_now) {
  int out = CreatePart(part, like.st_mode & 0777);
  if (out < 0) return false;
  bool ok = CopyContent(from, out);
  KeepOwnerAndMode(out, like);
  if (ok && flush_now && !disk.fuse) ok = fsync(out) == 0;
  ok = Finish(out, disk) && ok;
  if (!ok) unlink(part.c_str());
  return ok;
}

bool CopyFileTo(const std::string& from, const std::string& part, const Disk& disk, bool flush_now) {
  // Never blocks on a FIFO or a device put at the name: only a regular file
  // is read.
  int in = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  bool ok = fstat(in, &st) == 0 && S_ISREG(st.st_mode) && CopyTo(in, st, part, disk, flush_now);
  close(in);
  return ok;
}

// Renames `from` over `to`, which must not exist; false leaves both as they
// were.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st;  // a disk that cannot promise it: look first
  return lstat(to.c_str(), &st) != 0 && errno == ENOENT && rename(from.c_str(), to.c_str()) == 0;
}

// The name beside `path` with `suffix` (ending in kPartSuffix, so it is never
// a game file). A name too long for that is shortened, with a digest of it,
// so the neighbour fits wherever the name itself fits.
std::string Beside(const DiskPath& path, const char* suffix) {
  const size_t kLongestLeaf = 255;
  std::string leaf = path.leaf + suffix;
  if (leaf.size() > kLongestLeaf) {
    unsigned long long h = 14695981039346656037ull;
    for (unsigned char c : path.leaf) h = (h ^ c) * 1099511628211ull;
    char tag[18];
    snprintf(tag, sizeof tag, "~%016llx", h);
    size_t keep = kLongestLeaf - strlen(suffix) - 17;
    while (keep > 0 && (static_cast<unsigned char>(path.leaf[keep]) & 0xC0) == 0x80) --keep;
    leaf = path.leaf.substr(0, keep) + tag + suffix;
  }
  if (path.dir.empty()) return leaf;
  return path.dir == "/" ? "/" + leaf : path.dir + "/" + leaf;
}

// A backup that is complete waits beside the backup name under this suffix
// until its file is replaced; anything else ending in kPartSuffix is
// unfinished. A run killed between the two moves leaves one, which the next
// run puts where it belongs.
std::string ReadySuffix() { return std::string(".ready") + kPartSuffix; }

// Whether a file made with O_TMPFILE can be given a name (through /proc).
bool CanNameUnnamedFiles() {
  static const bool can = access("/proc/self/fd", X_OK) == 0;
  return can;
}

// How many unnamed files may be open at once: each stays open until it is
// named, and the process may open only so many files. Past that, new files
// are written under a neighbour name and closed at once.
int UnnamedFileBudget() {
  static const int budget = [] {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    rlim_t wanted = 8192;
    if (limit.rlim_cur < wanted && limit.rlim_max > limit.rlim_cur) {
      limit.rlim_cur = limit.rlim_max < wanted ? limit.rlim_max : wanted;
      setrlimit(RLIMIT_NOFILE, &limit);
      getrlimit(RLIMIT_NOFILE, &limit);
    }
    long spare = static_cast<long>(limit.rlim_cur) - 64;
    return spare > 0 ? static_cast<int>(spare < 8192 ? spare : 8192) : 0;
  }();
  return budget;
}
int g_unnamed_open = 0;

// The payload is read once, in order: the pages it has passed need not stay
// in this process, so memory stays flat however large the file set. They are
// unchanged pages of the executable: dropping them loses nothing.
void ReleasePassed(const unsigned char* data, int size) {
  // Where the pages not yet released begin: the names and sizes between
  // entries, and entries not written, are passed too.
  static uintptr_t kept_from = 0;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t start = reinterpret_cast<uintptr_t>(data);
  if (kept_from == 0 || kept_from > start) kept_from = start & ~(page - 1);
  uintptr_t end = (start + static_cast<uintptr_t>(size > 0 ? size : 0)) & ~(page - 1);
  // A megabyte at a time: each release costs the system a round of work.
  if (end <= kept_from || end - kept_from < (1u << 20)) return;
  madvise(reinterpret_cast<void*>(kept_from), end - kept_from, MADV_DONTNEED);
  kept_from = end;
}

// Whether two regular files hold the same bytes.
bool SameContent(const std::string& a, const std::string& b) {
  int fa = open(a.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  int fb = open(b.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat sa, sb;
  bool same = fa >= 0 && fb >= 0 && fstat(fa, &sa) == 0 && fstat(fb, &sb) == 0 && S_ISREG(sa.st_mode) &&
              S_ISREG(sb.st_mode) && sa.st_size == sb.st_size;
  static unsigned char ca[1 << 16], cb[1 << 16];
  for (off_t at = 0; same && at < sa.st_size;) {
    ssize_t n = pread(fa, ca, sizeof ca, at);
    ssize_t m = n > 0 ? pread(fb, cb, static_cast<size_t>(n), at) : -1;
    same = n > 0 && m == n && memcmp(ca, cb, static_cast<size_t>(n)) == 0;
    at += n;
  }
  if (fa >= 0) close(fa);
  if (fb >= 0) close(fb);
  return same;
}

}  // namespace

// ---------------------------------------------------------------------------
// Changing files
//
// An existing file is replaced in three moves, each undone if the next one
// fails: its content is kept under a neighbour name (a second link, or on
// FUSE disks a flushed copy) before the batch's flush; the new content is
// moved over the file; the kept content is moved over the older backup. No
// moment leaves a backup sharing storage with its file, and the older backup
// is given up only once the file holds its new content.

namespace {

// One file of a batch on its way: its new content, and for an existing file
// its old content beside the backup name, both complete before anything
// changes.
struct Pending {
  Replacement* request = nullptr;
  Disk* disk = nullptr;
  DiskPath target, backup;
  bool exists = false;
  int unnamed_fd = -1;  // a new file's content, written with O_TMPFILE
  std::string part;     // or its named neighbour
  std::string kept;     // the old content, complete, beside the backup name
  bool ready = false;
};

void CloseUnnamed(Pending& c) {
  if (c.unnamed_fd < 0) return;
  close(c.unnamed_fd);
  c.unnamed_fd = -1;
  --g_unnamed_open;
}

void Discard(Pending& c) {
  CloseUnnamed(c);
  if (!c.part.empty()) unlink(c.part.c_str());
  if (!c.kept.empty()) unlink(c.kept.c_str());
  c.part.clear();
  c.kept.clear();
  c.ready = false;
}

// Writes the new content beside the file.
bool WriteNew(Pending& c, const struct stat* existing) {
  const Replacement& r = *c.request;
  int fd = -1;
  if (existing == nullptr && CanNameUnnamedFiles() && g_unnamed_open < UnnamedFileBudget()) {
    // A new file is written without a name and named once complete, so no
    // unfinished file is ever seen, nor left behind by a run that is killed.
    fd = open(c.target.dir.empty() ? "." : c.target.dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
              0666);
  }
  bool unnamed = fd >= 0;
  if (!unnamed) {
    c.part = Beside(c.target, kPartSuffix);
    fd = CreatePart(c.part, existing != nullptr ? (existing->st_mode & 0777) : 0666);
    if (fd < 0) {
      c.part.clear();
      return false;
    }
  }
  // A megabyte at a time, each released once written: a large file costs
  // no more memory than a small one.
  bool ok = true;
  for (int done = 0; ok && done < r.size;) {
    int chunk = r.size - done < (1 << 20) ? r.size - done : (1 << 20);
    ok = WriteFully(fd, r.data + done, static_cast<size_t>(chunk));
    ReleasePassed(r.data + done, chunk);
    done += chunk;
  }
  if (existing != nullptr) KeepOwnerAndMode(fd, *existing);
  if (unnamed) {
    if (ok && c.disk->fuse) ok = fsync(fd) == 0;
    c.unnamed_fd = fd;
    ++g_unnamed_open;
  } else {
    ok = Finish(fd, *c.disk) && ok;
  }
  return ok;
}

// Whether the regular file `path`, `size` bytes long, holds exactly `data`:
// read only as far as the first difference.
bool HoldsAlready(const std::string& path, const unsigned char* data, int size) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size;
  static unsigned char chunk[1 << 16];
  for (int at = 0; same && at < size;) {
    ssize_t n = pread(fd, chunk, sizeof chunk, at);
    if (n < 0 && errno == EINTR) continue;
    same = n > 0 && n <= size - at && memcmp(chunk, data + at, static_cast<size_t>(n)) == 0;
    if (!same) break;
    // The payload read so far need not stay in memory, as when it is written.
    ReleasePassed(data + at, static_cast<int>(n));
    at += static_cast<int>(n);
  }
  close(fd);
  return same;
}

// Keeps the existing file's content beside its backup name: a second link
// where the disk has links (never for a symbolic link, whose backup is what
// it shows), else a flushed copy, named ready once complete.
bool KeepOld(Pending& c, bool is_link) {
  std::string ready = Beside(c.backup, ReadySuffix().c_str());
  if (c.disk->can_link && !is_link) {
    int linked = linkat(AT_FDCWD, c.target.full.c_str(), AT_FDCWD, ready.c_str(), 0);
    int why = linked == 0 ? 0 : errno;  // before any other call can change it
    if (why == EEXIST) {
      // Something the recovery could not place (a name too long to tell its
      // file by): given up only when it holds nothing but the file's content.
      if (!SameContent(ready, c.target.full) || unlink(ready.c_str()) != 0) return false;
      linked = linkat(AT_FDCWD, c.target.full.c_str(), AT_FDCWD, ready.c_str(), 0);
      why = linked == 0 ? 0 : errno;
    }
    if (linked == 0) {
      c.kept = ready;
      return true;
    }
    if (why == ENOENT || why == ENOTDIR || why == EEXIST) return false;
    // No links here after all: a copy.
  }
  std::string part = Beside(c.backup, kPartSuffix);
  if (!CopyFileTo(c.target.full, part, *c.disk, false)) return false;
  if (!RenameNoReplace(part, ready)) {
    unlink(part.c_str());
    return false;
  }
  c.kept = ready;
  return true;
}

void Prepare(Pending& c) {
  const Replacement& r = *c.request;
  std::string folders = r.path;
  CreateDir(&folders[0]);
  c.target = Resolve(r.path);
  if (c.target.unsure) return;
  // What an earlier run left in this folder is dealt with before its files.
  RecoverLeftovers();
  c.disk = DiskOf(c.target.dir);
  if (c.disk == nullptr) return;  // no such directory
  struct stat st;
  c.exists = !KnownAbsent(c.target) && lstat(c.target.full.c_str(), &st) == 0;
  bool is_link = c.exists && S_ISLNK(st.st_mode);
  if (is_link && stat(c.target.full.c_str(), &st) != 0) return;  // a link to nothing stays
  if (c.exists) {
    // Only a regular file is ever opened: a FIFO, a device or a folder at
    // the name stays as it is, and so does what could not be written.
    static const bool is_root = geteuid() == 0;
    if (!S_ISREG(st.st_mode)) return;
    if (!is_root && faccessat(AT_FDCWD, c.target.full.c_str(), W_OK, AT_EACCESS) != 0) return;
    if (st.st_size == r.size && HoldsAlready(c.target.full, r.data, r.size)) {
      // Already new (a second run): the file and its backup stay as they are.
      ReleasePassed(r.data, r.size);
      c.request->outcome = kAlreadyNew;
      return;
    }
  }
  if (!WriteNew(c, c.exists ? &st : nullptr)) {
    Discard(c);
    return;
  }
  if (c.exists && r.backup != nullptr) {
    c.backup = Resolve(r.backup);
    if (c.backup.unsure) {
      Discard(c);
      return;
    }
    struct stat older;
    // A folder in the backup's place stays, and so does the file.
    if (!KnownAbsent(c.backup) && lstat(c.backup.full.c_str(), &older) == 0 && S_ISDIR(older.st_mode)) {
      Discard(c);
      return;
    }
    if (!KeepOld(c, is_link)) {
      Discard(c);
      return;
    }
  }
  c.disk->changed = true;
  c.ready = true;
}

// Names a new file; it must still be absent.
bool PlaceNew(Pending& c) {
  bool ok;
  if (c.unnamed_fd >= 0) {
    char proc_path[64];
    snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", c.unnamed_fd);
    ok = linkat(AT_FDCWD, proc_path, AT_FDCWD, c.target.full.c_str(), AT_SYMLINK_FOLLOW) == 0;
    CloseUnnamed(c);
  } else {
    ok = RenameNoReplace(c.part, c.target.full);
    if (!ok) unlink(c.part.c_str());
    c.part.clear();
  }
  if (ok) NoteCreated(c.target, false);
  return ok;
}

// Moves the new content over the file, then the kept content over the older
// backup; false leaves the file and the older backup as they were.
bool PlaceExisting(Pending& c) {
  if (rename(c.part.c_str(), c.target.full.c_str()) != 0) {
    Discard(c);
    return false;
  }
  c.part.clear();
  if (c.kept.empty()) return true;  // no backup asked for: this run made it
  if (rename(c.kept.c_str(), c.backup.full.c_str()) == 0) {
    // An older backup that was a second link of the file's old content
    // takes the move as done already and leaves the kept name: drop it.
    struct stat left;
    if (lstat(c.kept.c_str(), &left) == 0) unlink(c.kept.c_str());
    c.kept.clear();
    NoteCreated(c.backup, false);
    return true;
  }
  // The file back as it was: its old content under its name again. Should
  // that fail too, the old content stays beside the backup name, where the
  // next run finds it and makes it the backup.
  if (rename(c.kept.c_str(), c.target.full.c_str()) == 0) c.kept.clear();
  return false;
}

}  // namespace

void ReplaceFiles(Replacement* files, int count) {
  HonourHeldSignal();
  DeferSignals();
  HoldSignals();
  std::vector<Pending> changes(static_cast<size_t>(count));
  int prepared = 0;
  for (; prepared < count && !SignalHeld(); ++prepared) {
    files[prepared].outcome = kUnchanged;
    changes[static_cast<size_t>(prepared)].request = &files[prepared];
    Prepare(changes[static_cast<size_t>(prepared)]);
  }
  // Every new content and kept backup is on disk before any file changes,
  // so a power cut leaves each file old, or new with its backup beside it.
  // A disk that cannot confirm that gets none of its files changed.
  for (auto& [device, disk] : g_disks) {
    // Once a disk has failed to confirm, it gets no more changes this run.
    if (disk.changed && !disk.fuse && (disk.dir_fd < 0 || syncfs(disk.dir_fd) != 0)) disk.failed = true;
  }
  for (int i = 0; i < count; ++i) {
    Pending& c = changes[static_cast<size_t>(i)];
    if (i >= prepared || SignalHeld()) {
      // Interrupted: what is not yet placed stays as it was.
      if (i < prepared) Discard(c);
      if (files[i].outcome != kAlreadyNew || i >= prepared) files[i].outcome = kInterrupted;
      continue;
    }
    if (!c.ready) continue;
    if (c.disk->failed) {
      Discard(c);
      continue;
    }
    if (!c.exists) {
      if (PlaceNew(c)) c.request->outcome = kChangedNoBackup;
    } else if (PlaceExisting(c)) {
      c.request->outcome = c.request->backup != nullptr ? kChangedWithBackup : kChangedNoBackup;
    }
  }
  // A signal that came meanwhile ends the run once the stage has told what
  // changed.
  ReleaseSignalsLater();
}

bool DigestFile(int fd, unsigned char* out) {
  static unsigned char chunk[1 << 20];
  DigestBegin();
  for (off_t at = 0;;) {
    ssize_t n = pread(fd, chunk, sizeof chunk, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    DigestAdd(chunk, static_cast<size_t>(n));
    at += n;
  }
  DigestEnd(out);
  return true;
}

bool HoldsAt(int fd, long long offset, const unsigned char* data, int size) {
  static unsigned char chunk[1 << 16];
  for (int done = 0; done < size;) {
    size_t want = static_cast<size_t>(size - done) < sizeof chunk ? static_cast<size_t>(size - done) : sizeof chunk;
    ssize_t n = pread(fd, chunk, want, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || memcmp(chunk, data + done, static_cast<size_t>(n)) != 0) return false;
    done += static_cast<int>(n);
  }
  return true;
}

namespace {

// Writes `size` bytes at `offset`, then puts them on disk.
bool WriteAt(int fd, long long offset, const unsigned char* data, int size) {
  off_t at = static_cast<off_t>(offset);
  for (int left = size; left > 0;) {
    ssize_t n = pwrite(fd, data, static_cast<size_t>(left), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    at += n;
    left -= static_cast<int>(n);
  }
  return fsync(fd) == 0;
}

}  // namespace

Update UpdateInPlace(const char* path, const char* backup, long long offset,
                     const unsigned char* data, int size, const Expected* expected) {
  HonourHeldSignal();
  DiskPath target = Resolve(path);
  Disk* disk = target.unsure ? nullptr : DiskOf(target.dir);
  if (disk == nullptr) return kUpdateNoFile;
  // Only a regular file is opened, and never in a way that blocks (a FIFO)
  // or that a device would act on.
  struct stat st;
  if (stat(target.full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kUpdateNoFile;
  int fd = open(target.full.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return kUpdateNoFile;
    if (errno == ETXTBSY) return kUpdateInUse;
    return kUpdateReadOnly;
  }
  // Every check before the backup: a map that is not corrected keeps its
  // older backup as it was.
  Update verdict = kUpdated;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    verdict = kUpdateNoFile;
  } else if (st.st_size < offset + size) {
    verdict = kUpdateTooShort;
  } else if (expected != nullptr) {
    unsigned char digest[kDigestSize];
    bool sized = st.st_size == expected->size;
    if (!sized || !DigestFile(fd, digest)) {
      verdict = kUpdateOtherVersion;
    } else if (memcmp(digest, expected->corrected, kDigestSize) == 0) {
      verdict = kUpdateAlreadyDone;
    } else if (memcmp(digest, expected->original, kDigestSize) != 0) {
      verdict = kUpdateOtherVersion;
    }
  } else if (HoldsAt(fd, offset, data, size)) {
    verdict = kUpdateAlreadyDone;
  }
  if (verdict != kUpdated) {
    close(fd);
    return verdict;
  }
  HoldSignals();
  // The file is written where it lies, so its backup is a true copy: on disk,
  // under its name, before the first byte changes.
  DiskPath saved = Resolve(backup);
  std::string part = Beside(saved, kPartSuffix);
  struct stat older;
  bool backed_up = !(!KnownAbsent(saved) && lstat(saved.full.c_str(), &older) == 0 && S_ISDIR(older.st_mode)) &&
                   CopyTo(fd, st, part, *disk, true);
  if (backed_up && rename(part.c_str(), saved.full.c_str()) != 0) {
    unlink(part.c_str());
    backed_up = false;
  }
  if (backed_up) {
    NoteCreated(saved, false);
    disk->changed = true;
    // A backup the disk cannot confirm is no backup to write over the map.
    backed_up = FlushDisk(*disk);
  }
  Update result = kUpdateNoBackup;
  if (backed_up) {
    result = kUpdated;
    if (!WriteAt(fd, offset, data, size)) {
      // Back as it was: the backup's bytes, whole, in its place.
      std::string restore = Beside(target, kPartSuffix);
      bool restored = CopyFileTo(saved.full, restore, *disk, true);
      if (restored && rename(restore.c_str(), target.full.c_str()) != 0) {
        unlink(restore.c_str());
        restored = false;
      }
      FlushDisk(*disk);
      // Not put back: the file holds the block (its backup beside it), or
      // failed in a way the player must hear of.
      result = restored || !HoldsAt(fd, offset, data, size) ? kUpdateFailed : kUpdated;
      if (!restored) disk->failed = true;
    }
  }
  close(fd);
  ReleaseSignalsLater();
  return result;
}

void RecoverLeftovers() {
  std::vector<DiskPath> found;
  TakeLeftovers(&found);
  const std::string ready_backup = std::string(".bak") + ReadySuffix();
  for (const DiskPath& left : found) {
    const std::string& leaf = left.leaf;
    bool ready = leaf.size() > ready_backup.size() &&
                 leaf.compare(leaf.size() - ready_backup.size(), ready_backup.size(), ready_backup) == 0;
    if (!ready) {
      unlink(left.full.c_str());
      continue;
    }
    DiskPath file = left;
    file.leaf = leaf.substr(0, leaf.size() - ready_backup.size());
    file.full = left.full.substr(0, left.full.size() - ready_backup.size());
    struct stat st;
    // Its file gone, or a name shortened past recognising: left as it is.
    if (lstat(file.full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    struct stat kept;
    if (lstat(left.full.c_str(), &kept) != 0 || !S_ISREG(kept.st_mode)) continue;
    if (kept.st_ino == st.st_ino && kept.st_dev == st.st_dev) {
      unlink(left.full.c_str());
      continue;
    }
    if (SameContent(left.full, file.full)) {
      unlink(left.full.c_str());
      continue;
    }
    DiskPath bak = file;
    bak.leaf += ".bak";
    bak.full += ".bak";
    if (rename(left.full.c_str(), bak.full.c_str()) == 0) {
      NoteCreated(bak, false);
      if (lstat(left.full.c_str(), &kept) == 0) unlink(left.full.c_str());  // was a link of it
    }
  }
}

bool NoteDiskChanged(const std::string& dir) {
  Disk* disk = DiskOf(dir);
  if (disk == nullptr || disk->failed) return false;
  disk->changed = true;
  return true;
}

bool Flush() {
  bool ok = true;
  for (auto& [device, disk] : g_disks) {
    if (disk.changed) {
      if (disk.fuse)
        sync();  // each file was flushed on its own; this adds the names
      else if (syncfs(disk.dir_fd) != 0)
        disk.failed = true;
      disk.changed = false;
    }
    ok = ok && !disk.failed;
  }
  fflush(stdout);
  HonourHeldSignal();
  return ok;
}

}  // namespace host
}  // namespace zq
