// Feeds arbitrary bytes to the extraction as its archive, on the recording
// fake host, and checks that nothing it did reached outside the working
// directory or touched a file it must not.
#include <stdint.h>
#include <stdio.h>

#include <string>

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
  for (int n = 14; n <= 17; ++n) fake::texts[n] = "%s %i %1\n";
  fake::payloads[101] = std::string(reinterpret_cast<const char*>(data), size);
  // A few things already installed, for the backups and the refusals.
  fake::AddFile("a\\b", "installed");
  fake::AddFile("ro", "read-only", true);
  fake::AddDirectory("d\\e");
  zq::apply_quorpatch();

  for (const auto& [path, node] : fake::files) {
    if (path == "a" || path == "a\\b" || path == "ro" || path == "d" || path == "d\\e") continue;
    if (node.directory) continue;  // created only as ancestors of safe names
    if (Escapes(path)) __builtin_trap();
  }
  if (fake::files["ro"].data != "read-only") __builtin_trap();
  for (const std::string& effect : fake::effects) {
    std::string path = effect.substr(effect.find(' ') + 1);
    // A backup reads "save A -> A.bak": the name plus ".bak", whatever A holds.
    if (effect.rfind("save ", 0) == 0) path.resize((path.size() - 8) / 2);
    if (effect != "flush" && Escapes(path)) __builtin_trap();
  }
  return 0;
}
