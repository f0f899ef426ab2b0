// Taking the patch back on POSIX systems. Each file changes by one rename
// or one unlink, so at every moment it is either what the patch wrote or
// what the player had, whole; the final Flush puts the names on disk.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "digest.h"
#include "platform/platform.h"
#include "platform/posix_host.h"

namespace zq {
namespace host {

namespace {

// What stands at a name: nothing, a regular file, something else, or what
// cannot be told (the disk failed to say): only a name known to be free is
// taken as missing.
enum Kind { kMissing, kRegular, kOther, kUnknown };

Kind KindAt(const DiskPath& path, struct stat* st) {
  if (KnownAbsent(path)) return kMissing;
  if (lstat(path.full, st) != 0) return errno == ENOENT ? kMissing : kUnknown;
  return S_ISREG(st->st_mode) ? kRegular : kOther;
}

// Whether a file holds something, as far as can be told.
enum Holds { kHoldsNot, kHolds, kCannotTell };

// Opens the regular file at `path` for reading, never blocking (a FIFO put
// there since) and never as a terminal; -1 when it is not one, with
// `*told` false when the disk failed to say.
int OpenRegular(const DiskPath& path, struct stat* st, bool* told) {
  *told = true;
  int fd = openat(AT_FDCWD, path.full, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Gone since, or a link put there since: no file of the patch's.
    *told = errno == ENOENT || errno == ELOOP;
    return -1;
  }
  bool regular = false;
  if (fstat(fd, st) != 0)
    *told = false;
  else
    regular = S_ISREG(st->st_mode);
  if (!regular) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether the files open as `a` and `b`, both `length` bytes, hold the same
// bytes outside the `size` bytes at `offset`.
bool SameOutside(int a, int b, long long length, long long offset, int size) {
  static unsigned char ca[1 << 16], cb[1 << 16];
  for (long long at = 0; at < length;) {
    if (at >= offset && at < offset + size) {
      at = offset + size;
      continue;
    }
    long long stop = at < offset ? offset : length;
    size_t want = stop - at < static_cast<long long>(sizeof ca) ? static_cast<size_t>(stop - at) : sizeof ca;
    ssize_t n = pread(a, ca, want, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    ssize_t m;
    do m = pread(b, cb, static_cast<size_t>(n), static_cast<off_t>(at));
    while (m < 0 && errno == EINTR);
    if (m != n || memcmp(ca, cb, static_cast<size_t>(n)) != 0) return false;
    at += n;
  }
  return true;
}

// Makes the backup the file again, or removes the file the patch added.
TakeBack Undo(const DiskPath& file, const DiskPath& saved, bool has_backup) {
  HoldSignals();
  TakeBack result = kTakeBackFailed;
  if (NoteDiskChanged(file.dir)) {
    if (has_backup) {
      if (rename(saved.full, file.full) == 0) result = kPutBack;
    } else if (unlink(file.full) == 0) {
      result = kRemovedNew;
    }
  }
  // From the first change on, a signal waits until this file is told.
  DeferSignals();
  ReleaseSignalsLater();
  return result;
}

// Where the file and its backup are, with what an interrupted patch run
// left beside them settled; false when the names on disk cannot be known,
// or something of that run stays.
bool Find(const char* path, const char* backup, DiskPath* file, DiskPath* saved) {
  *file = Resolve(path);
  *saved = Resolve(backup);
  if (file->unsure || saved->unsure) return false;
  RecoverLeftovers();
  return SettleLeftoversOf(*file, saved);
}

// Whether the regular file `file` (`st` from its lstat) is `size` bytes
// whose digest is `digest`.
Holds HoldsWhole(const DiskPath& file, struct stat* st, long long size, const unsigned char* digest) {
  if (st->st_size != size) return kHoldsNot;
  bool told;
  int fd = OpenRegular(file, st, &told);
  if (fd < 0) return told ? kHoldsNot : kCannotTell;
  unsigned char found[kDigestSize];
  Holds holds = kHoldsNot;
  if (!DigestFile(fd, found))
    holds = kCannotTell;
  else if (st->st_size == size && memcmp(found, digest, kDigestSize) == 0)
    holds = kHolds;
  close(fd);
  return holds;
}

}  // namespace

TakeBack TakeBackFile(const char* path, const char* backup, long long size,
                      const unsigned char* digest) {
  HonourHeldSignal();
  DiskPath file, saved;
  if (!Find(path, backup, &file, &saved)) return kTakeBackFailed;
  struct stat st, bs;
  Kind backup_kind = KindAt(saved, &bs);
  Kind file_kind = KindAt(file, &st);
  if (backup_kind == kUnknown || file_kind == kUnknown) return kTakeBackFailed;
  Holds holds = file_kind == kRegular ? HoldsWhole(file, &st, size, digest) : kHoldsNot;
  if (holds == kCannotTell) return kTakeBackFailed;
  if (holds == kHoldsNot) return backup_kind == kMissing ? kAsBefore : kChangedSince;
  // A backup that is no file, or the file itself under a second name,
  // holds nothing of what the player had.
  if (backup_kind == kOther || (backup_kind == kRegular && bs.st_ino == st.st_ino && bs.st_dev == st.st_dev))
    return kTakeBackFailed;
  return Undo(file, saved, backup_kind == kRegular);
}

TakeBack TakeBackBlock(const char* path, const char* backup, long long offset,
                       const unsigned char* data, int size) {
  HonourHeldSignal();
  DiskPath file, saved;
  if (!Find(path, backup, &file, &saved)) return kTakeBackFailed;
  struct stat st, bs;
  Kind backup_kind = KindAt(saved, &bs);
  Kind file_kind = KindAt(file, &st);
  if (backup_kind == kUnknown || file_kind == kUnknown) return kTakeBackFailed;
  bool told = true, unreadable = false;
  int fd = file_kind == kRegular ? OpenRegular(file, &st, &told) : -1;
  bool corrected = fd >= 0 && st.st_size >= offset + size && HoldsAt(fd, offset, data, size, &unreadable);
  TakeBack verdict = kPutBack;
  if (!told || unreadable) {
    verdict = kTakeBackFailed;
  } else if (!corrected) {
    verdict = backup_kind == kMissing ? kAsBefore : kChangedSince;
  } else if (backup_kind == kMissing) {
    verdict = kTakeBackFailed;  // corrected, and nothing to put back
  } else {
    int b = backup_kind == kRegular ? OpenRegular(saved, &bs, &told) : -1;
    if (b < 0 || (bs.st_ino == st.st_ino && bs.st_dev == st.st_dev))
      verdict = kTakeBackFailed;
    else if (bs.st_size != st.st_size || !SameOutside(fd, b, st.st_size, offset, size))
      verdict = kChangedSince;
    if (b >= 0) close(b);
  }
  if (fd >= 0) close(fd);
  return verdict == kPutBack ? Undo(file, saved, true) : verdict;
}

}  // namespace host
}  // namespace zq
