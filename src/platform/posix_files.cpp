// Changing files on Linux and other POSIX systems.
//
// A file is never rewritten where it lies (but for the correction's few
// bytes): its new content is written beside it, without a name when the file
// is new, and takes its place in one step once complete and on disk. A batch
// of files is written, flushed once, then put in place.
//
// What a disk can do decides how a file is changed there. Where names can be
// swapped in one step (RENAME_EXCHANGE), a backup is a second link to the
// file's bytes, which the replacement then leaves to the backup alone, and an
// older backup can be put back if the replacement fails. Elsewhere (FUSE
// disks: NTFS, exFAT, FAT) a backup is a copy of its own.
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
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
#include "platform/platform.h"
#include "platform/posix_host.h"

namespace zq {
namespace host {

namespace {

struct Disk {
  int dir_fd = -1;        // a directory on it, for syncfs
  bool fuse = false;      // its own flushes reach the disk only file by file
  bool can_swap = false;  // renameat2 RENAME_EXCHANGE, and hard links
  bool changed = false;   // written since the last Flush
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
        disk.can_swap = true;
        break;
      default:
        break;
    }
  }
  return &disk;
}

// Puts what was written to one disk on it: its own flush for a FUSE disk
// (which does not forward syncfs), one syncfs for the rest.
void FlushDisk(Disk& disk) {
  if (disk.fuse) {
    sync();
  } else if (disk.dir_fd >= 0) {
    syncfs(disk.dir_fd);
  }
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
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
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
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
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

bool Swap(const std::string& a, const std::string& b) {
  return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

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

}  // namespace

// ---------------------------------------------------------------------------
// Changing files

namespace {

// One file of a batch on its way: its new content, and for an existing file
// the backup beside the backup name, both complete before anything changes.
struct Pending {
  Replacement* request = nullptr;
  Disk* disk = nullptr;
  DiskPath target, backup;
  bool exists = false;
  int unnamed_fd = -1;  // a new file's content, written with O_TMPFILE
  std::string part;     // or its named neighbour
  std::string backup_part;
  bool backup_linked = false;  // backup_part is a second link to the file
  bool link_when_placed = false;  // no backup yet: linked under its name then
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
  if (!c.backup_part.empty()) unlink(c.backup_part.c_str());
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
    c.part = c.target.full + kPartSuffix;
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

// Saves the existing file beside its backup name: a second link where the
// disk can swap names, else a copy.
bool SaveBackup(Pending& c, const struct stat& existing) {
  c.backup_part = c.backup.full + kPartSuffix;
  if (c.disk->can_swap && S_ISREG(existing.st_mode) && KnownAbsent(c.backup)) {
    // With no backup yet, a link made under its own name when the file is
    // replaced is the backup: nothing to write or flush before.
    c.link_when_placed = true;
    return true;
  }
  if (c.disk->can_swap && S_ISREG(existing.st_mode)) {
    int linked = linkat(AT_FDCWD, c.target.full.c_str(), AT_FDCWD, c.backup_part.c_str(), 0);
    int why = linked == 0 ? 0 : errno;  // before any other call can change it
    if (why == EEXIST && unlink(c.backup_part.c_str()) == 0) {
      // A leftover of a killed run; anything else in the way (a directory)
      // stops the change, and every older backup stays.
      linked = linkat(AT_FDCWD, c.target.full.c_str(), AT_FDCWD, c.backup_part.c_str(), 0);
      why = linked == 0 ? 0 : errno;
    }
    if (linked == 0) {
      c.backup_linked = true;
      return true;
    }
    if (why == ENOENT || why == ENOTDIR || why == EEXIST) {
      c.backup_part.clear();  // gone meanwhile, or a name in the way: leave both be
      return false;
    }
    // No links here after all: a copy.
  }
  return CopyFileTo(c.target.full, c.backup_part, *c.disk, false);
}

void Prepare(Pending& c) {
  const Replacement& r = *c.request;
  c.target = Resolve(r.path);
  c.disk = DiskOf(c.target.dir);
  if (c.disk == nullptr) return;  // no such directory
  struct stat st;
  c.exists = !KnownAbsent(c.target) && lstat(c.target.full.c_str(), &st) == 0;
  if (c.exists) {
    // What could not be opened for writing is not replaced either.
    static const bool is_root = geteuid() == 0;
    if (S_ISDIR(st.st_mode)) return;
    if (!is_root && faccessat(AT_FDCWD, c.target.full.c_str(), W_OK, AT_EACCESS) != 0) return;
    if (S_ISLNK(st.st_mode) && stat(c.target.full.c_str(), &st) != 0) c.exists = false;
  }
  if (!WriteNew(c, c.exists ? &st : nullptr)) {
    Discard(c);
    return;
  }
  if (c.exists) {
    c.backup = Resolve(r.backup);
    if (!SaveBackup(c, st)) {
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
  }
  if (ok) NoteCreated(c.target, false);
  return ok;
}

enum Placed { kPlaced, kNotPlaced, kCannotSwap };

// The backup, linked, is put under its name by swapping it with an older one
// when there is one, so that one swap back restores it; the file's new
// content then takes its place.
Placed PlaceWithLinkedBackup(Pending& c) {
  const char* backup = c.backup.full.c_str();
  struct stat older;
  bool had_older = !KnownAbsent(c.backup) && lstat(backup, &older) == 0;
  // A directory under the backup's name stays; so does the file.
  if (had_older && S_ISDIR(older.st_mode)) return kNotPlaced;
  if (had_older) {
    if (!Swap(c.backup_part, c.backup.full))
      return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ? kCannotSwap : kNotPlaced;
  } else if (!RenameNoReplace(c.backup_part, c.backup.full)) {
    return kNotPlaced;
  }
  if (rename(c.part.c_str(), c.target.full.c_str()) == 0) {
    if (had_older) unlink(c.backup_part.c_str());
    return kPlaced;
  }
  // Put back exactly as it was: the older backup under its name.
  if (had_older)
    Swap(c.backup_part, c.backup.full);
  else
    unlink(backup);
  return kNotPlaced;
}

bool PlaceWithCopiedBackup(Pending& c) {
  struct stat older;
  bool had_older = lstat(c.backup.full.c_str(), &older) == 0;
  if (had_older && S_ISDIR(older.st_mode)) return false;
  bool swapped = had_older && c.disk->can_swap && Swap(c.backup_part, c.backup.full);
  if (!swapped && rename(c.backup_part.c_str(), c.backup.full.c_str()) != 0) return false;
  if (rename(c.part.c_str(), c.target.full.c_str()) == 0) {
    if (swapped) unlink(c.backup_part.c_str());
    return true;
  }
  // Without a swap the older backup has already given way to this complete
  // copy of the unchanged file; the file itself is as it was either way.
  if (swapped) Swap(c.backup_part, c.backup.full);
  return false;
}

// Puts an existing file's backup and new content in place; false leaves the
// file as it was and nothing of the change behind.
// Links the file under its backup's free name, then moves the new content
// over the file; false leaves both as they were.
bool PlaceWithNewLink(Pending& c) {
  if (linkat(AT_FDCWD, c.target.full.c_str(), AT_FDCWD, c.backup.full.c_str(), 0) != 0) return false;
  if (rename(c.part.c_str(), c.target.full.c_str()) == 0) return true;
  unlink(c.backup.full.c_str());
  return false;
}

bool PlaceExisting(Pending& c) {
  bool placed = false;
  if (c.link_when_placed) {
    placed = PlaceWithNewLink(c);
    // The name was taken meanwhile, or no link could be made: a copy of its
    // own, flushed now, since the batch's flush has passed.
    if (!placed && CopyFileTo(c.target.full, c.backup_part, *c.disk, true))
      placed = PlaceWithCopiedBackup(c);
  } else if (c.backup_linked) {
    switch (PlaceWithLinkedBackup(c)) {
      case kPlaced:
        placed = true;
        break;
      case kNotPlaced:
        break;
      case kCannotSwap:
        // Not on this disk after all: the backup gets bytes of its own,
        // flushed now, since the batch's flush has passed.
        c.disk->can_swap = false;
        unlink(c.backup_part.c_str());
        c.backup_linked = false;
        if (CopyFileTo(c.target.full, c.backup_part, *c.disk, true)) placed = PlaceWithCopiedBackup(c);
        break;
    }
  } else {
    placed = PlaceWithCopiedBackup(c);
  }
  if (!placed) {
    Discard(c);
    return false;
  }
  NoteCreated(c.backup, false);
  return true;
}

}  // namespace

void ReplaceFiles(Replacement* files, int count) {
  HoldSignals();
  std::vector<Pending> changes(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    files[i].outcome = kUnchanged;
    changes[static_cast<size_t>(i)].request = &files[i];
    Prepare(changes[static_cast<size_t>(i)]);
  }
  // Every new content and copied backup is on disk before any file changes,
  // so a power cut leaves each file old, or new with its backup beside it.
  for (auto& [device, disk] : g_disks)
    if (disk.changed && !disk.fuse) syncfs(disk.dir_fd);
  for (Pending& c : changes) {
    if (!c.ready) continue;
    if (!c.exists) {
      if (PlaceNew(c)) c.request->outcome = kChangedNoBackup;
    } else if (PlaceExisting(c)) {
      c.request->outcome = kChangedWithBackup;
    }
  }
  ReleaseSignals();
}

Update UpdateInPlace(const char* path, const char* backup, long long offset,
                     const unsigned char* data, int size) {
  DiskPath target = Resolve(path);
  Disk* disk = DiskOf(target.dir);
  if (disk == nullptr) return kUpdateNoFile;
  int in = open(target.full.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno == ENOENT || errno == ENOTDIR ? kUpdateNoFile : kUpdateNoBackup;
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return kUpdateNoFile;
  }
  HoldSignals();
  // The file is written where it lies, so its backup is a true copy: on disk,
  // under its name, before the first byte changes.
  DiskPath saved = Resolve(backup);
  std::string part = saved.full + kPartSuffix;
  bool backed_up = CopyTo(in, st, part, *disk, true);
  close(in);
  if (backed_up && rename(part.c_str(), saved.full.c_str()) != 0) {
    unlink(part.c_str());
    backed_up = false;
  }
  if (!backed_up) {
    ReleaseSignals();
    return kUpdateNoBackup;
  }
  NoteCreated(saved, false);
  FlushDisk(*disk);
  disk->changed = true;

  Update result = kUpdated;
  int fd = open(target.full.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    result = kUpdateNoFile;
  } else if (fstat(fd, &st) != 0 || st.st_size < offset + size) {
    close(fd);
    result = kUpdateTooShort;
  } else {
    const unsigned char* p = data;
    off_t at = static_cast<off_t>(offset);
    bool ok = true;
    for (int left = size; ok && left > 0;) {
      ssize_t n = pwrite(fd, p, static_cast<size_t>(left), at);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) {
        p += n;
        at += n;
        left -= static_cast<int>(n);
      }
    }
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!ok) {
      // Back as it was: the backup's bytes, whole, in its place.
      std::string restore = target.full + kPartSuffix;
      if (CopyFileTo(saved.full, restore, *disk, true) && rename(restore.c_str(), target.full.c_str()) != 0)
        unlink(restore.c_str());
      FlushDisk(*disk);
      result = kUpdateFailed;
    }
  }
  ReleaseSignals();
  return result;
}

void Flush() {
  for (auto& [device, disk] : g_disks) {
    if (!disk.changed) continue;
    FlushDisk(disk);
    disk.changed = false;
  }
  fflush(stdout);
}

}  // namespace host
}  // namespace zq
