// Disks on Linux: what each one is, as the system tells it, and flushing
// them. What the program makes of a disk's facts is decided above.
#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix_host.h"

namespace zq {
namespace host {

using posix::DiskPathOf;
using posix::kDiskPathSize;
using posix::WhyOf;

namespace {

// The kinds of disk the system names by number (statfs's f_type).
const unsigned long kExt = 0xEF53;  // ext2, ext3, ext4
const unsigned long kXfs = 0x58465342;
const unsigned long kBtrfs = 0x9123683E;
const unsigned long kF2fs = 0xF2F52010;
const unsigned long kTmpfs = 0x01021994;
const unsigned long kOverlay = 0x794C7630;
const unsigned long kFuse = 0x65735546;  // NTFS, exFAT, FAT by a program
const unsigned long kFat = 0x4d44;       // vfat and msdos in the kernel

// Opens the folder `p` (the system's form) to flush it.
int OpenFolder(const char* p) { return openat(AT_FDCWD, p, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC); }

}  // namespace

Why DiskOf(const char* folder, DiskFacts* out) {
  out->id = 0;
  out->links = out->unnamed_files = out->flushes_whole = out->flushes_files = out->flushes_folders =
      out->ignores_case = out->exchanges = false;
  char p[kDiskPathSize];
  if (!DiskPathOf(folder, p)) return kWhyTooLong;
  // Followed: a folder that is a link lies on the disk it leads to.
  struct stat st;
  struct statfs fs;
  if (stat(p, &st) != 0 || statfs(p, &fs) != 0) return WhyOf(errno);
  unsigned long type = static_cast<unsigned long>(fs.f_type);
  bool fuse = type == kFuse;
  out->id = static_cast<unsigned long long>(st.st_dev);
  // Hard links the disk keeps as such; a FUSE disk may show a second name
  // and keep a copy, or refuse one.
  out->links = type == kExt || type == kXfs || type == kBtrfs || type == kF2fs || type == kTmpfs || type == kOverlay;
  // An unnamed file is named through /proc; a FUSE disk never has one.
  out->unnamed_files = !fuse && access("/proc/self/fd", X_OK) == 0;
  // FUSE does not forward syncfs to the program behind the disk: only each
  // file's fsync (and sync) reaches it.
  out->flushes_whole = !fuse;
  out->flushes_files = true;
  out->flushes_folders = true;
  out->ignores_case = type == kFat;
  // Two names swapped in one step (renameat2's RENAME_EXCHANGE), as the
  // disks players install to on Linux do; FUSE, FAT, exFAT and NTFS drivers
  // refuse it, or may.
  out->exchanges = type == kExt || type == kXfs || type == kBtrfs || type == kF2fs || type == kTmpfs;
  return kWhyNone;
}

Why DiskRoom(const char* folder, long long* free_bytes, long long* block_size) {
  *free_bytes = 0;
  *block_size = 0;
  char p[kDiskPathSize];
  if (!DiskPathOf(folder, p)) return kWhyTooLong;
  struct statvfs fs;
  if (statvfs(p, &fs) != 0) return WhyOf(errno);
  // f_bavail leaves out what only root may still take.
  *free_bytes = static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
  *block_size = static_cast<long long>(fs.f_frsize);
  return kWhyNone;
}

Why FlushDisk(const char* folder) {
  char p[kDiskPathSize];
  if (!DiskPathOf(folder, p)) return kWhyTooLong;
  int fd = OpenFolder(p);
  if (fd < 0) return WhyOf(errno);
  struct statfs fs;
  Why why = kWhyNone;
  if (fstatfs(fd, &fs) != 0) {
    why = WhyOf(errno);
  } else if (static_cast<unsigned long>(fs.f_type) == kFuse) {
    // syncfs stops short of a FUSE disk; sync reaches it, and says nothing.
    sync();
  } else if (syncfs(fd) != 0) {
    why = WhyOf(errno);
  }
  close(fd);
  return why;
}

Why FlushFolder(const char* folder) {
  char p[kDiskPathSize];
  if (!DiskPathOf(folder, p)) return kWhyTooLong;
  int fd = OpenFolder(p);
  if (fd < 0) return WhyOf(errno);
  Why why = kWhyNone;
  if (fsync(fd) != 0) {
    int error = errno;
    // EINVAL: a disk that cannot flush a folder on its own.
    why = error == EINVAL ? kWhyUnsupported : WhyOf(error);
  }
  close(fd);
  return why;
}

int OpenFilesAllowed() {
  // The first call raises the soft limit as far as the hard one allows, up
  // to what the program could ever want; some are left for the host, the
  // console and the C library.
  static bool raised = false;
  const rlim_t kWanted = 8192;
  const long kSpare = 64;
  // Open tells a file's own name for this many descriptors at most.
  const long kTracked = 65536;
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (!raised) {
    raised = true;
    rlim_t target = limit.rlim_max < kWanted ? limit.rlim_max : kWanted;
    if (limit.rlim_cur < target) {
      limit.rlim_cur = target;
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    }
  }
  long soft = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > static_cast<rlim_t>(kTracked)
                  ? kTracked
                  : static_cast<long>(limit.rlim_cur);
  return soft > kSpare ? static_cast<int>(soft - kSpare) : 0;
}

}  // namespace host
}  // namespace zq
