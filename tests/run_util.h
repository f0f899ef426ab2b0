// Running the built patcher the way a player does: in a folder of its own,
// keys on standard input, output captured byte for byte.
#ifndef ZQ_TESTS_RUN_UTIL_H
#define ZQ_TESTS_RUN_UTIL_H

#include <string>
#include <vector>

namespace zq_e2e {

/// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

struct RunResult {
  std::string output;
  int status = -1;  // exit status, or 128 + signal
};

/// Runs `program` in `dir` with `keys` on standard input (then end of input).
/// When `unprivileged`, a run by root drops to the user nobody first, so
/// read-only modes hold as they do for a player.
RunResult RunPatcher(const std::string& program, const std::string& dir, const std::string& keys,
              bool unprivileged = false, const std::vector<std::string>& args = {});

/// Copies `program` into `dir` (so an unprivileged user can run it) and
/// returns the copy's path.
std::string InstallProgram(const std::string& program, const std::string& dir);

/// Gives the user nobody the folder tree (when running as root).
void GiveToUnprivileged(const std::string& dir);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
bool Exists(const std::string& path);
/// Creates the folder `path` and any missing folder above it.
void MakeDirectories(const std::string& path);
/// Every file and folder below `dir`, relative, sorted; folders end in '/'.
std::vector<std::string> ListTree(const std::string& dir);

}  // namespace zq_e2e

#endif
