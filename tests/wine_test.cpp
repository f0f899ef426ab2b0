// The Windows program, run under Wine: the same dialogue and the same files
// as the Linux program, with Windows line endings and the ANSI code page on
// a pipe, and accents intact on a console.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "installation.h"
#include "messages.h"
#include "run_util.h"

namespace {

using namespace zq_e2e;

std::string FindWine() {
  const char* path = getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/wine";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

class WineTest : public testing::Test {
 protected:
  void SetUp() override {
    program_ = ZQ_WINDOWS_PROGRAM;
    if (program_.empty() || !Exists(program_))
      GTEST_SKIP() << "no Windows program built (configure with -DZQ_WINDOWS_PROGRAM=...)";
    wine_ = FindWine();
    if (wine_.empty()) GTEST_SKIP() << "Wine is not installed";
    setenv("WINEDEBUG", "-all", 1);
    if (getenv("WINEPREFIX") == nullptr) setenv("WINEPREFIX", ZQ_WINE_PREFIX, 1);
  }

  RunResult RunOnPipe(const std::string& dir, const std::string& keys) {
    return RunPatcher(wine_, dir, keys, false, {program_});
  }

  std::string program_;
  std::string wine_;
};

// What a Windows program writes to a pipe: CR LF line breaks, and the ANSI
// code page (1252, where the catalogue's accented letters have the same
// codes as in Latin-1).
std::string AsWindowsWrites(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c == '\n') {
      out += "\r\n";
    } else if (c == 0xC3 && i + 1 < utf8.size()) {
      out += static_cast<char>(0xC0 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// What is left of a console's output once its control sequences are gone;
// Wine draws spaces and tabs as cursor moves, so white space is dropped from
// both sides of a comparison.
std::string VisibleText(const std::string& screen) {
  std::string out;
  for (size_t i = 0; i < screen.size(); ++i) {
    char c = screen[i];
    if (c == '\x1b' && i + 1 < screen.size() && screen[i + 1] == '[') {
      i += 2;
      while (i < screen.size() && !(screen[i] >= '@' && screen[i] <= '~')) ++i;
      continue;
    }
    if (c == '\r' || c == ' ' || c == '\t') continue;
    out += c;
  }
  return out;
}

TEST_F(WineTest, DialoguePathsOnAPipe) {
  TempDir dir;
  RunResult cancelled = RunOnPipe(dir.path(), "n");
  EXPECT_EQ(cancelled.output, AsWindowsWrites(kOpening + kCancelled));
  EXPECT_EQ(cancelled.status, 0);
  RunResult not_found = RunOnPipe(dir.path(), "O");
  EXPECT_EQ(not_found.output, AsWindowsWrites(kOpening + kNotFound + kCancelled));
  EXPECT_EQ(not_found.status, 0);
  EXPECT_TRUE(ListTree(dir.path()).empty());
}

// The same installation patched by both programs ends up the same, file for
// file and backup for backup, and both say the same, line for line.
TEST_F(WineTest, PatchesAnInstallationAsTheLinuxProgramDoes) {
  std::vector<StandIn> files = LoadFileSet(ZQ_STANDIN_LIST, ZQ_STANDIN_FILES);
  std::string target = RandomBytes(kOffset + 3000, 11);
  TempDir on_windows, on_linux;
  for (const TempDir* dir : {&on_windows, &on_linux}) {
    WriteFile(*dir / kTarget, target);
    WriteFile(*dir / files[5].relative, "installed before");
    WriteFile(*dir / (files[5].relative + ".bak"), "older backup");
  }
  RunResult windows = RunOnPipe(on_windows.path(), "onxo");
  RunResult native = RunPatcher(ZQ_PROGRAM, on_linux.path(), "onxo");
  EXPECT_EQ(windows.status, 0);
  EXPECT_EQ(windows.output, AsWindowsWrites(native.output));
  EXPECT_NE(native.output.find(Msg(17, "34", "34")), std::string::npos);

  std::vector<std::string> tree = ListTree(on_linux.path());
  EXPECT_EQ(ListTree(on_windows.path()), tree);
  for (const std::string& p : tree) {
    if (p.back() == '/') continue;
    EXPECT_EQ(ReadFile(on_windows / p), ReadFile(on_linux / p)) << p;
  }
  EXPECT_EQ(ReadFile(on_windows / kTarget), Corrected(target));
  EXPECT_EQ(ReadFile(on_windows / (std::string(kTarget) + ".bak")), target);
  EXPECT_EQ(ReadFile(on_windows / (files[5].relative + ".bak")), "installed before");
}

TEST_F(WineTest, FilesInTheWayAreReportedAndKept) {
  std::vector<StandIn> files = LoadFileSet(ZQ_STANDIN_LIST, ZQ_STANDIN_FILES);
  TempDir dir;
  WriteFile(dir / kTarget, RandomBytes(kOffset + 200, 12));
  MakeDirectories(dir / files[3].relative);  // a folder where a file goes
  RunResult r = RunOnPipe(dir.path(), "oo");
  EXPECT_NE(r.output.find(AsWindowsWrites(Msg(16, files[3].name))), std::string::npos);
  EXPECT_NE(r.output.find(AsWindowsWrites(Msg(17, "33", "34"))), std::string::npos);
  for (const std::string& p : ListTree(dir.path())) EXPECT_EQ(p.find(".zq-part"), std::string::npos) << p;
}

// On a console, one key at a time without Enter and without echo, and the
// accented letters shown as such.
TEST_F(WineTest, OnAConsoleKeysNeedNoEnterAndAccentsShow) {
  std::vector<StandIn> files = LoadFileSet(ZQ_STANDIN_LIST, ZQ_STANDIN_FILES);
  TempDir dir;
  WriteFile(dir / kTarget, RandomBytes(kOffset + 200, 13));
  Terminal terminal(wine_, dir.path(), {program_}, 250);  // wide: no line wraps
  ASSERT_GE(terminal.pid, 0);
  ASSERT_TRUE(terminal.ReadUntil("patch?o/n", VisibleText));
  ASSERT_TRUE(terminal.WaitsForKey());
  ASSERT_TRUE(terminal.Type("o"));
  ASSERT_TRUE(terminal.ReadUntil("dessus?o/n", VisibleText));
  ASSERT_TRUE(terminal.WaitsForKey());
  ASSERT_TRUE(terminal.Type("o"));
  ASSERT_TRUE(terminal.ReadUntil("touche", VisibleText));
  ASSERT_TRUE(terminal.WaitsForKey());
  ASSERT_TRUE(terminal.Type("k"));
  int status = terminal.Wait();
  terminal.ReadUntil("never comes");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string screen = terminal.seen;

  RunResult native = RunPatcher(ZQ_PROGRAM, dir.path(), "oo");  // the same lines, a second time
  std::string expected = VisibleText(native.output);
  EXPECT_EQ(VisibleText(screen), expected);
  EXPECT_NE(expected.find("remplacés"), std::string::npos);
  EXPECT_NE(expected.find("succés"), std::string::npos);
  for (const StandIn& f : files) EXPECT_EQ(ReadFile(dir / (f.relative + ".bak")), f.content) << f.name;
}

}  // namespace
