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

// A terminal hands over one key at a time, without Enter and without echo.
TEST(Dialogue, TakesAKeyFromATerminalWithoutEnterOrEcho) {
  TempDir dir;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    execl(ZQ_PROGRAM, ZQ_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string seen;
  auto read_until = [&](const std::string& wanted) {
    while (seen.find(wanted) == std::string::npos) {
      struct pollfd p = {master, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) return false;
      char chunk[4096];
      ssize_t n = read(master, chunk, sizeof chunk);
      if (n <= 0) return false;
      seen.append(chunk, static_cast<size_t>(n));
    }
    return true;
  };
  // A key typed once the program waits for it: the question is on the
  // screen and the terminal has been switched to take single keys.
  auto waits_for_key = [&]() {
    for (int i = 0; i < 1000; ++i) {
      struct termios t;
      if (tcgetattr(master, &t) == 0 && !(t.c_lflag & (ICANON | ECHO))) return true;
      usleep(10000);
    }
    return false;
  };
  ASSERT_TRUE(read_until("o/n"));
  ASSERT_TRUE(waits_for_key());
  ASSERT_EQ(write(master, "x", 1), 1);  // no Enter
  ASSERT_TRUE(read_until("Appuyez sur une touche"));
  ASSERT_TRUE(waits_for_key());
  ASSERT_EQ(write(master, "w", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  read_until("never comes");  // drain what is left
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(seen.find("Annulation du patch"), std::string::npos);
  // The terminal turns "\n" into "\r\n"; no key pressed shows anywhere.
  EXPECT_EQ(seen.find('x'), std::string::npos) << seen;
  EXPECT_EQ(seen.find('w'), std::string::npos) << seen;
}

// Ctrl-C at a question ends the run as in any terminal program, and the
// terminal is left as it was found.
TEST(Dialogue, CtrlCAtAQuestionRestoresTheTerminal) {
  TempDir dir;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    execl(ZQ_PROGRAM, ZQ_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  bool raw = false;
  struct termios t;
  for (int i = 0; i < 1000 && !raw; ++i) {
    raw = tcgetattr(master, &t) == 0 && !(t.c_lflag & (ICANON | ECHO));
    if (!raw) usleep(10000);
  }
  ASSERT_TRUE(raw);
  ASSERT_EQ(write(master, "\x03", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  ASSERT_EQ(tcgetattr(master, &t), 0);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  close(master);
  EXPECT_TRUE(ListTree(dir.path()).empty());
}

}  // namespace
