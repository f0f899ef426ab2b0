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

// What stands at a name: nothing, a regular file, or something else.
enum Kind { kMissing, kRegular, kOther };

Kind KindAt(const DiskPath& path, struct stat* st) {
  if (KnownAbsent(path) || lstat(path.full, st) != 0) return kMissing;
  return S_ISREG(st->st_mode) ? kRegular : kOther;
}

// Opens the regular file at `path` for reading, never blocking (a FIFO put
// there since) and never as a terminal; -1 when it is not one.
int OpenRegular(const DiskPath& path, struct stat* st) {
  int fd = openat(AT_FDCWD, path.full, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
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
// left beside them settled; false when the names on disk cannot be known.
bool Find(const char* path, const char* backup, DiskPath* file, DiskPath* saved) {
  *file = Resolve(path);
  *saved = Resolve(backup);
  if (file->unsure || saved->unsure) return false;
  RecoverLeftovers();
  return true;
}

}  // namespace

TakeBack TakeBackFile(const char* path, const char* backup, long long size,
                      const unsigned char* digest) {
  HonourHeldSignal();
  DiskPath file, saved;
  if (!Find(path, backup, &file, &saved)) return kTakeBackFailed;
  struct stat st, bs;
  Kind backup_kind = KindAt(saved, &bs);
  bool holds = false;
  if (KindAt(file, &st) == kRegular && st.st_size == size) {
    int fd = OpenRegular(file, &st);
    unsigned char found[kDigestSize];
    holds = fd >= 0 && st.st_size == size && DigestFile(fd, found) && memcmp(found, digest, kDigestSize) == 0;
    if (fd >= 0) close(fd);
  }
  if (!holds) return backup_kind == kMissing ? kAsBefore : kChangedSince;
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
  int fd = KindAt(file, &st) == kRegular ? OpenRegular(file, &st) : -1;
  bool corrected = fd >= 0 && st.st_size >= offset + size && HoldsAt(fd, offset, data, size);
  TakeBack verdict = kPutBack;
  if (!corrected) {
    verdict = backup_kind == kMissing ? kAsBefore : kChangedSince;
  } else if (backup_kind == kMissing) {
    verdict = kTakeBackFailed;  // corrected, and nothing to put back
  } else {
    int b = backup_kind == kRegular ? OpenRegular(saved, &bs) : -1;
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
