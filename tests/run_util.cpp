/*
 * Starts programs in child processes, feeds them keys, collects their output and exit status, and
 * builds and snapshots the folders they run in. A piped run goes from Spawn through ReadUntil to
 * Finish, which must come last because it closes both pipes and reaps the child; RunPatcher chains
 * these in one call. Terminal does the same over a pseudo-terminal, keeping all output in its own
 * buffer. ListTree and ReadTree share one recursive walk, and both pass names through Shown so
 * that snapshots compare equal whichever patch left a record.
 */
#include "run_util.h"

#include <errno.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zq_e2e {

namespace {

// Used as both user and group id, by ChownTree and by the drop in Spawn, so files given away
// belong to the process that then runs.
const uid_t kNobody = 65534;

// Uses lstat, so a symbolic link is itself unlinked and what it leads to stays. Folders are
// emptied depth first because rmdir refuses one that still holds something.
void RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // A test may have left the folder without read or write permission; its entries could then be
    // neither listed nor removed.
    chmod(path.c_str(), 0700);
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") RemoveTree(path + "/" + name);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// Appends paths relative to `root` in readdir order, each folder before its contents. Links are
// listed but not entered, and a folder that cannot be opened adds nothing.
void Walk(const std::string& root, const std::string& relative, std::vector<std::string>* out) {
  DIR* d = opendir((root + "/" + relative).c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string child = relative.empty() ? name : relative + "/" + name;
    struct stat st;
    lstat((root + "/" + child).c_str(), &st);
    if (S_ISDIR(st.st_mode)) {
      out->push_back(child + "/");
      Walk(root, child, out);
    } else {
      out->push_back(child);
    }
  }
  closedir(d);
}

void ChownTree(const std::string& path) {
  if (lchown(path.c_str(), kNobody, kNobody) != 0) return;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") ChownTree(path + "/" + name);
    }
    closedir(d);
  }
}

// In a child: becomes `program` with `args`, or ends with status 127.
[[noreturn]] void Exec(const std::string& program, const std::vector<std::string>& args) {
  // The pointers borrow from `program` and `args`, which outlive the execv call; the null entry
  // ends the list.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
  // the test process by fork.
  _exit(127);
}

}  // namespace

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/zq-test-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
  // mkdtemp creates the folder with mode 0700, which would keep an unprivileged child out.
  chmod(pattern.c_str(), 0755);
  path_ = pattern;
}

TempDir::~TempDir() { RemoveTree(path_); }

Child Spawn(const std::string& program, const std::string& dir, bool unprivileged,
            const std::vector<std::string>& args) {
  int in[2], out[2];
  // Close-on-exec drops the child's original pipe ends, while the dup2 copies on 0 and 1 stay. A
  // child still holding the write end of its own input would never see that input end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (unprivileged && geteuid() == 0) {
      // Groups and group id go first: after setuid the process no longer has the right to change
      // them.
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
    }
    Exec(program, args);
  }
  close(in[0]);
  // While the parent held this write end, reading the child's output would never reach its end.
  close(out[1]);
  // Writing to a program that has already ended then fails with EPIPE, which RunPatcher accepts,
  // instead of killing the test process.
  signal(SIGPIPE, SIG_IGN);
  Child child;
  child.pid = pid;
  child.keys = in[1];
  child.screen = out[0];
  return child;
}

// Searches all of `seen` before each read, so text already there counts and a match may span two
// reads. Anything read beyond `wanted` stays in `seen`.
bool ReadUntil(Child& child, const std::string& wanted, std::string* seen) {
  char chunk[65536];
  while (seen->find(wanted) == std::string::npos) {
    ssize_t n = read(child.screen, chunk, sizeof chunk);
    if (n <= 0) return false;
    seen->append(chunk, static_cast<size_t>(n));
  }
  return true;
}

RunResult Finish(Child& child, std::string seen) {
  if (child.keys >= 0) close(child.keys);
  child.keys = -1;
  RunResult result;
  // A text not expected in any output, so this reads to the end. It comes before waitpid because a
  // child blocked on a full pipe would never exit.
  ReadUntil(child, std::string(1, '\0') + "never", &seen);
  close(child.screen);
  result.output = seen;
  int status = 0;
  waitpid(child.pid, &status, 0);
  // A child killed by signal 11 gives 139.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

RunResult RunPatcher(const std::string& program, const std::string& dir, const std::string& keys,
                     bool unprivileged, const std::vector<std::string>& args) {
  Child child = Spawn(program, dir, unprivileged, args);
  // The program reads keys one at a time; a pipe buffer holds them all. A
  // program that ended before its first read (a damaged copy that crashes
  // at its start) closed the pipe: its keys are then left unread.
  if (!keys.empty() && write(child.keys, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()) &&
      errno != EPIPE)
    throw std::runtime_error("writing keys failed");
  return Finish(child);
}

Terminal::Terminal(const std::string& program, const std::string& dir,
                   const std::vector<std::string>& args, int columns) {
  struct winsize size = {50, static_cast<unsigned short>(columns), 0, 0};
  pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    Exec(program, args);
  }
}

Terminal::~Terminal() {
  if (master >= 0) close(master);
}

// Applies `visible` afresh to everything seen, so a sequence split between reads is judged whole.
// The 30 seconds limit each silence, not the whole wait.
bool Terminal::ReadUntil(const std::string& wanted, std::string (*visible)(const std::string&)) {
  while ((visible != nullptr ? visible(seen) : seen).find(wanted) == std::string::npos) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) return false;
    char chunk[4096];
    ssize_t n = read(master, chunk, sizeof chunk);
    if (n <= 0) return false;
    seen.append(chunk, static_cast<size_t>(n));
  }
  return true;
}

bool Terminal::WaitsForKey() {
  // 3000 tries 10 ms apart: about 30 seconds before giving up.
  for (int i = 0; i < 3000; ++i) {
    struct termios t;
    if (tcgetattr(master, &t) == 0 && !(t.c_lflag & (ICANON | ECHO))) return true;
    usleep(10000);
  }
  return false;
}

bool Terminal::Type(const std::string& keys) {
  return write(master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

// Returns the raw wait status, to be taken apart with WIFEXITED and the like, unlike RunResult's.
int Terminal::Wait() {
  int status = 0;
  return waitpid(pid, &status, 0) == pid ? status : -1;
}

std::string InstallProgram(const std::string& program, const std::string& dir) {
  // The substring keeps its slash: "/build/prog" gives `dir` + "/prog". `program` must contain a
  // slash, or substr throws.
  std::string copy = dir + program.substr(program.rfind('/'));
  WriteFile(copy, ReadFile(program));
  chmod(copy.c_str(), 0755);
  return copy;
}

void GiveToUnprivileged(const std::string& dir) {
  if (geteuid() == 0) ChownTree(dir);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates missing parent folders; a failed mkdir is ignored, since the folder usually exists and a
// real failure shows at the write. An existing file is truncated in place, so the write goes
// through links.
void WriteFile(const std::string& path, const std::string& content) {
  for (size_t i = 1; i < path.size(); ++i)
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

void MakeDirectories(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

// A link counts even when its target is missing.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string Shown(const std::string& relative) {
  static const std::string prefix = "zelQuorlamPatch-", suffix = ".zq-record";
  size_t leaf = relative.rfind('/') == std::string::npos ? 0 : relative.rfind('/') + 1;
  // The leaf must be 16 + 16 + 10 = 42 characters long; the middle 16 are not examined. Testing
  // length first keeps the suffix offset below from wrapping round.
  if (relative.size() - leaf != prefix.size() + 16 + suffix.size() || relative.compare(leaf, prefix.size(), prefix) != 0 ||
      relative.compare(relative.size() - suffix.size(), suffix.size(), suffix) != 0)
    return relative;
  return relative.substr(0, leaf) + kRecordShown;
}

std::vector<std::string> ListTree(const std::string& dir) {
  std::vector<std::string> out;
  Walk(dir, "", &out);
  for (std::string& p : out) p = Shown(p);
  // Sorted after renaming, so a record's place does not depend on its real name.
  std::sort(out.begin(), out.end());
  return out;
}

std::string FindStrace() {
  for (const char* p : {"/usr/bin/strace", "/bin/strace"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

std::map<std::string, std::string> ReadTree(const std::string& dir) {
  std::map<std::string, std::string> tree;
  std::vector<std::string> names;
  Walk(dir, "", &names);
  for (const std::string& p : names) {
    struct stat st;
    std::string full = dir + "/" + p;
    if (lstat(full.c_str(), &st) != 0) continue;
    // Only regular files are opened: a FIFO would block the read, and a link would show content
    // from elsewhere.
    tree[Shown(p)] = S_ISDIR(st.st_mode) ? "<folder>" : S_ISREG(st.st_mode) ? ReadFile(full) : "<other>";
  }
  return tree;
}

// Compares just the 16 characters of the prefix. A folder that cannot be opened gives "".
std::string RecordFileIn(const std::string& dir) {
  std::string found;
  DIR* d = opendir(dir.c_str());
  for (struct dirent* e; d != nullptr && (e = readdir(d)) != nullptr;)
    if (strncmp(e->d_name, "zelQuorlamPatch-", 16) == 0) found = e->d_name;
  if (d != nullptr) closedir(d);
  return found;
}

}  // namespace zq_e2e
