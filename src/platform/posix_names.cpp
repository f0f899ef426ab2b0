// The installation's names on Linux and other POSIX systems.
//
// Paths arrive with '\' separators from an installation made on a system
// that ignores letter case, so each component is matched against what is on
// disk ignoring case as Windows does, accented letters too. This is the one
// cache of what is on disk: each directory is listed once, and every name the
// run creates is noted here.
#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "archive.h"
#include "names.h"
#include "platform/platform.h"
#include "platform/posix_host.h"

namespace zq {
namespace host {

namespace {

// Names in a directory, by their folded form; read on the first look-up in
// that directory and kept up to date with what this run creates.
std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::string>>>
    g_listings;
// Directories already resolved: given form -> form on disk.
std::unordered_map<std::string, std::string> g_resolved_dirs;
// Directories known to exist (by their disk form), so asking for one again
// costs nothing.
std::unordered_set<std::string> g_existing_dirs;

std::string Fold(const std::string& name) {
  std::string folded(name.size(), '\0');
  int n = zq::FoldCase(name.data(), static_cast<int>(name.size()), &folded[0],
                       static_cast<int>(folded.size()));
  folded.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return folded;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir == "/") return dir + name;
  return dir + "/" + name;
}

// Names of ours that earlier runs left, met while listing, for the files
// host to deal with.
std::vector<DiskPath> g_leftovers;

bool IsLeftover(const char* name) {
  size_t length = strlen(name), suffix = sizeof kPartSuffix - 1;
  return length > suffix && memcmp(name + length - suffix, kPartSuffix, suffix) == 0;
}

// Set by a resolution that met a folder that exists but could not be
// listed: a name in it may exist in another letter case, so none is taken as
// absent and none is made there.
bool g_met_unlisted = false;

void LoadListing(const std::string& dir) {
  auto& listing = g_listings[dir];
  DIR* stream = opendir(dir.empty() ? "." : dir.c_str());
  if (stream == nullptr) {
    // A folder not there (yet) holds nothing; any other failure is unknown.
    if (errno != ENOENT && errno != ENOTDIR) g_listings.erase(dir);
    return;
  }
  while (struct dirent* e = readdir(stream)) {
    listing[Fold(e->d_name)].push_back(e->d_name);
    if (IsLeftover(e->d_name)) g_leftovers.push_back(DiskPath{dir, e->d_name, Join(dir, e->d_name)});
  }
  closedir(stream);
}

std::string ResolveName(const std::string& dir, const std::string& name) {
  if (name.empty() || name == "." || name == "..") return name;
  auto listing = g_listings.find(dir);
  if (listing == g_listings.end()) {
    // One scan of the directory answers every later name in it.
    LoadListing(dir);
    listing = g_listings.find(dir);
    if (listing == g_listings.end()) {
      g_met_unlisted = true;
      return name;
    }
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
  // A resolution that met an unlisted folder is tried again next time.
  if (!g_met_unlisted) g_resolved_dirs[given] = resolved;
  return resolved;
}

}  // namespace

DiskPath Resolve(const char* path) {
  std::string given = path;
  DiskPath out;
  g_met_unlisted = false;
  size_t cut = given.rfind('\\');
  std::string leaf = given;
  if (cut != std::string::npos) {
    out.dir = cut == 0 ? "/" : ResolveDir(given.substr(0, cut));
    leaf = given.substr(cut + 1);
  }
  out.leaf = ResolveName(out.dir, leaf);
  out.full = Join(out.dir, out.leaf);
  out.unsure = g_met_unlisted;
  return out;
}

void NoteCreated(const DiskPath& path, bool is_directory) {
  auto listing = g_listings.find(path.dir);
  if (listing != g_listings.end()) {
    auto& names = listing->second[Fold(path.leaf)];
    bool known = false;
    for (const std::string& n : names) known = known || n == path.leaf;
    if (!known) names.push_back(path.leaf);
  }
  if (is_directory) {
    g_listings[path.full];  // new, so empty: names in it need no look-up
    g_existing_dirs.insert(path.full);
  }
}

// True when the directory's listing is at hand and has no such name: the
// file does not exist, and nothing need ask the disk. Whatever is done on
// that belief never replaces a file (see PlaceNew).
bool KnownAbsent(const DiskPath& path) {
  auto listing = g_listings.find(path.dir);
  if (listing == g_listings.end()) return false;
  auto found = listing->second.find(Fold(path.leaf));
  return found == listing->second.end() || found->second.empty();
}

void TakeLeftovers(std::vector<DiskPath>* out) {
  out->swap(g_leftovers);
  g_leftovers.clear();
}

bool MakeDirectory(const char* path) {
  DiskPath target = Resolve(path);
  // Never a second folder beside one of another letter case.
  if (target.unsure) return false;
  // Every file asks for all its ancestors: those known to exist are answered
  // without asking the disk again.
  if (g_existing_dirs.count(target.full)) return false;
  if (mkdir(target.full.c_str(), 0777) != 0) {
    struct stat st;
    if (errno == EEXIST && stat(target.full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      g_existing_dirs.insert(target.full);
    return false;
  }
  NoteCreated(target, true);
  return true;
}

}  // namespace host
}  // namespace zq
