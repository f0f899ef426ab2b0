// Feeds arbitrary bytes to the extraction as its archive, plain or
// compressed (the program's check of a compressed set first, as a run
// makes it, though the extraction must hold without it), on the disk in
// memory, and checks that nothing it did reached outside the working
// directory or touched a file it must not.
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "disk.h"
#include "file_set.h"
#include "frames.h"
#include "platform/platform_fake.h"
#include "quorpatch.h"

namespace {

// Whether a path the extraction handed to the host could leave the working
// directory.
bool Escapes(const std::string& path) {
  if (path.empty() || path[0] == '\\' || path.find_first_of(":/") != std::string::npos) return true;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '\\') continue;
    if (path.compare(start, i - start, "..") == 0 && i - start == 2) return true;
    start = i + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The report lines are not what is under test; keep them off the terminal.
  if (freopen("/dev/null", "w", stdout) == nullptr) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fake::Reset();
  zq::disk::BeginRun();
  for (int n = 14; n <= 17; ++n) fake::texts[n] = "%s %i %1\n";
  fake::payloads[101] = std::string(reinterpret_cast<const char*>(data), size);
  zq::FileSet set;
  if (zq::OpenFileSet(data, static_cast<int>(size), &set) == zq::kSetReadable) zq::CheckFrames(set);
  // A few things already installed, for the backups and the refusals.
  fake::AddFile("a\\b", "installed");
  fake::AddFile("ro", "read-only", true);
  fake::AddDirectory("d\\e");
  zq::apply_quorpatch();

  for (const auto& [path, node] : fake::files) {
    if (path == "a" || path == "a\\b" || path == "ro" || path == "d" || path == "d\\e") continue;
    if (node.type == zq::host::kTypeFolder) continue;  // made only as folders of safe names
    if (Escapes(path)) __builtin_trap();
  }
  if (fake::files["ro"].data != "read-only") __builtin_trap();
  // Every name the run asked the disk about, made, moved or removed: the
  // names of a call follow its first word, " -> " between two, and an
  // open's flags after its name.
  for (const std::string& call : fake::calls) {
    size_t space = call.find(' ');
    if (space == std::string::npos) continue;
    std::string op = call.substr(0, space), rest = call.substr(space + 1);
    if (op == "open") {
      for (const char* flag : {" read", " write", " follow", " create", " new", " unnamed", " deny-writers"}) {
        size_t at = rest.find(flag);
        if (at != std::string::npos) rest.resize(at);
      }
    } else if (op != "stat" && op != "rename" && op != "rename!" && op != "link" && op != "remove" &&
               op != "mkdir" && op != "rmdir" && op != "name-file" && op != "list" && op != "may-write" &&
               op != "writable" && op != "flush-folder") {
      continue;
    }
    for (size_t start = 0;;) {
      size_t arrow = rest.find(" -> ", start);
      std::string path = rest.substr(start, arrow == std::string::npos ? std::string::npos : arrow - start);
      if (!path.empty() && Escapes(path)) __builtin_trap();
      if (arrow == std::string::npos) break;
      start = arrow + 4;
    }
  }
  return 0;
}
