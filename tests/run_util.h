// Running the built patcher the way a player does: in a folder of its own,
// keys on standard input, output captured byte for byte.
#ifndef ZQ_TESTS_RUN_UTIL_H
#define ZQ_TESTS_RUN_UTIL_H

#include <map>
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

/// A patcher started and still running: its keyboard and its screen.
struct Child {
  int pid = -1;
  int keys = -1;    // write end of its standard input
  int screen = -1;  // read end of its standard output
};

/// Starts `program` in `dir` without waiting for it.
Child Spawn(const std::string& program, const std::string& dir, bool unprivileged = false,
            const std::vector<std::string>& args = {});
/// Reads the child's output until `wanted` has come (true) or the output ends.
bool ReadUntil(Child& child, const std::string& wanted, std::string* seen);
/// Closes the child's input, reads the rest of its output and waits for it.
RunResult Finish(Child& child, std::string seen = "");

/// A program started in a terminal of its own (a pseudo-terminal), run from
/// `dir`, as a player starts it from a console.
struct Terminal {
  Terminal(const std::string& program, const std::string& dir,
           const std::vector<std::string>& args = {}, int columns = 80);
  ~Terminal();
  /// Reads what the program shows until `visible(screen)` holds `wanted`.
  bool ReadUntil(const std::string& wanted, std::string (*visible)(const std::string&) = nullptr);
  /// True once the program waits for a key: the terminal then takes single
  /// keys without echo. Keys typed before that would be echoed by the
  /// terminal itself.
  bool WaitsForKey();
  bool Type(const std::string& keys);
  /// Waits for the program to end; its wait status.
  int Wait();

  int master = -1;
  int pid = -1;
  std::string seen;
};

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
/// How listings show the record the patch keeps of what it did, whatever
/// patch it belongs to.
const char kRecordShown[] = "<record>";
/// Every file and folder below `dir`, relative, sorted; folders end in '/'.
/// A record of the patch's is shown as kRecordShown in its folder.
std::vector<std::string> ListTree(const std::string& dir);
/// The path of strace, or "" when it is not installed.
std::string FindStrace();
/// The name of the record a patch keeps in `dir`, or "" when there is none.
std::string RecordFileIn(const std::string& dir);

/// Every file below `dir` with its content, by relative path (a record as
/// ListTree shows it); a folder with "<folder>", anything else with "<other>".
std::map<std::string, std::string> ReadTree(const std::string& dir);

}  // namespace zq_e2e

#endif
