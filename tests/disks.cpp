#include "disks.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace zq_e2e {

namespace {

// Empty parts leave no separator behind, so an option that does not apply can be passed as "":
// {"loop", "", "x"} joined with "," gives "loop,x".
std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

// Also turns the one-line answer of losetup into a bare device path by dropping its newline.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // A failing tool's last words say why; the rest is noise in a skip message.
  const size_t kKeep = 400;
  if (text.size() > kKeep) text = "..." + text.substr(text.size() - kKeep);
  return text;
}

bool OnPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// Runs in the forked child only. The descriptors made by dup2 stay open across exec, while the
// callers' own, opened close-on-exec, do not.
[[noreturn]] void ExecWithOutputTo(const std::vector<std::string>& argv, int output) {
  int null = open("/dev/null", O_RDONLY);
  dup2(null, 0);
  dup2(output, 1);
  dup2(output, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  dprintf(output, "cannot run %s: %s\n", args[0], strerror(errno));
  // _exit rather than exit: the child must not run the parent's exit handlers or flush its copied
  // stdio buffers. 127 is what a shell gives for a command it cannot run.
  _exit(127);
}

// Whether `path` is a mount point, as this process sees them.
bool IsMountPoint(const std::string& path) {
  // The fifth field of each line is the mount point. The comparison is exact, so `path` must be
  // absolute with its links resolved, as the Disk constructor makes it.
  std::ifstream info("/proc/self/mountinfo");
  std::string line;
  while (std::getline(info, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    fields >> id >> parent >> device >> root >> point;
    std::string decoded;  // spaces and the like come as \ooo
    for (size_t i = 0; i < point.size(); ++i) {
      if (point[i] == '\\' && i + 3 < point.size()) {
        // "/a\040b" becomes "/a b": three octal digits make one byte, and i moves past them.
        decoded += static_cast<char>(strtol(point.substr(i + 1, 3).c_str(), nullptr, 8));
        i += 3;
      } else {
        decoded += point[i];
      }
    }
    if (decoded == path) return true;
  }
  return false;
}

// Waits up to `seconds` for our child `pid` to end; true when it has.
bool Reap(pid_t pid, double seconds) {
  // One look every 10 ms: 20 seconds are 2000 looks. A child that was already collected (ECHILD)
  // counts as ended.
  for (int waited = 0; waited < seconds * 100; ++waited) {
    int status;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    usleep(10000);
  }
  return false;
}

std::string ReadLog(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return Trimmed(s.str());
}

// fusefat answers a write to a full disk with EPERM: ask the file system
// whether `piece` more bytes could fit at all.
bool IsFull(int fd, long long piece) {
  // The caller still reports the failed write through errno, which fstatvfs may overwrite, so it
  // is kept and put back.
  int error = errno;
  struct statvfs v;
  bool full = fstatvfs(fd, &v) == 0 && static_cast<long long>(v.f_bavail * v.f_frsize) < piece;
  errno = error;
  return full;
}

}  // namespace

const std::vector<FileSystemKind>& DiskMatrix() {
  static const std::vector<FileSystemKind> kinds = {
      {"ext4", Driver::kKernel, 64, {"mkfs.ext4", "-q", "-F", "{image}"}, "ext4", {}, "", "", ""},
      // 300 MB is the least mkfs.xfs makes; the image is sparse.
      {"xfs", Driver::kKernel, 300, {"mkfs.xfs", "-q", "-f", "{image}"}, "xfs", {}, "", "", ""},
      {"btrfs", Driver::kKernel, 128, {"mkfs.btrfs", "-q", "-f", "{image}"}, "btrfs", {}, "", "", ""},
      // Layers on a tmpfs: the installation is laid in a lower layer, so the
      // patcher's changes are copies up.
      {"overlayfs", Driver::kOverlay, 48, {}, "overlay", {}, "", "", ""},
      // The FUSE daemons stay in the foreground, so that their end tells when
      // the image is complete: ntfs-3g through no_detach, exfat-fuse only
      // through -d (its debug output goes to a log).
      {"ntfs_3g", Driver::kFuse, 48, {"mkntfs", "-F", "-Q", "-q", "{image}"}, "ntfs-3g", {},
       "allow_other,no_detach", "", "uid=65534,gid=65534"},
      {"lowntfs_3g", Driver::kFuse, 48, {"mkntfs", "-F", "-Q", "-q", "{image}"}, "lowntfs-3g", {},
       "allow_other,no_detach", "", "uid=65534,gid=65534"},
      // As root, exfat-fuse serves only block devices: a loop device.
      {"exfat_fuse", Driver::kFuse, 48, {"mkfs.exfat", "{image}"}, "mount.exfat-fuse", {"-d"}, "allow_other", "",
       "uid=65534,gid=65534", true},
      // FAT16 at this size. fusefat keeps long names and their case; it mounts
      // read-only unless told, and tells a full disk as a failure of its own.
      {"fat_fusefat", Driver::kFuse, 48, {"mkfs.vfat", "{image}"}, "fusefat", {"-f"}, "allow_other", "rw+",
       "uid=65534,gid=65534", false, false},
  };
  return kinds;
}

// Gives the exit status, or -1 when the command could not be started or was ended by a signal;
// `output` receives stdout and stderr together.
int RunCommand(const std::vector<std::string>& argv, std::string* output) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) ExecWithOutputTo(argv, out[1]);
  // The parent's copy of the write end must go, or the read below would never see the end of the
  // output. Reading comes before waitpid because a child that fills the pipe would otherwise wait
  // for us while we wait for it.
  close(out[1]);
  std::string seen;
  char chunk[4096];
  ssize_t n;
  while ((n = read(out[0], chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) seen.append(chunk, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  if (output != nullptr) *output = seen;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PrepareToolEnvironment() {
  // mkfs, losetup and mount.* live in sbin, which a non-login root shell or
  // a CI job may not have on PATH.
  const char* path = getenv("PATH");
  std::string value = path != nullptr ? path : "";
  for (const char* dir : {"/usr/local/sbin", "/usr/sbin", "/sbin", "/usr/local/bin", "/usr/bin", "/bin"}) {
    // Colons on both sides make whole entries match: "/sbin" is not taken as present because
    // "/usr/sbin" is. Missing directories go last, so the caller's own order still wins.
    if ((":" + value + ":").find(std::string(":") + dir + ":") == std::string::npos)
      value += std::string(value.empty() ? "" : ":") + dir;
  }
  setenv("PATH", value.c_str(), 1);
  // Keeps the tools' messages untranslated, whatever the machine's language.
  setenv("LC_ALL", "C", 1);
}

Disk::Disk(const FileSystemKind& kind) : kind_(kind) {
  char real[PATH_MAX];
  std::string base = realpath(work_.path().c_str(), real) != nullptr ? real : work_.path();
  image_ = base + "/disk.img";
  mount_point_ = base + "/mnt";
  log_ = base + "/driver.log";
  mkdir(mount_point_.c_str(), 0755);
}

// The loop device can be detached only once nothing is mounted from it, and the tmpfs can go only
// after the overlay that uses its layers.
Disk::~Disk() {
  Unmount();
  if (!loop_device_.empty()) RunCommand({"losetup", "-d", loop_device_});
  if (tmpfs_mounted_ && umount2((work_ / "layers").c_str(), 0) != 0)
    umount2((work_ / "layers").c_str(), MNT_DETACH);
}

std::string Disk::ImageArgument(const std::string& arg) const {
  return arg == "{image}" ? image_ : arg;
}

// Tools and /dev/fuse are checked before anything is made, so a machine that lacks them gets a
// plain reason.
std::string Disk::Create(const MountOptions& options) {
  std::vector<std::string> needed = {"mount"};
  if (!kind_.mkfs.empty()) needed.push_back(kind_.mkfs[0]);
  if (kind_.driver == Driver::kFuse) needed.push_back(kind_.program);
  if (kind_.block_device) needed.push_back("losetup");
  for (const std::string& tool : needed)
    if (!OnPath(tool)) return tool + " is not installed";
  if (kind_.driver == Driver::kFuse && access("/dev/fuse", R_OK | W_OK) != 0)
    return std::string("no FUSE here: /dev/fuse: ") + strerror(errno);

  std::string output;
  if (kind_.driver == Driver::kOverlay) {
    std::string layers = work_ / "layers";
    mkdir(layers.c_str(), 0755);
    std::string size = "size=" + std::to_string(kind_.megabytes) + "m,mode=0755";
    if (mount("tmpfs", layers.c_str(), "tmpfs", 0, size.c_str()) != 0)
      return std::string("cannot mount a tmpfs for the layers: ") + strerror(errno);
    // Set before Mount, so the destructor removes the tmpfs even when the overlay fails to mount.
    tmpfs_mounted_ = true;
    mkdir((layers + "/lower0").c_str(), 0755);
    return Mount(options);
  }

  int fd = open(image_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // Gives the image its full length without writing it: 64 megabytes are 64 << 20 = 67108864
  // bytes.
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(kind_.megabytes) << 20) != 0) {
    if (fd >= 0) close(fd);
    return "cannot make the image: " + std::string(strerror(errno));
  }
  close(fd);
  std::vector<std::string> mkfs;
  for (const std::string& arg : kind_.mkfs) mkfs.push_back(ImageArgument(arg));
  if (RunCommand(mkfs, &output) != 0) return Join(mkfs, " ") + " failed: " + Trimmed(output);
  if (kind_.block_device) {
    if (RunCommand({"losetup", "--find", "--show", image_}, &output) != 0)
      return "no loop device: " + Trimmed(output);
    loop_device_ = Trimmed(output);
  }
  std::string error = Mount(options);
  if (!error.empty() || options.read_only) return error;
  // Some drivers fall back to read-only when they may not write here.
  std::string probe = mount_point_ + "/probe";
  int written = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (written < 0) return "mounted, but it cannot be written to: " + std::string(strerror(errno));
  close(written);
  unlink(probe.c_str());
  return "";
}

std::string Disk::Mount(const MountOptions& options) {
  // Used by the FUSE branch only; the other two add "ro" themselves, and nothing for a writable
  // mount.
  std::string mode = options.read_only ? "ro" : kind_.write_option;
  std::string nobody = options.for_nobody ? kind_.nobody_options : "";
  std::string output;
  switch (kind_.driver) {
    case Driver::kKernel: {
      std::string all = Join({"loop", options.read_only ? "ro" : "", kind_.options, nobody}, ",");
      if (RunCommand({"mount", "-t", kind_.program, "-o", all, image_, mount_point_}, &output) != 0)
        return "mount -t " + kind_.program + " failed: " + Trimmed(output);
      break;
    }
    // Each mount gets a fresh upper layer, and the earlier ones become lower layers. With layers_
    // at 3 the lower list is upper2:upper1:lower0, so files written before a remount are then seen
    // through a lower layer.
    case Driver::kOverlay: {
      std::string layers = work_ / "layers";
      ++layers_;
      std::string upper = layers + "/upper" + std::to_string(layers_);
      std::string work = layers + "/work" + std::to_string(layers_);
      mkdir(upper.c_str(), 0755);
      mkdir(work.c_str(), 0755);
      std::vector<std::string> lower;  // the latest first
      for (int i = layers_ - 1; i >= 1; --i) lower.push_back(layers + "/upper" + std::to_string(i));
      lower.push_back(layers + "/lower0");
      std::string all = Join({options.read_only ? "ro" : "", kind_.options, "lowerdir=" + Join(lower, ":"),
                              "upperdir=" + upper, "workdir=" + work},
                             ",");
      if (RunCommand({"mount", "-t", "overlay", "overlay", "-o", all, mount_point_}, &output) != 0)
        return "mount -t overlay failed: " + Trimmed(output);
      break;
    }
    case Driver::kFuse: {
      std::vector<std::string> argv = {kind_.program};
      argv.insert(argv.end(), kind_.foreground.begin(), kind_.foreground.end());
      argv.push_back("-o");
      argv.push_back(Join({kind_.options, mode, nobody}, ","));
      argv.push_back(loop_device_.empty() ? image_ : loop_device_);
      argv.push_back(mount_point_);
      int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      pid_t pid = fork();
      if (pid == 0) ExecWithOutputTo(argv, log);
      close(log);
      if (pid < 0) return "fork failed";
      daemon_ = pid;
      // The daemon stays our child: its end, after the unmount, is when its
      // last writes have reached the image.
      for (int waited = 0; !IsMountPoint(mount_point_); ++waited) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
          // waitpid has collected the process, so its number may be used again; Unmount must
          // neither wait for it nor signal it.
          daemon_ = -1;
          return Join(argv, " ") + " failed: " + ReadLog(log_);
        }
        // About ten seconds, at 10 ms a round.
        if (waited > 1000) {
          kill(pid, SIGKILL);
          Reap(pid, 5);
          daemon_ = -1;
          return Join(argv, " ") + " never mounted: " + ReadLog(log_);
        }
        usleep(10000);
      }
      break;
    }
  }
  mounted_ = true;
  return "";
}

// Can be called again without harm, since mounted_ and daemon_ are cleared on the way.
std::string Disk::Unmount() {
  std::string error;
  if (mounted_) {
    int result = -1;
    // Something of ours may still hold a file open for a moment (a patcher
    // that is ending): try a while before detaching the mount.
    for (int i = 0; i < 100; ++i) {
      // Only EBUSY is worth another try, for about two seconds in all; another error ends the loop
      // at once.
      result = umount2(mount_point_.c_str(), 0);
      if (result == 0 || errno != EBUSY) break;
      usleep(20000);
    }
    if (result != 0) {
      error = std::string("unmounting failed: ") + strerror(errno);
      umount2(mount_point_.c_str(), MNT_DETACH);
    }
    mounted_ = false;
  }
  if (daemon_ > 0) {
    // The driver gets 20 seconds to write out what it holds, then SIGTERM, and SIGKILL only after
    // 5 more.
    if (!Reap(daemon_, 20)) {
      error += (error.empty() ? "" : "; ") + kind_.program + " did not end after the unmount";
      kill(daemon_, SIGTERM);
      if (!Reap(daemon_, 5)) {
        kill(daemon_, SIGKILL);
        Reap(daemon_, 5);
      }
    }
    daemon_ = -1;
  }
  return error;
}

std::string Disk::Remount(const MountOptions& options) {
  std::string error = Unmount();
  // After a failed unmount the old driver may still be using the image, so it is not mounted a
  // second time.
  if (!error.empty()) return error;
  return Mount(options);
}

// Takes all the room it can get, then gives `leave` bytes back.
Filler::Filler(const std::string& dir, long long leave) : path_(dir + "/filler.bin") {
  int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error_ = std::string("cannot create the filler: ") + strerror(errno);
    return;
  }
  // Reserving space is quick where the file system can; elsewhere zeros are
  // written. Smaller and smaller pieces take the disk to its last block.
  static const std::string zeros(1 << 20, '\0');
  bool can_allocate = true;
  // With 100 MiB free, one piece of 64 MiB fits, then one of 32 and one of 4; each size is
  // repeated until it no longer fits, down to 512 bytes.
  for (long long piece = 1LL << 26; piece >= 512 && error_.empty(); piece /= 2) {
    for (;;) {
      if (can_allocate) {
        if (fallocate(fd, 0, static_cast<off_t>(size_), static_cast<off_t>(piece)) == 0) {
          size_ += piece;
          continue;
        }
        if (errno == EINTR) continue;
        if (errno == ENOSPC || IsFull(fd, piece)) break;
        if (errno != EOPNOTSUPP && errno != ENOSYS) {
          error_ = std::string("fallocate: ") + strerror(errno);
          break;
        }
        // The file system cannot reserve space: from here on zeros are written, starting at the
        // same offset.
        can_allocate = false;
      }
      // `zeros` holds 1 MiB, so no write may ask for more, however large the piece.
      size_t want = static_cast<size_t>(piece < (1 << 20) ? piece : (1 << 20));
      ssize_t n = pwrite(fd, zeros.data(), want, static_cast<off_t>(size_));
      if (n > 0) {
        // A short write counts for what it wrote, and the next one carries on from there.
        size_ += n;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || errno == ENOSPC || IsFull(fd, piece)) break;
      error_ = std::string("write: ") + strerror(errno);
      break;
    }
  }
  // Without this, the length passed to ftruncate would be zero or negative.
  if (error_.empty() && size_ <= leave) error_ = "the disk had no room to fill";
  if (error_.empty() && ftruncate(fd, static_cast<off_t>(size_ - leave)) != 0)
    error_ = std::string("cannot give room back: ") + strerror(errno);
  // Freed blocks may wait for a commit before they can be used again.
  fsync(fd);
  syncfs(fd);
  close(fd);
}

Filler::~Filler() { Remove(); }

void Filler::Remove() {
  if (!path_.empty()) unlink(path_.c_str());
  // An empty path marks the file as gone, so the destructor does nothing after a test has called
  // Remove itself.
  path_.clear();
}

}  // namespace zq_e2e
