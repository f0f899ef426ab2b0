// The contract test's own doings on a POSIX system.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/contract_place.h"

namespace contract {

namespace {

// Set together once EnterScratch has succeeded; an empty `scratch` tells LeaveScratch there is
// nothing to undo.
std::string came_from, scratch;

std::string Native(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace

std::string EnterScratch(const std::string& name) {
  const char* parent = getenv("ZQ_CONTRACT_DIR");
  // An empty variable counts as unset, or the folder would be made at the root.
  if (parent == nullptr || *parent == '\0') parent = getenv("TMPDIR");
  if (parent == nullptr || *parent == '\0') parent = "/tmp";
  std::string pattern = std::string(parent) + "/zq-contract-" + name + "-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` then holds the folder's real name.
  if (mkdtemp(&pattern[0]) == nullptr) return "cannot make " + pattern + ": " + strerror(errno);
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return std::string("no working directory: ") + strerror(errno);
  if (chdir(pattern.c_str()) != 0) return "cannot enter " + pattern + ": " + strerror(errno);
  came_from = here;
  scratch = pattern;
  return "";
}

void LeaveScratch() {
  if (scratch.empty()) return;
  // Going back comes first: a relative ZQ_CONTRACT_DIR makes `scratch` resolve only from there.
  if (chdir(came_from.c_str()) != 0) return;
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  scratch.clear();
}

std::string DiskKind() {
  const char* kind = getenv("ZQ_CONTRACT_DISK");
  return kind != nullptr ? kind : "";
}

bool MakeLink(const std::string& target, const std::string& path) {
  // symlink does not look at the target, so a dangling link can be made too.
  return symlink(Native(target).c_str(), Native(path).c_str()) == 0;
}

bool MakeFifo(const std::string& path) { return mkfifo(Native(path).c_str(), 0644) == 0; }

bool MakeReadOnly(const std::string& path) {
  struct stat st;
  // The mask drops the three write bits and the file type: 0100644 becomes 0444.
  return lstat(Native(path).c_str(), &st) == 0 && chmod(Native(path).c_str(), st.st_mode & 07555) == 0;
}

bool DenyListing(const std::string& path) {
  // Root lists every folder whatever its permissions say.
  return !WritesAnything() && chmod(Native(path).c_str(), 0311) == 0;
}

// Gives back the read permission that remove_all needs to list the folder.
void AllowListing(const std::string& path) { chmod(Native(path).c_str(), 0755); }

bool WritesAnything() { return geteuid() == 0; }

// raise returns only after a handler has run, so the caller can check its effect at once.
bool Interrupt() { return raise(SIGINT) == 0; }

}  // namespace contract
