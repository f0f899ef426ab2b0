// Changing files on Linux and other POSIX systems: the steps file_change.cpp
// and map_update.cpp decide, done with the system's calls.
//
// A batch's new contents and kept backups are written, then put on disk by
// one flush of each disk they went to (syncfs), then moved into place. A new
// file is written without a name where the system allows (O_TMPFILE), so no
// unfinished file is ever seen. What a disk can do decides how a file's old
// content is kept: where the disk has true hard links, as a second link to
// the file's bytes, which the replacement then leaves to the backup alone;
// elsewhere (FUSE disks: NTFS, exFAT, FAT) as a copy, flushed file by file.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "archive.h"
#include "digest.h"
#include "leftovers.h"
#include "misc.h"
#include "names.h"
#include "platform/platform.h"
#include "platform/posix_host.h"

namespace zq {
namespace host {

bool RenameNoReplace(const char* from, const char* to) {
  // Called by number: not every C library has a function for it.
  const unsigned kNoReplace = 1;  // RENAME_NOREPLACE
  if (syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, kNoReplace) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st;  // a disk that cannot promise it: look first
  return lstat(to, &st) != 0 && errno == ENOENT && rename(from, to) == 0;
}

namespace {

struct Disk {
  dev_t device;
  int dir_fd;     // a directory on it, for syncfs
  bool fuse;      // its own flushes reach the disk only file by file
  bool can_link;  // hard links that the disk keeps as such
  bool changed;   // written since the last Flush
  bool failed;    // a flush of this run could not be confirmed
};

// The disks met so far, in the order met; each directory notes its own
// (DirectoryNote: its number + 1).
Arena g_disk_memory;
unsigned g_disk_count = 0;

static_assert(sizeof(Disk) % 8 == 0, "records lie back to back");

Disk& DiskAt(unsigned i) { return reinterpret_cast<Disk*>(g_disk_memory.base)[i]; }

Disk* DiskOf(const char* dir) {
  const char* name = dir[0] == '\0' ? "." : dir;
  unsigned* note = DirectoryNote(dir);
  if (note != nullptr && *note != 0) return &DiskAt(*note - 1);
  struct stat st;
  if (stat(name, &st) != 0) return nullptr;
  for (unsigned i = 0; i < g_disk_count; ++i) {
    if (DiskAt(i).device != st.st_dev) continue;
    if (note != nullptr) *note = i + 1;
    return &DiskAt(i);
  }
  Disk* made = static_cast<Disk*>(Take(&g_disk_memory, sizeof(Disk)));
  if (made == nullptr) return nullptr;
  if (note != nullptr) *note = g_disk_count + 1;
  ++g_disk_count;
  Disk& disk = *made;
  disk.device = st.st_dev;
  disk.fuse = disk.can_link = disk.changed = disk.failed = false;
  disk.dir_fd = openat(AT_FDCWD, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
int CreatePart(const char* part, mode_t mode) {
  int fd = openat(AT_FDCWD, part, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd >= 0 || errno != EEXIST) return fd;
  if (unlink(part) != 0) return -1;
  return openat(AT_FDCWD, part, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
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
bool CopyTo(int from, const struct stat& like, const char* part, const Disk& disk, bool flush_now) {
  int out = CreatePart(part, like.st_mode & 0777);
  if (out < 0) return false;
  bool ok = CopyContent(from, out);
  int error = ok ? 0 : errno;
  KeepOwnerAndMode(out, like);
  if (ok && flush_now && !disk.fuse && fsync(out) != 0) {
    ok = false;
    error = errno;
  }
  if (!Finish(out, disk) && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) unlink(part);
  errno = error;  // what stood in the way, for the caller
  return ok;
}

bool CopyFileTo(const char* from, const char* part, const Disk& disk, bool flush_now) {
  // Never blocks on a FIFO or a device put at the name: only a regular file
  // is read.
  int in = openat(AT_FDCWD, from, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  errno = 0;
  bool ok = fstat(in, &st) == 0 && S_ISREG(st.st_mode) && CopyTo(in, st, part, disk, flush_now);
  int error = errno;
  close(in);
  errno = error;
  return ok;
}

// A path the system can name.
struct PathText {
  char text[kDiskPathSize];
};

// Writes to `out` the path of the name beside the name `leaf` in `dir`
// with `suffix` (ending in kPartSuffix, so it is never a game file), as
// every program forms it (leftovers.h); false when the system could not
// name it.
bool Beside(const char* dir, const char* leaf, const char* suffix, PathText* out) {
  size_t dir_length = strlen(dir);
  if (dir_length + 1 >= sizeof out->text) return false;
  char* p = out->text;
  if (dir_length > 0) {
    memcpy(p, dir, dir_length);
    p += dir_length;
    if (!(dir_length == 1 && dir[0] == '/')) *p++ = '/';
  }
  return LeafBeside(leaf, static_cast<int>(strlen(leaf)), suffix, p, static_cast<int>(out->text + sizeof out->text - p)) >= 0;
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

// Whether `a` and `b` hold the same `size` bytes, compared a block of words
// at a time: a C library's own comparison may go byte by byte, which costs
// a second run over large files more than reading them.
bool SameBytes(const unsigned char* a, const unsigned char* b, size_t size) {
  size_t at = 0;
  for (; at + 32 <= size; at += 32) {
    uint64_t x[4], y[4];
    memcpy(x, a + at, sizeof x);
    memcpy(y, b + at, sizeof y);
    if (((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) != 0) return false;
  }
  return memcmp(a + at, b + at, size - at) == 0;
}

// Whether two regular files hold the same bytes: 1, 0, or -1 when that
// cannot be told (a read failed).
int SameContent(const char* a, const char* b) {
  int fa = openat(AT_FDCWD, a, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  int fb = openat(AT_FDCWD, b, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat sa, sb;
  int same = fa >= 0 && fb >= 0 && fstat(fa, &sa) == 0 && fstat(fb, &sb) == 0 ? 1 : -1;
  if (same == 1 && (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size)) same = 0;
  static unsigned char ca[1 << 16], cb[1 << 16];
  for (off_t at = 0; same == 1 && at < sa.st_size;) {
    ssize_t n = pread(fa, ca, sizeof ca, at);
    ssize_t m = n > 0 ? pread(fb, cb, static_cast<size_t>(n), at) : -1;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || m != n)
      same = -1;  // a read failed, or a file changed size meanwhile
    else if (!SameBytes(ca, cb, static_cast<size_t>(n)))
      same = 0;
    at += n;
  }
  if (fa >= 0) close(fa);
  if (fb >= 0) close(fb);
  return same;
}

}  // namespace

// ---------------------------------------------------------------------------
// A batch's new contents and kept backups (file_change.cpp decides the
// steps): a new content is written beside its file, or without a name for a
// file not there yet; an old content is kept as a second link where the disk
// has true hard links, else as a copy.

namespace {

// One slot of the batch in hand: where its new content lies until placed.
// Its names are kept in the batch's memory.
struct Slot {
  Disk* disk;
  const char* dir;
  const char* leaf;
  const char* full;
  int unnamed_fd;    // a new file's content, written with O_TMPFILE
  const char* part;  // or its named neighbour (null: none)
};

// The batch in hand; its memory serves every batch in turn.
Arena g_batch;
Slot* g_slots = nullptr;
int g_slot_count = 0;

const char* KeepText(const PathText& path) { return Keep(&g_batch, path.text, strlen(path.text)); }

void CloseUnnamed(Slot& s) {
  if (s.unnamed_fd < 0) return;
  close(s.unnamed_fd);
  s.unnamed_fd = -1;
  --g_unnamed_open;
}

// Whether the regular file `path`, `size` bytes long, holds exactly `data`:
// read only as far as the first difference.
bool HoldsAlready(const char* path, const unsigned char* data, int size) {
  int fd = openat(AT_FDCWD, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size;
  static unsigned char chunk[1 << 16];
  for (int at = 0; same && at < size;) {
    ssize_t n = pread(fd, chunk, sizeof chunk, at);
    if (n < 0 && errno == EINTR) continue;
    same = n > 0 && n <= size - at && SameBytes(chunk, data + at, static_cast<size_t>(n));
    if (!same) break;
    // The payload read so far need not stay in memory, as when it is written.
    ReleasePayload(data + at, static_cast<int>(n));
    at += static_cast<int>(n);
  }
  close(fd);
  return same;
}

}  // namespace

bool BeginBatch(int count) {
  HonourHeldSignal();
  DeferSignals();
  HoldSignals();
  Reset(&g_batch);
  g_slot_count = count > 0 ? count : 0;
  g_slots = static_cast<Slot*>(Take(&g_batch, sizeof(Slot) * static_cast<size_t>(g_slot_count)));
  if (g_slots == nullptr) {
    g_slot_count = 0;
    ReleaseSignalsLater();
    return false;
  }
  for (int i = 0; i < g_slot_count; ++i) {
    memset(&g_slots[i], 0, sizeof g_slots[i]);
    g_slots[i].unnamed_fd = -1;
  }
  return true;
}

bool Interrupted() { return SignalHeld(); }

bool Holds(const char* path, const unsigned char* data, int size) {
  DiskPath p = Resolve(path);
  if (p.unsure || !HoldsAlready(p.full, data, size)) return false;
  ReleasePayload(data, size);
  return true;
}

Why WriteNew(int slot, const char* path, const unsigned char* data, int size, bool replacing) {
  if (slot < 0 || slot >= g_slot_count || size < 0) return kWhyFailed;
  Slot& s = g_slots[slot];
  DiskPath target = Resolve(path);
  if (target.unsure) return kWhyFailed;
  size_t full_length = strlen(target.full);
  s.dir = Keep(&g_batch, target.dir, strlen(target.dir));
  s.full = Keep(&g_batch, target.full, full_length);
  if (s.dir == nullptr || s.full == nullptr) return kWhyFailed;
  s.leaf = s.full + full_length - strlen(target.leaf);
  s.disk = DiskOf(s.dir);
  if (s.disk == nullptr) return kWhyFailed;  // no such directory
  struct stat st;
  if (replacing) {
    // Only a regular file is replaced (what a link shows, for its owner and
    // permissions), and only one the account may change.
    static const bool is_root = geteuid() == 0;
    if (stat(s.full, &st) != 0) return WhyOf(errno);
    if (!S_ISREG(st.st_mode)) return kWhyFailed;
    if (!is_root && faccessat(AT_FDCWD, s.full, W_OK, AT_EACCESS) != 0) return WhyOf(errno);
  }
  int fd = -1;
  if (!replacing && CanNameUnnamedFiles() && g_unnamed_open < UnnamedFileBudget()) {
    // A new file is written without a name and named once complete, so no
    // unfinished file is ever seen, nor left behind by a run that is killed.
    fd = openat(AT_FDCWD, s.dir[0] == '\0' ? "." : s.dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  }
  bool unnamed = fd >= 0;
  if (!unnamed) {
    static PathText part;
    if (!Beside(s.dir, s.leaf, kPartSuffix, &part) || (s.part = KeepText(part)) == nullptr) return kWhyFailed;
    fd = CreatePart(s.part, replacing ? (st.st_mode & 0777) : 0666);
    if (fd < 0) {
      s.part = nullptr;
      return WhyOf(errno);
    }
  }
  // A megabyte at a time, each released once written: a large file costs
  // no more memory than a small one.
  bool ok = true;
  for (int done = 0; ok && done < size;) {
    int chunk = size - done < (1 << 20) ? size - done : (1 << 20);
    ok = WriteFully(fd, data + done, static_cast<size_t>(chunk));
    ReleasePayload(data + done, chunk);
    done += chunk;
  }
  int error = ok ? 0 : errno;
  if (replacing) KeepOwnerAndMode(fd, st);
  if (unnamed) {
    if (ok && s.disk->fuse && fsync(fd) != 0) {
      ok = false;
      error = errno;
    }
    s.unnamed_fd = fd;
    ++g_unnamed_open;
  } else if (!Finish(fd, *s.disk) && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) return WhyOf(error);
  s.disk->changed = true;
  return kWhyNone;
}

Why KeepOld(const char* path, bool link, const char* name, const char* copying, const char* kept) {
  DiskPath target = Resolve(path);
  DiskPath backup = Resolve(name);
  if (target.unsure || backup.unsure) return kWhyFailed;
  Disk* disk = DiskOf(target.dir);
  if (disk == nullptr || !NoteDiskChanged(backup.dir)) return kWhyFailed;
  struct stat st;
  // A folder in the backup's place stays, and so does the file.
  if (!KnownAbsent(backup) && lstat(backup.full, &st) == 0 && S_ISDIR(st.st_mode)) return kWhyFailed;
  static PathText ready, part;
  if (!Beside(backup.dir, backup.leaf, kept, &ready)) return kWhyFailed;
  if (disk->can_link && !link) {
    int linked = linkat(AT_FDCWD, target.full, AT_FDCWD, ready.text, 0);
    int why = linked == 0 ? 0 : errno;  // before any other call can change it
    if (linked == 0) return kWhyNone;
    if (why == ENOENT || why == ENOTDIR || why == EEXIST) return WhyOf(why);
    // No links here after all: a copy.
  }
  if (!Beside(backup.dir, backup.leaf, copying, &part)) return kWhyFailed;
  errno = 0;
  if (!CopyFileTo(target.full, part.text, *disk, false)) return errno != 0 ? WhyOf(errno) : kWhyFailed;
  if (!RenameNoReplace(part.text, ready.text)) {
    int error = errno;
    unlink(part.text);
    return WhyOf(error);
  }
  return kWhyNone;
}

bool FlushBatch() {
  bool all_confirmed = true;
  for (unsigned d = 0; d < g_disk_count; ++d) {
    Disk& disk = DiskAt(d);
    // Once a disk has failed to confirm, it gets no more changes this run.
    if (disk.changed && !disk.fuse && (disk.dir_fd < 0 || syncfs(disk.dir_fd) != 0)) disk.failed = true;
    // What this batch wrote on one disk may stand for files on another
    // (the patch's record): a disk written for it that cannot confirm gets
    // no file of the batch changed, on any disk.
    if (disk.changed && disk.failed) all_confirmed = false;
  }
  return all_confirmed;
}

Why PlaceNew(int slot, const char* path, bool replacing) {
  (void)path;  // the slot keeps its name as it was resolved when written
  if (slot < 0 || slot >= g_slot_count) return kWhyFailed;
  Slot& s = g_slots[slot];
  if (s.full == nullptr || s.disk == nullptr || s.disk->failed) return kWhyFailed;
  int error = 0;
  if (s.unnamed_fd >= 0) {
    char proc_path[32] = "/proc/self/fd/";
    char digits[12];
    int n = 0;
    for (unsigned fd = static_cast<unsigned>(s.unnamed_fd); n == 0 || fd > 0; fd /= 10)
      digits[n++] = static_cast<char>('0' + fd % 10);
    size_t at = strlen(proc_path);
    while (n > 0) proc_path[at++] = digits[--n];
    proc_path[at] = '\0';
    if (linkat(AT_FDCWD, proc_path, AT_FDCWD, s.full, AT_SYMLINK_FOLLOW) != 0) error = errno;
    CloseUnnamed(s);
  } else if (s.part != nullptr) {
    bool moved = replacing ? rename(s.part, s.full) == 0 : RenameNoReplace(s.part, s.full);
    if (!moved) error = errno;
    if (!moved) unlink(s.part);
    s.part = nullptr;
  } else {
    return kWhyFailed;
  }
  if (error != 0) return WhyOf(error);
  if (!replacing) NoteCreatedIn(s.dir, s.leaf, s.full, false);
  return kWhyNone;
}

void DropNew(int slot, const char*) {
  if (slot < 0 || slot >= g_slot_count) return;
  Slot& s = g_slots[slot];
  CloseUnnamed(s);
  if (s.part != nullptr) unlink(s.part);
  s.part = nullptr;
}

void EndBatch() {
  for (int i = 0; i < g_slot_count; ++i) DropNew(i, nullptr);
  g_slot_count = 0;
  g_slots = nullptr;
  // A signal that came meanwhile ends the run once the stage has told what
  // changed.
  ReleaseSignalsLater();
}
// ---------------------------------------------------------------------------
// The file held for its change (the map): opened once, checked, saved and
// written through the same descriptor, so what was checked is what is
// written.

namespace {

struct HeldFile {
  bool open;
  int fd;
  struct stat st;
  DiskPath path;
  Disk* disk;
};
// All zeros, so that it costs the program's file nothing.
HeldFile g_held;

// Writes `size` bytes at `offset` of the file open as `fd`.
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
  return true;
}

// The name `name` with `suffix`, beside it on disk.
bool OwnName(const char* name, const char* suffix, DiskPath* resolved, PathText* out) {
  *resolved = Resolve(name);
  return !resolved->unsure && Beside(resolved->dir, resolved->leaf, suffix, out);
}

}  // namespace

void HoldFile(const char* path, bool read_only, Held* out) {
  HonourHeldSignal();
  out->kind = kNothing;
  out->why = kWhyNone;
  out->size = -1;
  out->shared = false;
  DiskPath& target = g_held.path;
  target = Resolve(path);
  if (target.unsure) {
    out->kind = kCannotTell;
    out->why = kWhyFailed;
    return;
  }
  Disk* disk = DiskOf(target.dir);
  if (disk == nullptr) return;  // no such folder
  // Only a regular file is opened, and never in a way that blocks (a FIFO)
  // or that a device would act on.
  struct stat st;
  if (stat(target.full, &st) != 0) {
    int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      // A link to nothing is something at the name all the same.
      if (lstat(target.full, &st) == 0) out->kind = kOther;
      return;
    }
    out->kind = kCannotTell;
    out->why = WhyOf(error);
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    out->kind = kOther;
    return;
  }
  int fd = openat(AT_FDCWD, target.full, (read_only ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT || error == ENOTDIR) return;
    out->kind = kCannotTell;
    out->why = WhyOf(error);
    return;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    out->kind = S_ISREG(st.st_mode) ? kCannotTell : kOther;
    out->why = kWhyFailed;
    close(fd);
    return;
  }
  HoldSignals();
  g_held.open = true;
  g_held.fd = fd;
  g_held.st = st;
  g_held.disk = disk;
  out->kind = kFile;
  out->size = st.st_size;
  // Its content under another name too: the name is a symbolic link, or the
  // content has other links (a second installation, a mod manager's
  // deployment).
  struct stat name;
  out->shared = st.st_nlink > 1 || lstat(target.full, &name) != 0 || S_ISLNK(name.st_mode);
}

Why ReadHeld(long long offset, unsigned char* out, int size) {
  if (!g_held.open) return kWhyFailed;
  for (int done = 0; done < size;) {
    ssize_t n = pread(g_held.fd, out + done, static_cast<size_t>(size - done), static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return WhyOf(errno);
    if (n == 0) return kWhyFailed;  // shorter than it was
    done += static_cast<int>(n);
  }
  return kWhyNone;
}

Why WriteHeld(long long offset, const unsigned char* data, int size) {
  if (!g_held.open) return kWhyFailed;
  if (!NoteDiskChanged(g_held.path.dir)) return kWhyFailed;
  // From the first byte on, a signal waits until the change is told.
  DeferSignals();
  if (!WriteAt(g_held.fd, offset, data, size)) return WhyOf(errno);
  return fsync(g_held.fd) == 0 ? kWhyNone : WhyOf(errno);
}

Why CopyHeld(const char* name, const char* suffix, long long offset, const unsigned char* data, int size) {
  static DiskPath resolved;
  static PathText copy;
  if (!g_held.open || !OwnName(name, suffix, &resolved, &copy)) return kWhyFailed;
  const struct stat& like = g_held.st;
  int out = CreatePart(copy.text, like.st_mode & 0777);
  if (out < 0) return WhyOf(errno);
  bool ok = lseek(g_held.fd, 0, SEEK_SET) == 0 && CopyContent(g_held.fd, out);
  KeepOwnerAndMode(out, like);
  ok = ok && WriteAt(out, offset, data, size);
  int error = ok ? 0 : errno;
  if (ok && !g_held.disk->fuse && fsync(out) != 0) {
    ok = false;
    error = errno;
  }
  if (!Finish(out, *g_held.disk) && ok) {
    ok = false;
    error = errno;
  }
  if (ok) return kWhyNone;
  unlink(copy.text);
  return WhyOf(error);
}

void LetGo() {
  if (g_held.open) close(g_held.fd);
  g_held.open = false;
  ReleaseSignalsLater();
}

Why Place(const char* name, const char* suffix, const char* path) {
  static DiskPath resolved;
  static PathText own;
  if (!OwnName(name, suffix, &resolved, &own)) return kWhyFailed;
  DiskPath target = Resolve(path);
  if (target.unsure) return kWhyFailed;
  struct stat st;
  // A folder in the way stays, and so does the file.
  if (!KnownAbsent(target) && lstat(target.full, &st) == 0 && S_ISDIR(st.st_mode)) return kWhyFailed;
  HoldSignals();
  Why why = kWhyFailed;
  if (NoteDiskChanged(target.dir)) why = rename(own.text, target.full) == 0 ? kWhyNone : WhyOf(errno);
  if (why == kWhyNone) {
    NoteCreated(target, false);
    // Moved over a second link of the same content, the move is taken as
    // done already and leaves the name it came from: drop that.
    if (lstat(own.text, &st) == 0) unlink(own.text);
  }
  DeferSignals();
  ReleaseSignalsLater();
  return why;
}

Why RemoveOwn(const char* name, const char* suffix) {
  static DiskPath resolved;
  static PathText own;
  if (!OwnName(name, suffix, &resolved, &own)) return kWhyFailed;
  return unlink(own.text) == 0 || errno == ENOENT ? kWhyNone : WhyOf(errno);
}

bool FlushChanges() {
  bool ok = true;
  for (unsigned d = 0; d < g_disk_count; ++d) {
    Disk& disk = DiskAt(d);
    if (disk.changed && !FlushDisk(disk)) ok = false;
    disk.changed = false;
    ok = ok && !disk.failed;
  }
  return ok;
}

int SameAs(const char* path, const char* other) {
  DiskPath left = Resolve(path);
  DiskPath file = Resolve(other);
  if (left.unsure || file.unsure) return -1;
  struct stat kept, st;
  if (lstat(left.full, &kept) != 0 || !S_ISREG(kept.st_mode)) return -1;
  if (stat(file.full, &st) != 0) return errno == ENOENT ? 0 : -1;
  if (st.st_ino == kept.st_ino && st.st_dev == kept.st_dev) return 1;
  return SameContent(left.full, file.full);
}

bool FlushedBeforeNextChange(const char* dir) {
  Disk* disk = DiskOf(dir);
  if (disk == nullptr || disk->fuse || disk->failed) return false;
  disk->changed = true;
  return true;
}

bool NoteDiskChanged(const char* dir) {
  Disk* disk = DiskOf(dir);
  if (disk == nullptr || disk->failed) return false;
  disk->changed = true;
  return true;
}

int DiskHolding(const char* path) {
  DiskPath p = Resolve(path);
  if (p.unsure) return -1;
  Disk* disk = DiskOf(p.dir);
  if (disk != nullptr) return static_cast<int>(disk - &DiskAt(0));
  // A folder not made yet lies on the disk of its own folder, and keeps that
  // disk's number, so its files ask nothing more.
  static char folder[kUtf8PathSize];
  const char* cut = strrchr(path, '\\');
  if (cut == nullptr) return -1;
  memmove(folder, path, static_cast<size_t>(cut - path));
  folder[cut - path] = '\0';
  int found = DiskHolding(folder);
  unsigned* note = found >= 0 ? DirectoryNote(p.dir) : nullptr;
  if (note != nullptr) *note = static_cast<unsigned>(found) + 1;
  return found;
}

int RoomToKeep(const char* path, long long* bytes) {
  DiskPath p = Resolve(path);
  if (p.unsure) return -1;
  unsigned listed = ListedType(p);
  if (listed == kNoSuchName) return 0;
  Disk* disk = DiskOf(p.dir);
  if (disk == nullptr) return 0;  // no such folder
  // A regular file, as listed, is kept as a second link: nothing to ask.
  *bytes = 0;
  if (disk->can_link && listed == DT_REG) return 1;
  struct stat st;
  if (lstat(p.full, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
  bool link = S_ISLNK(st.st_mode);
  if (link && stat(p.full, &st) != 0) return 2;
  if (!S_ISREG(st.st_mode)) return 2;
  *bytes = disk->can_link && !link ? 0 : static_cast<long long>(st.st_size);
  return 1;
}

bool DiskRoom(int disk, long long* free_bytes, long long* block_size) {
  if (disk < 0 || static_cast<unsigned>(disk) >= g_disk_count) return false;
  Disk& d = DiskAt(static_cast<unsigned>(disk));
  struct statvfs fs;
  if (d.dir_fd < 0 || fstatvfs(d.dir_fd, &fs) != 0) return false;
  *free_bytes = static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
  *block_size = static_cast<long long>(fs.f_frsize);
  return true;
}

bool Flush() {
  bool ok = true;
  for (unsigned d = 0; d < g_disk_count; ++d) {
    Disk& disk = DiskAt(d);
    if (disk.changed) {
      if (disk.fuse)
        sync();  // each file was flushed on its own; this adds the names
      else if (syncfs(disk.dir_fd) != 0)
        disk.failed = true;
      disk.changed = false;
    }
    ok = ok && !disk.failed;
  }
  ShowWritten();
  HonourHeldSignal();
  return ok;
}

}  // namespace host
}  // namespace zq
