// The host operations on Linux and other POSIX systems.
//
// Embedded data comes from symbols that the build's payload object defines.
// Paths arrive with '\' separators from an installation made on a system
// that ignores letter case, so each component is matched against what is on
// disk ignoring ASCII case; directory listings are read once and kept.
// A file is never rewritten where it lies: its new content goes to a
// neighbour that is renamed over it once complete, and the interrupting
// signals are held meanwhile so that no file is left between states.
#include "platform.h"

#include <errno.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <unordered_map>
#include <vector>

extern "C" {
extern const unsigned char zq_payload_100[], zq_payload_100_end[];
extern const unsigned char zq_payload_101[], zq_payload_101_end[];
extern const unsigned char zq_catalogue[], zq_catalogue_end[];
}

namespace zq {
namespace host {

const char kPartSuffix[] = ".zq-part";

// ---------------------------------------------------------------------------
// Signals and the console

namespace {

const int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

bool g_stdin_is_terminal = false;
struct termios g_saved_terminal;
volatile sig_atomic_t g_terminal_is_raw = 0;
int g_hold_depth = 0;
sigset_t g_mask_before_hold;

void RestoreTerminalThenDie(int signal_number) {
  if (g_terminal_is_raw) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal);
  // The handler was reset on entry, so this ends the process as the signal
  // would have without us.
  raise(signal_number);
}

void HoldSignals() {
  if (g_hold_depth++ > 0) return;
  sigset_t held;
  sigemptyset(&held);
  for (int s : kHeldSignals) sigaddset(&held, s);
  sigprocmask(SIG_BLOCK, &held, &g_mask_before_hold);
}

// A signal that came while held is delivered here, once the file is whole.
void ReleaseSignals() {
  if (g_hold_depth <= 0 || --g_hold_depth > 0) return;
  sigprocmask(SIG_SETMASK, &g_mask_before_hold, nullptr);
}

// Reads one byte, retrying when a signal that we survive interrupts it.
int ReadByte(unsigned char* byte) {
  for (;;) {
    ssize_t n = read(STDIN_FILENO, byte, 1);
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return -1;
  }
}

// Bytes of a UTF-8 character that follow a lead byte.
int ContinuationBytes(unsigned char lead) {
  if (lead >= 0xC0 && lead < 0xE0) return 1;
  if (lead >= 0xE0 && lead < 0xF0) return 2;
  if (lead >= 0xF0 && lead < 0xF8) return 3;
  return 0;
}

}  // namespace

void ConsoleBegin() {
  g_stdin_is_terminal = isatty(STDIN_FILENO) &&
                        tcgetattr(STDIN_FILENO, &g_saved_terminal) == 0;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = RestoreTerminalThenDie;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int s : kHeldSignals) {
    struct sigaction before;
    // A signal ignored by whoever started us stays ignored.
    if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
      continue;
    sigaction(s, &action, nullptr);
  }
}

void ConsoleEnd() {
  if (g_terminal_is_raw) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal);
  g_terminal_is_raw = 0;
  fflush(stdout);
}

int ReadKey() {
  unsigned char byte = 0;
  if (!g_stdin_is_terminal) {
    fflush(stdout);
    return ReadByte(&byte) == 1 ? byte : -1;
  }

  struct termios raw = g_saved_terminal;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_terminal_is_raw = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  // Echo is off before the question shows, so a key typed the moment it
  // appears is not echoed either.
  fflush(stdout);
  int got = ReadByte(&byte);
  if (got == 1) {
    // The rest of a key that sends several bytes (an escape sequence, or one
    // accented letter in UTF-8) belongs to the same key press.
    int rest = byte == 0x1B ? 16 : ContinuationBytes(byte);
    if (rest > 0) {
      raw.c_cc[VMIN] = 0;
      raw.c_cc[VTIME] = 1;  // tenths of a second
      tcsetattr(STDIN_FILENO, TCSANOW, &raw);
      unsigned char tail[16];
      ssize_t n;
      do {
        n = read(STDIN_FILENO, tail, static_cast<size_t>(rest));
      } while (n < 0 && errno == EINTR);
    }
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal);
  g_terminal_is_raw = 0;
  return got == 1 ? byte : -1;
}

// ---------------------------------------------------------------------------
// Embedded data

const unsigned char* FindPayload(int number, int* size) {
  const unsigned char* begin = nullptr;
  const unsigned char* end = nullptr;
  if (number == 100) {
    begin = zq_payload_100;
    end = zq_payload_100_end;
  } else if (number == 101) {
    begin = zq_payload_101;
    end = zq_payload_101_end;
  } else {
    return nullptr;
  }
  *size = static_cast<int>(end - begin);
  return begin;
}

// The catalogue is a run of records: a 16-bit number, a 16-bit count of
// UTF-16 code units, then the units; all little-endian. Texts are delivered
// as UTF-8, cut before a character that would not fit.
int LoadText(int number, char* out, int out_size) {
  if (out_size <= 0) return 0;
  out[0] = '\0';
  const unsigned char* p = zq_catalogue;
  const unsigned char* end = zq_catalogue_end;
  while (end - p >= 4) {
    int id = p[0] | p[1] << 8;
    int units = p[2] | p[3] << 8;
    p += 4;
    if (end - p < 2 * units) return 0;
    if (id != number) {
      p += 2 * units;
      continue;
    }
    int written = 0;
    for (int i = 0; i < units; ++i) {
      unsigned long c = static_cast<unsigned long>(p[2 * i] | p[2 * i + 1] << 8);
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
        unsigned long low =
            static_cast<unsigned long>(p[2 * i + 2] | p[2 * i + 3] << 8);
        if (low >= 0xDC00 && low < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
      unsigned char bytes[4];
      int n;
      if (c < 0x80) {
        bytes[0] = static_cast<unsigned char>(c);
        n = 1;
      } else if (c < 0x800) {
        bytes[0] = static_cast<unsigned char>(0xC0 | c >> 6);
        bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        n = 2;
      } else if (c < 0x10000) {
        bytes[0] = static_cast<unsigned char>(0xE0 | c >> 12);
        bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        n = 3;
      } else {
        bytes[0] = static_cast<unsigned char>(0xF0 | c >> 18);
        bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        n = 4;
      }
      if (written + n > out_size - 1) break;
      memcpy(out + written, bytes, static_cast<size_t>(n));
      written += n;
    }
    out[written] = '\0';
    return written;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Paths

namespace {

struct DiskPath {
  std::string dir;   // directory on disk, "" for the working directory
  std::string leaf;  // the last component as it is (or will be) on disk
  std::string full;
};

// Names in a directory, by their ASCII-lower-case form; filled on the first
// name that is not found spelled exactly, and kept up to date with what this
// run creates.
std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::string>>>
    g_listings;
// Directories already resolved: given form -> form on disk.
std::unordered_map<std::string, std::string> g_resolved_dirs;

std::string Fold(const std::string& name) {
  std::string folded = name;
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return folded;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir == "/") return dir + name;
  return dir + "/" + name;
}

void LoadListing(const std::string& dir) {
  auto& listing = g_listings[dir];
  DIR* stream = opendir(dir.empty() ? "." : dir.c_str());
  if (stream == nullptr) return;
  while (struct dirent* e = readdir(stream)) listing[Fold(e->d_name)].push_back(e->d_name);
  closedir(stream);
}

void NoteCreated(const DiskPath& path) {
  auto listing = g_listings.find(path.dir);
  if (listing == g_listings.end()) return;
  auto& names = listing->second[Fold(path.leaf)];
  for (const std::string& n : names)
    if (n == path.leaf) return;
  names.push_back(path.leaf);
}

std::string ResolveName(const std::string& dir, const std::string& name) {
  if (name.empty() || name == "." || name == "..") return name;
  auto listing = g_listings.find(dir);
  if (listing == g_listings.end()) {
    struct stat st;
    if (lstat(Join(dir, name).c_str(), &st) == 0) return name;
    LoadListing(dir);
    listing = g_listings.find(dir);
  }
  auto found = listing->second.find(Fold(name));
  if (found == listing->second.end() || found->second.empty()) return name;
  for (const std::string& n : found->second)
    if (n == name) return name;
  return found->second.front();
}

std::string ResolveDir(const std::string& given) {
  if (given.empty()) return "";
  auto known = g_resolved_dirs.find(given);
  if (known != g_resolved_dirs.end()) return known->second;
  size_t cut = given.rfind('\\');
  std::string resolved;
  if (cut == std::string::npos) {
    resolved = ResolveName("", given);
  } else {
    std::string parent = cut == 0 ? "/" : ResolveDir(given.substr(0, cut));
    resolved = Join(parent, ResolveName(parent, given.substr(cut + 1)));
  }
  g_resolved_dirs[given] = resolved;
  return resolved;
}

DiskPath Resolve(const char* path) {
  std::string given = path;
  DiskPath out;
  size_t cut = given.rfind('\\');
  std::string leaf = given;
  if (cut != std::string::npos) {
    out.dir = cut == 0 ? "/" : ResolveDir(given.substr(0, cut));
    leaf = given.substr(cut + 1);
  }
  out.leaf = ResolveName(out.dir, leaf);
  out.full = Join(out.dir, out.leaf);
  return out;
}

// Opens a fresh neighbour file for new content. A leftover of a killed run is
// removed first rather than opened, so whatever stands under that name (even
// a link) is never written through.
int CreatePart(const std::string& part, mode_t mode) {
  unlink(part.c_str());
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
    break;  // not supported here: plain reads and writes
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

// Puts a complete neighbour in place; the neighbour is gone either way.
bool MoveIntoPlace(int fd, const std::string& part, const DiskPath& target) {
  bool ok = close(fd) == 0 && rename(part.c_str(), target.full.c_str()) == 0;
  if (!ok) {
    unlink(part.c_str());
    return false;
  }
  NoteCreated(target);
  return true;
}

struct OpenFile {
  int fd = -1;
  bool replacing = false;
  DiskPath target;
  std::string part;
};
OpenFile g_files[4];

int TakeSlot() {
  for (int i = 0; i < 4; ++i)
    if (g_files[i].fd < 0) return i;
  return -1;
}

OpenFile* Slot(int file) {
  if (file < 0 || file >= 4 || g_files[file].fd < 0) return nullptr;
  return &g_files[file];
}

}  // namespace

CopyResult CopyFile(const char* from, const char* to) {
  DiskPath source = Resolve(from);
  DiskPath target = Resolve(to);
  int in = open(source.full.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno == ENOENT || errno == ENOTDIR ? kNoSource : kCopyFailed;
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return kCopyFailed;
  }
  HoldSignals();
  std::string part = target.full + kPartSuffix;
  int out = CreatePart(part, 0600);
  bool ok = out >= 0;
  if (ok) {
    ok = CopyContent(in, out) && fchmod(out, st.st_mode & 07777) == 0;
    if (ok) {
      ok = MoveIntoPlace(out, part, target);
    } else {
      close(out);
      unlink(part.c_str());
    }
  }
  close(in);
  ReleaseSignals();
  return ok ? kCopied : kCopyFailed;
}

bool MakeDirectory(const char* path) {
  DiskPath target = Resolve(path);
  if (mkdir(target.full.c_str(), 0777) != 0) return false;
  NoteCreated(target);
  return true;
}

int OpenForUpdate(const char* path, long long* length) {
  int slot = TakeSlot();
  if (slot < 0) return -1;
  DiskPath target = Resolve(path);
  int fd = open(target.full.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  HoldSignals();
  *length = static_cast<long long>(st.st_size);
  g_files[slot].fd = fd;
  g_files[slot].replacing = false;
  g_files[slot].target = target;
  return slot;
}

bool WriteAt(int file, long long offset, const void* data, int size) {
  OpenFile* f = Slot(file);
  if (f == nullptr || f->replacing || size < 0) return false;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  size_t left = static_cast<size_t>(size);
  off_t at = static_cast<off_t>(offset);
  while (left > 0) {
    ssize_t n = pwrite(f->fd, p, left, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    at += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

bool CloseFile(int file) {
  OpenFile* f = Slot(file);
  if (f == nullptr || f->replacing) return false;
  bool ok = close(f->fd) == 0;
  f->fd = -1;
  ReleaseSignals();
  return ok;
}

int BeginReplace(const char* path) {
  int slot = TakeSlot();
  if (slot < 0) return -1;
  DiskPath target = Resolve(path);
  struct stat st;
  bool exists = lstat(target.full.c_str(), &st) == 0;
  if (exists) {
    // What could not be opened for writing is not replaced either.
    if (S_ISDIR(st.st_mode)) return -1;
    if (faccessat(AT_FDCWD, target.full.c_str(), W_OK, AT_EACCESS) != 0) return -1;
    if (S_ISLNK(st.st_mode) && stat(target.full.c_str(), &st) != 0) exists = false;
  }
  HoldSignals();
  std::string part = target.full + kPartSuffix;
  int fd = CreatePart(part, exists ? 0600 : 0666);
  if (fd < 0) {
    ReleaseSignals();
    return -1;
  }
  if (exists) {
    if (geteuid() == 0 && fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Ownership is kept where possible; the content matters more.
    }
    fchmod(fd, st.st_mode & 07777);
  }
  g_files[slot].fd = fd;
  g_files[slot].replacing = true;
  g_files[slot].target = target;
  g_files[slot].part = part;
  return slot;
}

bool WriteAll(int file, const void* data, int size) {
  OpenFile* f = Slot(file);
  if (f == nullptr || !f->replacing || size < 0) return false;
  return WriteFully(f->fd, static_cast<const unsigned char*>(data),
                    static_cast<size_t>(size));
}

bool CommitReplace(int file) {
  OpenFile* f = Slot(file);
  if (f == nullptr || !f->replacing) return false;
  bool ok = MoveIntoPlace(f->fd, f->part, f->target);
  f->fd = -1;
  ReleaseSignals();
  return ok;
}

void AbandonReplace(int file) {
  OpenFile* f = Slot(file);
  if (f == nullptr || !f->replacing) return;
  close(f->fd);
  unlink(f->part.c_str());
  f->fd = -1;
  ReleaseSignals();
}

}  // namespace host
}  // namespace zq
