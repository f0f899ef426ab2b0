// The dialogue as the player sees it: questions, keys, cancelling, the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "messages.h"
#include "run_util.h"

namespace {

using namespace zq_e2e;

TEST(Dialogue, AnyKeyButYesCancelsAndEndsWithStatusZero) {
  TempDir dir;
  // No key at all (end of input) cancels as any other key does.
  for (std::string key : {"n", "N", "\n", " ", "x", "\x1b", "\xe0", ""}) {
    RunResult r = RunPatcher(ZQ_PROGRAM, dir.path(), key.empty() ? key : key + "o");
    EXPECT_EQ(r.output, kOpening + kCancelled) << "key " << static_cast<int>(key[0]);
    EXPECT_EQ(r.status, 0);
  }
  EXPECT_TRUE(ListTree(dir.path()).empty());
}

TEST(Dialogue, ArgumentsChangeNothing) {
  TempDir dir;
  RunResult r = RunPatcher(ZQ_PROGRAM, dir.path(), "n", false, {"--help", "o"});
  EXPECT_EQ(r.output, kOpening + kCancelled);
  EXPECT_EQ(r.status, 0);
}

TEST(Dialogue, YesWithoutTheTargetFileCancelsAfterTheSearch) {
  TempDir dir;
  for (std::string keys : {"o", "O", "oo"}) {
    RunResult r = RunPatcher(ZQ_PROGRAM, dir.path(), keys);
    EXPECT_EQ(r.output, kOpening + kNotFound + kCancelled) << keys;
    EXPECT_EQ(r.status, 0);
  }
  EXPECT_TRUE(ListTree(dir.path()).empty());
}

// The patcher started in a terminal of its own, run from `dir`.
struct Terminal {
  int master = -1;
  pid_t pid = -1;
  std::string seen;

  explicit Terminal(const std::string& dir) {
    pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      execl(ZQ_PROGRAM, ZQ_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Terminal() { close(master); }

  bool ReadUntil(const std::string& wanted) {
    while (seen.find(wanted) == std::string::npos) {
      struct pollfd p = {master, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) return false;
      char chunk[4096];
      ssize_t n = read(master, chunk, sizeof chunk);
      if (n <= 0) return false;
      seen.append(chunk, static_cast<size_t>(n));
    }
    return true;
  }

  // True once the program waits for a key: the terminal then takes single
  // keys without echo.
  bool WaitsForKey() {
    for (int i = 0; i < 1000; ++i) {
      struct termios t;
      if (tcgetattr(master, &t) == 0 && !(t.c_lflag & (ICANON | ECHO))) return true;
      usleep(10000);
    }
    return false;
  }

  int Wait() {
    int status = 0;
    return waitpid(pid, &status, 0) == pid ? status : -1;
  }
};

// A terminal hands over one key at a time, without Enter and without echo.
TEST(Dialogue, TakesAKeyFromATerminalWithoutEnterOrEcho) {
  TempDir dir;
  Terminal terminal(dir.path());
  ASSERT_GE(terminal.pid, 0);
  ASSERT_TRUE(terminal.ReadUntil("o/n"));
  ASSERT_TRUE(terminal.WaitsForKey());
  ASSERT_EQ(write(terminal.master, "x", 1), 1);  // no Enter
  ASSERT_TRUE(terminal.ReadUntil("Appuyez sur une touche"));
  ASSERT_TRUE(terminal.WaitsForKey());
  ASSERT_EQ(write(terminal.master, "w", 1), 1);
  int status = terminal.Wait();
  terminal.ReadUntil("never comes");  // drain what is left
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(terminal.seen.find("Annulation du patch"), std::string::npos);
  // The terminal turns "\n" into "\r\n"; no key pressed shows anywhere.
  EXPECT_EQ(terminal.seen.find('x'), std::string::npos) << terminal.seen;
  EXPECT_EQ(terminal.seen.find('w'), std::string::npos) << terminal.seen;
}

// Ctrl-C at a question ends the run as in any terminal program, and the
// terminal is left as it was found.
TEST(Dialogue, CtrlCAtAQuestionRestoresTheTerminal) {
  TempDir dir;
  Terminal terminal(dir.path());
  ASSERT_GE(terminal.pid, 0);
  ASSERT_TRUE(terminal.WaitsForKey());
  ASSERT_EQ(write(terminal.master, "\x03", 1), 1);
  int status = terminal.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  struct termios t;
  ASSERT_EQ(tcgetattr(terminal.master, &t), 0);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  EXPECT_TRUE(ListTree(dir.path()).empty());
}

}  // namespace
