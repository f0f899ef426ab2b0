// Files on Linux: each primitive one system call, or close to it, its
// answer mapped to what the program understands. Nothing here chooses what
// to do about an answer: that is decided above the seam, once for every
// system.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix_host.h"

namespace zq {
namespace host {

namespace posix {

static_assert(kDiskPathSize == PATH_MAX, "a path the system names fits, and only such a one");

bool DiskPathOf(const char* path, char (&out)[kDiskPathSize]) {
  if (path[0] == '\0') {
    out[0] = '.';
    out[1] = '\0';
    return true;
  }
  int i = 0;
  for (; path[i] != '\0'; ++i) {
    if (i == kDiskPathSize - 1) return false;
    out[i] = path[i] == '\\' ? '/' : path[i];
  }
  out[i] = '\0';
  return true;
}

Why WhyOf(int error) {
  switch (error) {
    case 0:
      return kWhyFailed;  // the call failed without saying why
    case EACCES:
    case EPERM:
    case EROFS:
      return kWhyDenied;
    case ETXTBSY:  // a program running from the file
      return kWhyHeld;
    case ENOSPC:
    case EDQUOT:
      return kWhyFull;
    case ENOENT:
    case ENOTDIR:  // a name on the way is not a folder: no such folder
      return kWhyMissing;
    case EEXIST:
      return kWhyExists;
    case ELOOP:  // O_NOFOLLOW met a link at the name
      return kWhyLink;
    case ENOTEMPTY:
      return kWhyNotEmpty;
    case EXDEV:
    case EOPNOTSUPP:
    case ENOSYS:
      return kWhyUnsupported;
    case ENAMETOOLONG:
      return kWhyTooLong;
    default:
      return kWhyFailed;
  }
}

// What stands at `path`, asked where a call that wanted a folder there said
// ENOTDIR: a link (O_NOFOLLOW on a folder's link says so), something else
// in its place, or a name on the way that is not a folder.
Why WhyNotAFolder(const char* path) {
  struct stat st;
  if (lstat(path, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? kWhyMissing : WhyOf(errno);
  if (S_ISLNK(st.st_mode)) return kWhyLink;
  return S_ISDIR(st.st_mode) ? kWhyFailed : kWhyExists;
}

}  // namespace posix

using posix::DiskPathOf;
using posix::kDiskPathSize;
using posix::WhyNotAFolder;
using posix::WhyOf;

namespace {

// One bit for each descriptor Open opened through a link at the name (or
// where the name no longer led to what was opened): StatOpen tells it. The
// system keeps no such fact about a descriptor, so the host does, for as
// many as it lets the program hold (see OpenFilesAllowed).
const int kTracked = 65536;
unsigned char g_not_at_own_name[kTracked / 8];

void NoteOwnName(int fd, bool own) {
  if (fd < 0 || fd >= kTracked) return;
  unsigned char bit = static_cast<unsigned char>(1u << (fd % 8));
  if (own)
    g_not_at_own_name[fd / 8] &= static_cast<unsigned char>(~bit);
  else
    g_not_at_own_name[fd / 8] |= bit;
}

bool AtOwnName(int fd) {
  if (fd < 0 || fd >= kTracked) return true;
  return (g_not_at_own_name[fd / 8] & (1u << (fd % 8))) == 0;
}

void Tell(const struct stat& st, bool own, Stat* out) {
  if (S_ISREG(st.st_mode))
    out->type = kTypeFile;
  else if (S_ISDIR(st.st_mode))
    out->type = kTypeFolder;
  else if (S_ISLNK(st.st_mode))
    out->type = kTypeLink;
  else
    out->type = kTypeOther;
  out->size = static_cast<long long>(st.st_size);
  out->links = static_cast<int>(st.st_nlink);
  out->read_only = (st.st_mode & 0222) == 0;
  out->at_own_name = own;
  out->disk = static_cast<unsigned long long>(st.st_dev);
  out->id = static_cast<unsigned long long>(st.st_ino);
}

void TellNone(Stat* out) {
  memset(out, 0, sizeof *out);
  out->type = kTypeNone;
}

}  // namespace

Why StatOf(const char* path, Stat* out) {
  TellNone(out);
  char p[kDiskPathSize];
  if (!DiskPathOf(path, p)) return kWhyTooLong;
  struct stat st;
  if (lstat(p, &st) != 0) {
    int error = errno;
    // Nothing at the name, or no folder on the way to it: an answer.
    if (error == ENOENT || error == ENOTDIR) return kWhyNone;
    return WhyOf(error);
  }
  // lstat looks at the name itself: whatever it tells lies there.
  Tell(st, true, out);
  return kWhyNone;
}

Why StatOpen(File file, Stat* out) {
  TellNone(out);
  struct stat st;
  if (fstat(file, &st) != 0) return WhyOf(errno);
  Tell(st, AtOwnName(file), out);
  return kWhyNone;
}

Why Open(const char* path, int flags, File* out) {
  *out = -1;
  char p[kDiskPathSize];
  if (!DiskPathOf(path, p)) return kWhyTooLong;
  const bool follow = (flags & kOpenFollow) != 0;
  const bool unnamed = (flags & kOpenUnnamed) != 0;
  // Never waits on a FIFO or a device, never takes a terminal as the
  // program's, never leaks into a program started from this one.
  int how = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (!follow) how |= O_NOFOLLOW;
  if (unnamed) {
    // O_EXCL would make it a file that can never be named: left out.
    how |= O_TMPFILE | O_RDWR;
  } else {
    if ((flags & kOpenRead) && (flags & kOpenWrite))
      how |= O_RDWR;
    else if (flags & kOpenWrite)
      how |= O_WRONLY;
    else
      how |= O_RDONLY;
    // O_EXCL refuses whatever stands at the name, a link to nothing too:
    // a new file is never written through anything.
    if (flags & kOpenNew)
      how |= O_CREAT | O_EXCL;
    else if (flags & kOpenCreate)
      how |= O_CREAT;
  }
  // Through a link, what was opened lies at its own name only when the name
  // itself is that file: looked at before, and once more after where
  // nothing stood there yet (the open may have made it).
  struct stat named;
  bool named_before = follow && !unnamed && lstat(p, &named) == 0;
  // kOpenDenyWriters: Linux has no lock that keeps other programs from
  // writing a file, so it promises nothing and asks for nothing.
  int fd = openat(AT_FDCWD, p, how, 0666);
  if (fd < 0) {
    int error = errno;
    if (unnamed && (error == EISDIR || error == EOPNOTSUPP)) return kWhyUnsupported;  // a system or
                                                                                        // disk without them
    if (unnamed && error == ENOTDIR) return WhyNotAFolder(p);
    if (error == ELOOP && follow) return kWhyFailed;  // links that lead round in a circle
    if (error == EAGAIN) return kWhyHeld;  // another program holds a lease on the file
    return WhyOf(error);
  }
  bool own = true;
  if (follow && !unnamed) {
    struct stat opened;
    bool named_known = named_before || lstat(p, &named) == 0;
    own = named_known && fstat(fd, &opened) == 0 && !S_ISLNK(named.st_mode) && opened.st_dev == named.st_dev &&
          opened.st_ino == named.st_ino;
    if (!own && fd >= kTracked) {
      // Not a fact the host could keep for so high a descriptor.
      close(fd);
      return kWhyFailed;
    }
  }
  NoteOwnName(fd, own);
  *out = fd;
  return kWhyNone;
}

Why Read(File file, long long offset, unsigned char* out, int size, int* got) {
  *got = 0;
  if (size < 0) return kWhyFailed;
  for (;;) {
    ssize_t n = pread(file, out, static_cast<size_t>(size), static_cast<off_t>(offset));
    if (n >= 0) {
      *got = static_cast<int>(n);
      return kWhyNone;
    }
    if (errno != EINTR) return WhyOf(errno);
  }
}

Why Write(File file, long long offset, const unsigned char* data, int size) {
  if (size < 0) return kWhyFailed;
  off_t at = static_cast<off_t>(offset);
  for (int left = size; left > 0;) {
    errno = 0;
    ssize_t n = pwrite(file, data, static_cast<size_t>(left), at);
    if (n < 0 && errno == EINTR) continue;
    // A disk that took nothing says why only through errno, if at all.
    if (n <= 0) return WhyOf(errno);
    data += n;
    at += n;
    left -= static_cast<int>(n);
  }
  return kWhyNone;
}

Why Truncate(File file, long long size) {
  for (;;) {
    if (ftruncate(file, static_cast<off_t>(size)) == 0) return kWhyNone;
    if (errno != EINTR) return WhyOf(errno);
  }
}

Why Sync(File file) { return fsync(file) == 0 ? kWhyNone : WhyOf(errno); }

Why Close(File file) {
  NoteOwnName(file, true);
  // After EINTR the descriptor is gone all the same on Linux: closing it
  // again could close another file opened meanwhile.
  if (close(file) == 0 || errno == EINTR) return kWhyNone;
  return WhyOf(errno);
}

Why CopyAttributes(File from, File to) {
  struct stat like;
  if (fstat(from, &like) != 0) return WhyOf(errno);
  // Owner first: a change of owner clears the set-id bits the mode then
  // gives back. A disk that keeps neither (FAT), or an account that may not
  // give a file away, leaves the new file as it was made: its content is
  // what counts.
  if ((like.st_uid != geteuid() || like.st_gid != getegid()) && fchown(to, like.st_uid, like.st_gid) != 0) {
  }
  if (fchmod(to, like.st_mode & 07777) != 0) {
  }
  return kWhyNone;
}

Why MakeWritable(const char* path) {
  char p[kDiskPathSize];
  if (!DiskPathOf(path, p)) return kWhyTooLong;
  int fd = openat(AT_FDCWD, p, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return WhyOf(errno);
  struct stat st;
  Why why = kWhyNone;
  if (fstat(fd, &st) != 0 || fchmod(fd, (st.st_mode & 07777) | S_IWUSR) != 0) why = WhyOf(errno);
  close(fd);
  return why;
}

Why MayWrite(const char* path) {
  char p[kDiskPathSize];
  if (!DiskPathOf(path, p)) return kWhyTooLong;
  // The effective ids, as an open for writing would be judged.
  return faccessat(AT_FDCWD, p, W_OK, AT_EACCESS) == 0 ? kWhyNone : WhyOf(errno);
}

Why Lock(File file) {
  // A lock of the open file description: another descriptor's conflicts
  // with it even in this process, Wine takes the same record lock for a
  // Windows program's LockFileEx on that byte, and the system lets it go
  // when the file is closed or the process ends, however it ends.
  struct flock lock;
  memset(&lock, 0, sizeof lock);
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  if (fcntl(file, F_OFD_SETLK, &lock) == 0) return kWhyNone;
  int error = errno;
  // Both mean another holds a lock on that byte.
  if (error == EAGAIN || error == EACCES) return kWhyHeld;
  return WhyOf(error);
}

}  // namespace host
}  // namespace zq
