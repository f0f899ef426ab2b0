// The host operations on Linux and other POSIX systems.
//
// Embedded data comes from symbols that the build's payload object defines.
// Paths arrive with '\' separators from an installation made on a system
// that ignores letter case, so each component is matched against what is on
// disk ignoring ASCII case; each directory is listed once and the listing
// kept up to date with what the run creates.
//
// A file is never rewritten where it lies (but for the correction's few
// bytes): its new content is written beside it, without a name when the file
// is new, and takes its place in one step once complete. A backup of a file
// about to be replaced is a second link to its bytes, which the replacement
// then leaves to the backup alone. Interrupting signals that arrive while a
// file is between states wait until it is whole.
#include "platform.h"

#include <errno.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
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
// While a file is between states, an interrupting signal only leaves a note
// here; it is honoured as soon as the file is whole again.
volatile sig_atomic_t g_hold_depth = 0;
volatile sig_atomic_t g_held_signal = 0;

// Ends the process as `signal_number` would have without us, the terminal
// put back first.
void DieOf(int signal_number) {
  if (g_terminal_is_raw) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal);
  struct sigaction fallback;
  memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);
}

void OnInterrupt(int signal_number) {
  if (g_hold_depth > 0) {
    g_held_signal = signal_number;
    return;
  }
  DieOf(signal_number);
}

void HoldSignals() { g_hold_depth = g_hold_depth + 1; }

void ReleaseSignals() {
  if (g_hold_depth <= 0) return;
  g_hold_depth = g_hold_depth - 1;
  if (g_hold_depth == 0 && g_held_signal != 0) DieOf(g_held_signal);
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
  action.sa_handler = OnInterrupt;
  action.sa_flags = SA_RESTART;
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

// Names in a directory, by their ASCII-lower-case form; read on the first
// look-up in that directory and kept up to date with what this run creates.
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

// True when the directory's listing is at hand and has no such name: the
// file does not exist, and nothing need ask the disk. Whatever is done on
// that belief never replaces a file (see CommitReplace).
bool KnownAbsent(const DiskPath& path) {
  auto listing = g_listings.find(path.dir);
  if (listing == g_listings.end()) return false;
  auto found = listing->second.find(Fold(path.leaf));
  return found == listing->second.end() || found->second.empty();
}

std::string ResolveName(const std::string& dir, const std::string& name) {
  if (name.empty() || name == "." || name == "..") return name;
  auto listing = g_listings.find(dir);
  if (listing == g_listings.end()) {
    // One scan of the directory answers every later name in it.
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

DiskPath ResolveAnew(const char* path) {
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

mode_t CreationMask() {
  static const mode_t mask = [] {
    mode_t m = umask(0);
    umask(m);
    return m;
  }();
  return mask;
}

// Each file is resolved several times in a row (its backup, its
// replacement); the last answer is kept.
DiskPath Resolve(const char* path) {
  static std::string last_given;
  static DiskPath last;
  if (last_given != path) {
    last = ResolveAnew(path);
    last_given = path;
  }
  return last;
}

// Opens a fresh neighbour file for new content. A leftover of a killed run is
// removed rather than opened, so whatever stands under that name (even a
// link) is never written through.
int CreatePart(const std::string& part, mode_t mode) {
  int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd >= 0 || errno != EEXIST) return fd;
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

// How a complete neighbour takes the place of its file.
enum Placing {
  kMayReplace,    // whatever is there goes (a plain rename)
  kMustBeAbsent,  // never replaces anything
  kSwapWithFile,  // there is a file there: swap the two, then drop the old
};

// Renaming over an existing file makes some file systems (ext4) write the
// new file out at once, one small write per file; swapping the two names
// and dropping the old one does not, and is just as atomic.
bool Place(const std::string& part, const std::string& target, Placing placing) {
  const char* from = part.c_str();
  const char* to = target.c_str();
  if (placing == kMustBeAbsent) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat st;  // a file system that cannot promise it: look first
    return lstat(to, &st) != 0 && rename(from, to) == 0;
  }
  if (placing == kSwapWithFile) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0) {
      unlink(from);  // the replaced file, now under the neighbour's name
      return true;
    }
    if (errno != EINVAL && errno != ENOSYS) return false;
  }
  return rename(from, to) == 0;
}

// Puts a complete neighbour in place; the neighbour is gone either way.
bool MoveIntoPlace(int fd, const std::string& part, const DiskPath& target, Placing placing) {
  bool ok = close(fd) == 0 && Place(part, target.full, placing);
  if (!ok) {
    unlink(part.c_str());
    return false;
  }
  NoteCreated(target);
  return true;
}

// Whether a file made with O_TMPFILE can be given a name (through /proc).
bool CanNameUnnamedFiles() {
  static const bool can = access("/proc/self/fd", X_OK) == 0;
  return can;
}

// Gives a complete unnamed file its name, which must be free; the unnamed
// file is gone either way.
bool NameUnnamed(int fd, const DiskPath& target) {
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  bool ok = linkat(AT_FDCWD, path, AT_FDCWD, target.full.c_str(), AT_SYMLINK_FOLLOW) == 0;
  if (close(fd) != 0 && ok) {
    unlink(target.full.c_str());
    ok = false;
  }
  if (ok) NoteCreated(target);
  return ok;
}

struct OpenFile {
  int fd = -1;
  bool replacing = false;
  bool target_absent = false;  // commit must not replace anything
  bool unnamed = false;        // made with O_TMPFILE: no name until commit
  DiskPath target;
  std::string part;
};

// A backup that shares its file's bytes (a second link to the same file)
// until that file is replaced. Only one file is replaced at a time.
struct SharedBackup {
  bool pending = false;
  std::string file;  // on disk
  std::string from, to;  // as the caller named them
};
SharedBackup g_shared;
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
  if (KnownAbsent(source)) return kNoSource;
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
      ok = MoveIntoPlace(out, part, target, kMayReplace);
    } else {
      close(out);
      unlink(part.c_str());
    }
  }
  close(in);
  ReleaseSignals();
  return ok ? kCopied : kCopyFailed;
}

namespace {

// The replacement that a shared backup waited for will not happen: give the
// backup bytes of its own, so that a later change of the file in place
// cannot reach it.
void Unshare(const std::string& file) {
  if (!g_shared.pending || g_shared.file != file) return;
  g_shared.pending = false;
  CopyFile(g_shared.from.c_str(), g_shared.to.c_str());
}

}  // namespace

CopyResult CopyFileForReplace(const char* from, const char* to) {
  DiskPath source = Resolve(from);
  if (KnownAbsent(source)) return kNoSource;
  if (g_shared.pending) Unshare(g_shared.file);
  DiskPath target = Resolve(to);
  // The backup becomes a second name for the file's bytes: the replacement
  // gives the file new bytes and leaves these to the backup. An older backup
  // goes only once the link is known to be possible; until the new link is
  // made there is no backup, but the file itself is still as it was.
  const char* file = source.full.c_str();
  const char* backup = target.full.c_str();
  int linked = linkat(AT_FDCWD, file, AT_FDCWD, backup, AT_SYMLINK_FOLLOW);
  if (linked != 0 && errno == EEXIST && unlink(backup) == 0)
    linked = linkat(AT_FDCWD, file, AT_FDCWD, backup, AT_SYMLINK_FOLLOW);
  if (linked != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return kNoSource;
    return CopyFile(from, to);  // no links here, not a plain file, or a folder in the way
  }
  NoteCreated(target);
  g_shared.pending = true;
  g_shared.file = source.full;
  g_shared.from = from;
  g_shared.to = to;
  return kCopied;
}

bool MakeDirectory(const char* path) {
  // Every file asks for all its ancestors: those known to exist are answered
  // without asking the disk again.
  static std::unordered_set<std::string> known_dirs;
  if (known_dirs.count(path)) return false;
  DiskPath target = ResolveAnew(path);
  if (mkdir(target.full.c_str(), 0777) != 0) {
    struct stat st;
    if (errno == EEXIST && stat(target.full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      known_dirs.insert(path);
    return false;
  }
  NoteCreated(target);
  known_dirs.insert(path);
  g_listings[target.full];  // new, so empty: names in it need no look-up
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
  off_t at = static_cast<off_t>(offset);
  return lseek(f->fd, at, SEEK_SET) == at &&
         WriteFully(f->fd, static_cast<const unsigned char*>(data), static_cast<size_t>(size));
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
  bool absent = KnownAbsent(target);
  struct stat st;
  bool exists = !absent && lstat(target.full.c_str(), &st) == 0;
  if (exists) {
    // What could not be opened for writing is not replaced either.
    static const bool is_root = geteuid() == 0;
    bool writable = !S_ISDIR(st.st_mode) &&
                    (is_root || faccessat(AT_FDCWD, target.full.c_str(), W_OK, AT_EACCESS) == 0);
    if (!writable) {
      Unshare(target.full);
      return -1;
    }
    if (S_ISLNK(st.st_mode) && stat(target.full.c_str(), &st) != 0) exists = false;
  }
  HoldSignals();
  std::string part = target.full + kPartSuffix;
  mode_t mode = exists ? (st.st_mode & 07777) : 0666;
  // A new file is written without a name and named once complete, so that
  // no unfinished file is ever seen, nor left behind by a run that is killed.
  int fd = -1;
  bool unnamed = false;
  if (!exists && CanNameUnnamedFiles()) {
    fd = open(target.dir.empty() ? "." : target.dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    unnamed = fd >= 0;
  }
  if (fd < 0) fd = CreatePart(part, mode & 0777);
  if (fd < 0) {
    ReleaseSignals();
    Unshare(target.full);
    return -1;
  }
  if (exists) {
    static const uid_t uid = geteuid();
    static const gid_t gid = getegid();
    if ((st.st_uid != uid || st.st_gid != gid) && fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Ownership is kept where the user may keep it; the content matters more.
    }
    // The creation mask may have cleared bits that the replaced file had.
    if ((mode & ~CreationMask()) != mode) fchmod(fd, mode);
  }
  g_files[slot].fd = fd;
  g_files[slot].replacing = true;
  g_files[slot].target_absent = !exists;
  g_files[slot].unnamed = unnamed;
  g_files[slot].target = target;
  g_files[slot].part = part;
  return slot;
}

bool WriteAll(int file, const void* data, int size) {
  OpenFile* f = Slot(file);
  if (f == nullptr || !f->replacing || size < 0) return false;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  bool ok = WriteFully(f->fd, bytes, static_cast<size_t>(size));
  // The payload is read once, in order: the pages of a large entry need not
  // stay in this process once written, so memory stays flat however large
  // the file set. (They are unchanged file pages: dropping them loses
  // nothing.)
  if (size >= (1 << 20)) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t first = (reinterpret_cast<uintptr_t>(bytes) + page - 1) & ~(page - 1);
    uintptr_t last = (reinterpret_cast<uintptr_t>(bytes) + static_cast<uintptr_t>(size)) & ~(page - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
  }
  return ok;
}

bool CommitReplace(int file) {
  OpenFile* f = Slot(file);
  if (f == nullptr || !f->replacing) return false;
  // A file believed absent is never replaced: if one appeared meanwhile, it
  // has no backup and stays as it is.
  bool ok = f->unnamed ? NameUnnamed(f->fd, f->target)
                       : MoveIntoPlace(f->fd, f->part, f->target,
                                       f->target_absent ? kMustBeAbsent : kSwapWithFile);
  f->fd = -1;
  ReleaseSignals();
  if (ok && g_shared.file == f->target.full) g_shared.pending = false;
  if (!ok) Unshare(f->target.full);
  return ok;
}

void AbandonReplace(int file) {
  OpenFile* f = Slot(file);
  if (f == nullptr || !f->replacing) return;
  close(f->fd);
  if (!f->unnamed) unlink(f->part.c_str());
  f->fd = -1;
  ReleaseSignals();
  Unshare(f->target.full);
}

}  // namespace host
}  // namespace zq
