// Looking at a name and changing it one step at a time on POSIX systems,
// for the take-back and for the record of what the patch did. Nothing here
// follows a symbolic link to change what it leads to: lstat and O_NOFOLLOW
// look at the name itself, rename and unlink act on it.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "digest.h"
#include "names.h"
#include "platform/platform.h"
#include "platform/posix_host.h"

namespace zq {
namespace host {

namespace {


void CannotTell(Look* out, int error) {
  out->kind = kCannotTell;
  out->why = WhyOf(error);
  out->size = -1;
}

// Reads the regular file open as `fd` (`size` bytes by its fstat) once:
// the window's bytes, and the digest of the rest; false when a read fails.
bool ReadContent(int fd, long long size, long long window_offset, unsigned char* window, int window_size,
                 unsigned char* digest, bool window_only) {
  static unsigned char chunk[1 << 20];
  if (window_size > 0) memset(window, 0, static_cast<size_t>(window_size));
  if (window_only) {
    for (int done = 0; done < window_size && window_offset + done < size;) {
      ssize_t n = pread(fd, window + done, static_cast<size_t>(window_size - done),
                        static_cast<off_t>(window_offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      done += static_cast<int>(n);
    }
    return true;
  }
  long long window_end = window_offset + window_size;
  DigestBegin();
  for (long long at = 0; at < size;) {
    ssize_t n = pread(fd, chunk, sizeof chunk, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // shorter since: what was there is what is told
    long long end = at + n;
    // The part before the window, the window's own bytes, the part after.
    long long before_end = end < window_offset ? end : window_offset;
    if (before_end > at) DigestAdd(chunk, static_cast<size_t>(before_end - at));
    long long in_start = at > window_offset ? at : window_offset;
    long long in_end = end < window_end ? end : window_end;
    if (in_end > in_start)
      memcpy(window + (in_start - window_offset), chunk + (in_start - at), static_cast<size_t>(in_end - in_start));
    long long after_start = at > window_end ? at : window_end;
    if (end > after_start) DigestAdd(chunk + (after_start - at), static_cast<size_t>(end - after_start));
    at = end;
  }
  DigestEnd(digest);
  return true;
}

// Opens the name `full` for reading, never blocking (a FIFO), never as a
// terminal, and never through a link unless `follow`.
int OpenToRead(const char* full, bool follow) {
  return openat(AT_FDCWD, full, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
}

// Whether the name is a regular file (not a link), as lstat says now.
Why RegularFileAt(const DiskPath& path) {
  struct stat st;
  if (lstat(path.full, &st) != 0) return WhyOf(errno);
  return S_ISREG(st.st_mode) ? kWhyNone : kWhyFailed;
}

}  // namespace

Why WhyOf(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return kWhyDenied;
    case ETXTBSY:
      return kWhyHeld;
    case ENOSPC:
    case EDQUOT:
      return kWhyFull;
    default:
      return kWhyFailed;
  }
}

void LookAt(const char* path, long long window_offset, unsigned char* window, int window_size, Look* out,
            bool window_only) {
  out->kind = kNothing;
  out->why = kWhyNone;
  out->size = -1;
  memset(out->digest, 0, sizeof out->digest);
  DiskPath p = Resolve(path);
  if (p.unsure) return CannotTell(out, EIO);
  if (KnownAbsent(p)) return;
  struct stat st;
  if (lstat(p.full, &st) != 0) {
    // Only a name known to be free is missing: any other answer is none.
    if (errno != ENOENT && errno != ENOTDIR) CannotTell(out, errno);
    return;
  }
  bool link = S_ISLNK(st.st_mode);
  if (!link && !S_ISREG(st.st_mode)) {
    out->kind = kOther;
    return;
  }
  out->kind = link ? kLink : kFile;
  int fd = OpenToRead(p.full, link);
  if (fd < 0) {
    int error = errno;
    // Gone since, or a link put there since, or a link to nothing.
    if (link || error == ENOENT) {
      if (!link) out->kind = kNothing;
      return;
    }
    if (error == ELOOP) {
      out->kind = kLink;
      return;
    }
    return CannotTell(out, error);
  }
  if (fstat(fd, &st) != 0) {
    CannotTell(out, errno);
  } else if (!S_ISREG(st.st_mode)) {
    if (!link) out->kind = kOther;
  } else if (!ReadContent(fd, st.st_size, window_offset, window, window_size, out->digest, window_only)) {
    CannotTell(out, errno);
  } else {
    out->size = st.st_size;
  }
  close(fd);
}

void HonourInterruption() { HonourHeldSignal(); }

Why MoveOver(const char* from, const char* path) {
  DiskPath source = Resolve(from);
  DiskPath target = Resolve(path);
  if (source.unsure || target.unsure) return kWhyFailed;
  Why why = RegularFileAt(source);
  if (why == kWhyNone) why = RegularFileAt(target);
  if (why != kWhyNone) return why;
  HoldSignals();
  why = kWhyFailed;
  if (NoteDiskChanged(target.dir)) why = rename(source.full, target.full) == 0 ? kWhyNone : WhyOf(errno);
  // From the change on, a signal waits until this file is told.
  DeferSignals();
  ReleaseSignalsLater();
  return why;
}

Why MoveAside(const char* from, const char* to) {
  DiskPath source = Resolve(from);
  DiskPath target = Resolve(to);
  if (source.unsure || target.unsure) return kWhyFailed;
  Why why = RegularFileAt(source);
  if (why != kWhyNone) return why;
  HoldSignals();
  why = kWhyFailed;
  if (NoteDiskChanged(target.dir)) why = RenameNoReplace(source.full, target.full) ? kWhyNone : WhyOf(errno);
  if (why == kWhyNone) NoteCreatedIn(target.dir, target.leaf, target.full, false);
  DeferSignals();
  ReleaseSignalsLater();
  return why;
}

Why RemoveFile(const char* path) {
  DiskPath target = Resolve(path);
  if (target.unsure) return kWhyFailed;
  Why why = RegularFileAt(target);
  if (why != kWhyNone) return why;
  HoldSignals();
  why = kWhyFailed;
  if (NoteDiskChanged(target.dir)) why = unlink(target.full) == 0 ? kWhyNone : WhyOf(errno);
  DeferSignals();
  ReleaseSignalsLater();
  return why;
}

Kind RemoveFolder(const char* path, Why* why) {
  *why = kWhyFailed;
  DiskPath target = Resolve(path);
  if (target.unsure) return kCannotTell;
  // Looked at first, never through a link: only a folder is removed, and
  // its disk is noted as changing only while it is there.
  struct stat st;
  if (lstat(target.full, &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      *why = WhyOf(errno);
      return kCannotTell;
    }
    *why = kWhyNone;
    return kNothing;
  }
  if (!S_ISDIR(st.st_mode)) {
    *why = kWhyNone;
    return S_ISLNK(st.st_mode) ? kLink : S_ISREG(st.st_mode) ? kFile : kOther;
  }
  if (!NoteDiskChanged(target.dir)) return kCannotTell;
  HoldSignals();
  // rmdir never follows a link either: one put there since fails it.
  int error = rmdir(target.full) == 0 ? 0 : errno;
  DeferSignals();
  ReleaseSignalsLater();
  *why = kWhyNone;
  if (error == 0) NoteRemovedFolder(target);
  if (error == 0 || error == ENOENT) return kNothing;
  if (error == ENOTEMPTY || error == EEXIST || error == ENOTDIR) return kOther;
  *why = WhyOf(error);
  return kCannotTell;
}

long long ReadWhole(const char* path, unsigned char* out, long long size, Look* look) {
  LookAt(path, 0, nullptr, 0, look);
  if (look->kind != kFile || look->size > size) return -1;
  DiskPath p = Resolve(path);
  int fd = OpenToRead(p.full, false);
  if (fd < 0) {
    CannotTell(look, errno);
    return -1;
  }
  long long got = 0;
  while (got < size) {
    ssize_t n = pread(fd, out + got, static_cast<size_t>(size - got), static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      CannotTell(look, errno);
      got = -1;
      break;
    }
    if (n == 0) break;
    got += n;
  }
  // A read that ends before the length the look found (a disk that stops
  // answering) has not read the file.
  if (got >= 0 && got != look->size) {
    CannotTell(look, EIO);
    got = -1;
  }
  close(fd);
  return got;
}

void StandingOf(const char* path, Standing* out) {
  out->kind = kNothing;
  out->why = kWhyNone;
  out->links = 0;
  out->read_only = false;
  DiskPath p = Resolve(path);
  struct stat st;
  if (p.unsure) {
    out->kind = kCannotTell;
    out->why = kWhyFailed;
  } else if (lstat(p.full, &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      out->kind = kCannotTell;
      out->why = WhyOf(errno);
    }
  } else if (S_ISLNK(st.st_mode)) {
    out->kind = kLink;
  } else if (!S_ISREG(st.st_mode)) {
    out->kind = kOther;
  } else {
    out->kind = kFile;
    out->links = static_cast<int>(st.st_nlink);
    out->read_only = (st.st_mode & 0222) == 0;
  }
}

Why MakeWritable(const char* path) {
  DiskPath p = Resolve(path);
  if (p.unsure) return kWhyFailed;
  int fd = OpenToRead(p.full, false);
  if (fd < 0) return WhyOf(errno);
  struct stat st;
  Why why = kWhyFailed;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    why = fchmod(fd, (st.st_mode & 07777) | S_IWUSR) == 0 ? kWhyNone : WhyOf(errno);
  close(fd);
  return why;
}

Why WriteDurably(const char* path, long long offset, const unsigned char* data, int size,
                 bool before_next_change, bool cut) {
  DiskPath p = Resolve(path);
  if (p.unsure) return kWhyFailed;
  // Open for reading too: fusefat refuses writes through a descriptor open
  // for writing alone.
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = openat(AT_FDCWD, p.full, flags | O_CREAT | O_EXCL, 0666);
  bool made = fd >= 0;
  if (!made && errno == EEXIST) fd = openat(AT_FDCWD, p.full, flags);
  if (fd < 0) return WhyOf(errno);
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  for (int done = 0; ok && done < size;) {
    ssize_t n = pwrite(fd, data + done, static_cast<size_t>(size - done), static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<int>(n);
  }
  // What lay beyond (a write cut short) is cut off where the disk can: a
  // reader stops at the first segment that is not whole anyway, and some
  // FUSE disks (fusefat) cannot shorten a file.
  if (ok && cut && st.st_size > offset + size) (void)!ftruncate(fd, static_cast<off_t>(offset + size));
  // Where the next change flushes the whole disk first, that flush serves.
  bool later = ok && before_next_change && FlushedBeforeNextChange(p.dir);
  ok = ok && (later || fsync(fd) == 0);
  Why why = ok ? kWhyNone : WhyOf(errno);
  close(fd);
  if (made) {
    NoteCreatedIn(p.dir, p.leaf, p.full, false);
    // A new name is on disk once its folder is.
    int dir = later ? -1 : openat(AT_FDCWD, p.dir[0] == '\0' ? "." : p.dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!later && (dir < 0 || (fsync(dir) != 0 && errno != EINVAL))) why = kWhyFailed;
    if (dir >= 0) close(dir);
  }
  return why;
}

// ---- One run at a time ----
//
// The lock is an open file description's lock (F_OFD_SETLK) on the first
// byte of the lock file: it conflicts with another run's, and with the
// record locks Wine takes for a Windows program's LockFileEx on that byte,
// and the system lets it go when the process ends, however it ends. The
// file is removed while still locked, so a run that opened it meanwhile
// finds, once it gets the lock, that the name no longer leads to it, and
// opens the name again.

namespace {

int g_lock = -1;
char g_lock_name[64];

// Tries to take the lock at `name` once: kWhyNone when taken (its file
// open as `*taken`), kWhyHeld when another run holds it, else what stood in
// the way; `*gone` when what it locked is no longer at the name (the run
// before removed it).
Why TryLock(const char* name, int* taken, bool* gone) {
  int fd = open(name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return WhyOf(errno);
  struct stat held, named;
  if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
    close(fd);
    return kWhyFailed;
  }
  struct flock lock;
  memset(&lock, 0, sizeof lock);
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = 1;
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    int error = errno;
    close(fd);
    return error == EAGAIN || error == EACCES ? kWhyHeld : WhyOf(error);
  }
  if (fstatat(AT_FDCWD, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
      named.st_ino == held.st_ino) {
    *taken = fd;
    return kWhyNone;
  }
  close(fd);
  *gone = true;
  return kWhyFailed;
}

}  // namespace

void LetGoRunLock() {
  if (g_lock < 0) return;
  unlink(g_lock_name);
  close(g_lock);
  g_lock = -1;
}

Why RunLock(const char* name, bool hold) {
  if (!hold) {
    // An interruption meanwhile would remove the name again, maybe another
    // run's new lock.
    HoldSignals();
    LetGoRunLock();
    ReleaseSignals();
    return kWhyNone;
  }
  if (g_lock >= 0) return kWhyNone;
  size_t length = strlen(name);
  if (length >= sizeof g_lock_name) return kWhyFailed;
  memcpy(g_lock_name, name, length + 1);
  // Each removal by the run before costs one more try; a few in a row mean
  // runs are coming and going: another holds it by now.
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = -1;
    bool gone = false;
    Why why = TryLock(name, &fd, &gone);
    if (gone) continue;
    if (why == kWhyNone) g_lock = fd;
    return why;
  }
  return kWhyHeld;
}

bool HasNameLike(const char* prefix, const char* suffix) {
  DIR* dir = opendir(".");
  if (dir == nullptr) return false;
  char folded_prefix[64], folded_suffix[64], name[512];
  int prefix_length = FoldCase(prefix, static_cast<int>(strlen(prefix)), folded_prefix, sizeof folded_prefix);
  int suffix_length = FoldCase(suffix, static_cast<int>(strlen(suffix)), folded_suffix, sizeof folded_suffix);
  bool found = false;
  while (!found && prefix_length >= 0 && suffix_length >= 0) {
    struct dirent* e = readdir(dir);
    if (e == nullptr) break;
    int n = FoldCase(e->d_name, static_cast<int>(strlen(e->d_name)), name, sizeof name);
    found = n >= prefix_length + suffix_length && memcmp(name, folded_prefix, static_cast<size_t>(prefix_length)) == 0 &&
            memcmp(name + n - suffix_length, folded_suffix, static_cast<size_t>(suffix_length)) == 0;
  }
  closedir(dir);
  return found;
}

}  // namespace host
}  // namespace zq
