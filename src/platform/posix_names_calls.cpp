// Names on Linux: giving, moving and removing them, and listing a folder's.
// Each acts on the name itself: rename, link, unlink and rmdir never
// follow a link at the last step of a path.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix_host.h"

namespace zq {
namespace host {

using posix::DiskPathOf;
using posix::kDiskPathSize;
using posix::WhyOf;

Why NameFile(File file, const char* path) {
  char p[kDiskPathSize];
  if (!DiskPathOf(path, p)) return kWhyTooLong;
  // A file without a name is named through its descriptor where the
  // system lets an account do that to a file it opened itself (since Linux
  // 6.10; earlier ones ask for a privilege, and say ENOENT without it)...
  if (linkat(file, "", AT_FDCWD, p, AT_EMPTY_PATH) == 0) return kWhyNone;
  if (errno != ENOENT && errno != EPERM && errno != EINVAL) return WhyOf(errno);
  // ...else through its entry in /proc, which leads to the file itself.
  char proc[32] = "/proc/self/fd/";
  char digits[12];
  int n = 0;
  for (unsigned fd = static_cast<unsigned>(file); n == 0 || fd > 0; fd /= 10)
    digits[n++] = static_cast<char>('0' + fd % 10);
  size_t at = strlen(proc);
  while (n > 0) proc[at++] = digits[--n];
  proc[at] = '\0';
  if (linkat(AT_FDCWD, proc, AT_FDCWD, p, AT_SYMLINK_FOLLOW) == 0) return kWhyNone;
  return WhyOf(errno);
}

Why Exchange(const char* from, const char* to) {
  char a[kDiskPathSize], b[kDiskPathSize];
  if (!DiskPathOf(from, a) || !DiskPathOf(to, b)) return kWhyTooLong;
  const unsigned kExchange = 2;  // RENAME_EXCHANGE
  if (syscall(SYS_renameat2, AT_FDCWD, a, AT_FDCWD, b, kExchange) == 0) return kWhyNone;
  int error = errno;
  // EINVAL: a disk that cannot swap two names; ENOSYS: a system without
  // renameat2.
  if (error == EINVAL || error == ENOSYS) return kWhyUnsupported;
  return WhyOf(error);
}

Why Rename(const char* from, const char* to, bool replace) {
  char a[kDiskPathSize], b[kDiskPathSize];
  if (!DiskPathOf(from, a) || !DiskPathOf(to, b)) return kWhyTooLong;
  if (replace) return rename(a, b) == 0 ? kWhyNone : WhyOf(errno);
  // Called by number: not every C library has a function for it.
  const unsigned kNoReplace = 1;  // RENAME_NOREPLACE
  if (syscall(SYS_renameat2, AT_FDCWD, a, AT_FDCWD, b, kNoReplace) == 0) return kWhyNone;
  int error = errno;
  // EINVAL: a disk that cannot promise the name stays free (some FUSE
  // disks); ENOSYS: a system older than the call. There the name is looked
  // at first, which is all such a disk allows.
  if (error != EINVAL && error != ENOSYS) return WhyOf(error);
  struct stat st;
  if (lstat(b, &st) == 0) return kWhyExists;
  if (errno != ENOENT) return WhyOf(errno);
  return rename(a, b) == 0 ? kWhyNone : WhyOf(errno);
}

Why Link(const char* from, const char* to) {
  char a[kDiskPathSize], b[kDiskPathSize];
  if (!DiskPathOf(from, a) || !DiskPathOf(to, b)) return kWhyTooLong;
  // Without AT_SYMLINK_FOLLOW a link at `from` gets the second name itself.
  // EPERM is also what a disk without such names (FAT) says: DiskOf tells
  // which disks have them.
  if (linkat(AT_FDCWD, a, AT_FDCWD, b, 0) == 0) return kWhyNone;
  return WhyOf(errno);
}

Why Remove(const char* path) {
  char p[kDiskPathSize];
  if (!DiskPathOf(path, p)) return kWhyTooLong;
  if (unlink(p) == 0) return kWhyNone;
  // EISDIR: a folder stands at the name, which this never removes.
  if (errno == EISDIR) return kWhyExists;
  return WhyOf(errno);
}

Why MakeFolder(const char* path) {
  char p[kDiskPathSize];
  if (!DiskPathOf(path, p)) return kWhyTooLong;
  return mkdir(p, 0777) == 0 ? kWhyNone : WhyOf(errno);
}

Why RemoveFolder(const char* path) {
  char p[kDiskPathSize];
  if (!DiskPathOf(path, p)) return kWhyTooLong;
  if (rmdir(p) == 0) return kWhyNone;
  int error = errno;
  // ENOTDIR: something that is not a folder stands there (a link to one
  // too: rmdir never follows it). EEXIST: some systems' word for a folder
  // that holds something.
  if (error == ENOTDIR) return kWhyExists;
  if (error == EEXIST) return kWhyNotEmpty;
  return WhyOf(error);
}

Why OpenListing(const char* path, File* out) {
  *out = -1;
  char p[kDiskPathSize];
  if (!DiskPathOf(path, p)) return kWhyTooLong;
  int fd = openat(AT_FDCWD, p, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    *out = fd;
    return kWhyNone;
  }
  int error = errno;
  if (error != ENOTDIR) return WhyOf(error);
  // O_DIRECTORY says ENOTDIR for what is no folder at the name as for a
  // name on the way that is no folder: the name tells which.
  struct stat st;
  if (stat(p, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? kWhyMissing : WhyOf(errno);
  return kWhyExists;
}

namespace {

// The system's listing records (linux_dirent64: the inode, the next
// record's place, the record's length, the type, the name), read by their
// offsets: a C library need not declare them.
const int kLengthAt = 16, kTypeAt = 18, kNameAt = 19;
// The records of one call; a large request takes them this much at a time.
unsigned char g_records[32768];

char TypeByte(unsigned char d_type) {
  switch (d_type) {
    case DT_REG:
      return static_cast<char>(kTypeFile);
    case DT_DIR:
      return static_cast<char>(kTypeFolder);
    case DT_LNK:
      return static_cast<char>(kTypeLink);
    case DT_UNKNOWN:  // the disk does not keep it in its listing
      return static_cast<char>(kTypeNone);
    default:
      return static_cast<char>(kTypeOther);
  }
}

}  // namespace

Why ReadListing(File listing, char* out, int size, int* got) {
  *got = 0;
  if (size < 0) return kWhyFailed;
  int written = 0;
  for (;;) {
    // Each record is longer than what it becomes (its header alone is 19
    // bytes), so no more record bytes are asked for than there is room
    // left: every name the call hands over fits, and nothing need be read
    // again (a FUSE disk's listing cannot always go back).
    size_t ask = static_cast<size_t>(size - written);
    if (ask > sizeof g_records) ask = sizeof g_records;
    long n;
    do {
      n = syscall(SYS_getdents64, listing, g_records, ask);
    } while (n < 0 && errno == EINTR);
    // Too little room left for the next record: what was written is this
    // call's, the record the next call's.
    if (n < 0 && errno == EINVAL && written > 0) break;
    if (n < 0) return WhyOf(errno);
    if (n == 0) break;  // past the last
    for (long at = 0; at < n;) {
      const unsigned char* record = g_records + at;
      unsigned short length;
      memcpy(&length, record + kLengthAt, sizeof length);
      const char* name = reinterpret_cast<const char*>(record + kNameAt);
      size_t name_length = strnlen(name, static_cast<size_t>(length - kNameAt));
      bool dots = name[0] == '.' && (name_length == 1 || (name_length == 2 && name[1] == '.'));
      if (!dots) {
        out[written++] = TypeByte(record[kTypeAt]);
        memcpy(out + written, name, name_length);
        written += static_cast<int>(name_length);
        out[written++] = '\0';
      }
      at += length;
    }
    // Records of "." and ".." alone tell nothing yet: the next ones.
    if (written > 0) break;
  }
  *got = written;
  return kWhyNone;
}

}  // namespace host
}  // namespace zq
