// Small disks of the kinds players keep their games on, made and mounted for
// one test and gone after it: loop images with kernel file systems, images
// served by FUSE drivers, and overlay mounts.
#ifndef ZQ_TESTS_DISKS_H
#define ZQ_TESTS_DISKS_H

#include <sys/types.h>

#include <ostream>
#include <string>
#include <vector>

#include "run_util.h"

namespace zq_e2e {

enum class Driver {
  kKernel,   // mount -o loop of an image
  kFuse,     // a FUSE daemon serving an image, kept in the foreground as our child
  kOverlay,  // overlayfs, its layers on a tmpfs of the given size
};

struct FileSystemKind {
  std::string name;            // as in test names: letters, digits and '_'
  Driver driver;
  int megabytes;               // the image (sparse), or the overlay's tmpfs
  std::vector<std::string> mkfs;    // "{image}" stands for the image file
  std::string program;         // kKernel: the type for mount -t; kFuse: the daemon
  std::vector<std::string> foreground;  // kFuse: flags that keep the daemon attached
  std::string options;         // always given to the mount
  std::string write_option;    // given unless mounted read-only
  std::string nobody_options;  // so that nobody may write where owners are not kept
  bool block_device = false;   // kFuse: the daemon wants a device, not a file
  bool says_full = true;       // a write the disk has no room for fails as such (ENOSPC)
};

inline void PrintTo(const FileSystemKind& kind, std::ostream* out) { *out << kind.name; }

struct MountOptions {
  bool read_only = false;
  bool for_nobody = false;
};

/// The kinds of disk the tests run on, each named as the tests name it.
const std::vector<FileSystemKind>& DiskMatrix();

/// Runs `argv` (looked up on PATH) and waits; its exit status, or -1. What it
/// printed, both streams, goes to `*output` when given.
int RunCommand(const std::vector<std::string>& argv, std::string* output = nullptr);

/// Puts the system folders of administration tools on PATH and makes their
/// messages plain: a fresh machine's environment may have neither.
void PrepareToolEnvironment();

/// One disk of `kind`, unmounted and removed when the object goes, whatever
/// happened meanwhile.
class Disk {
 public:
  explicit Disk(const FileSystemKind& kind);
  ~Disk();
  Disk(const Disk&) = delete;
  Disk& operator=(const Disk&) = delete;

  /// Makes the file system and mounts it: "" or why it cannot be had here.
  std::string Create(const MountOptions& options);
  /// Unmounts and mounts again, so that what was written has gone through
  /// the driver to the disk. On overlayfs the upper layer so far becomes the
  /// top lower layer, so that files laid before are the lower layer's.
  /// "" or what went wrong.
  std::string Remount(const MountOptions& options);
  /// Where the file system is mounted.
  const std::string& root() const { return mount_point_; }

 private:
  std::string Mount(const MountOptions& options);
  std::string Unmount();
  std::string ImageArgument(const std::string& arg) const;

  const FileSystemKind& kind_;
  TempDir work_;  // image, layers, logs and mount point, never on the disk itself
  std::string image_, mount_point_, loop_device_, log_;
  pid_t daemon_ = -1;
  bool mounted_ = false;
  bool tmpfs_mounted_ = false;
  int layers_ = 0;  // overlay: upper layers made so far
};

/// Fills the file system that holds `dir` with a file of zeros until it
/// refuses more, then gives `leave` bytes back. Removed when the object goes.
class Filler {
 public:
  Filler(const std::string& dir, long long leave);
  ~Filler();
  /// "" when the disk was filled, else why not.
  const std::string& error() const { return error_; }
  long long size() const { return size_; }
  void Remove();

 private:
  std::string path_, error_;
  long long size_ = 0;
};

}  // namespace zq_e2e

#endif
