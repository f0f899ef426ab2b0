// The dialogue as the player sees it: questions, keys, cancelling, the end.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "installation.h"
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
  Terminal terminal(ZQ_PROGRAM, dir.path());
  ASSERT_GE(terminal.pid, 0);
  ASSERT_TRUE(terminal.ReadUntil("o/n"));
  ASSERT_TRUE(terminal.WaitsForKey());
  ASSERT_TRUE(terminal.Type("x"));  // no Enter
  ASSERT_TRUE(terminal.ReadUntil("Appuyez sur une touche"));
  ASSERT_TRUE(terminal.WaitsForKey());
  ASSERT_TRUE(terminal.Type("w"));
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
  Terminal terminal(ZQ_PROGRAM, dir.path());
  ASSERT_GE(terminal.pid, 0);
  ASSERT_TRUE(terminal.WaitsForKey());
  ASSERT_TRUE(terminal.Type("\x03"));
  int status = terminal.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  struct termios t;
  ASSERT_EQ(tcgetattr(terminal.master, &t), 0);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  EXPECT_TRUE(ListTree(dir.path()).empty());
}

// Reads what the program shows for `ms` milliseconds; false once it ended.
bool ShowsFor(Terminal& terminal, int ms) {
  for (int waited = 0; waited < ms; waited += 20) {
    struct pollfd p = {terminal.master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      char chunk[4096];
      ssize_t n = read(terminal.master, chunk, sizeof chunk);
      if (n > 0) terminal.seen.append(chunk, static_cast<size_t>(n));
    }
  }
  int status;
  return waitpid(terminal.pid, &status, WNOHANG) == 0;
}

// Keys typed before a question shows (a second Enter, a key held down, a
// player typing ahead) do not answer it: the player always gets to read
// the totals before the window closes.
TEST(Dialogue, KeysTypedBeforeAQuestionShowsDoNotAnswerIt) {
  TempDir dir;
  WriteFile(dir / kTarget, RandomBytes(kOffset + 200, 3));
  Terminal terminal(ZQ_PROGRAM_BULK, dir.path());
  ASSERT_GE(terminal.pid, 0);
  // Types `early` once `after` shows, before `question` does; the question
  // then still waits for its key.
  auto still_asks = [&](const char* after, const char* early, const char* question) {
    ASSERT_TRUE(terminal.ReadUntil(after));
    ASSERT_TRUE(terminal.Type(early));
    ASSERT_TRUE(terminal.ReadUntil(question));
    ASSERT_TRUE(terminal.WaitsForKey());
    size_t shown = terminal.seen.size();
    EXPECT_TRUE(ShowsFor(terminal, 300)) << question << ": answered by a key typed before it";
    EXPECT_EQ(terminal.seen.size(), shown) << question << ": answered by a key typed before it";
  };
  still_asks("", "oo\n", "patch? o/n");          // before the program is even up
  ASSERT_TRUE(terminal.Type("o"));
  still_asks("Recherche", "oo", "dessus? o/n");  // while the map is being corrected
  ASSERT_TRUE(terminal.Type("o"));
  still_asks("Extraction de", "k", "Appuyez sur une touche");  // while files are written
  ASSERT_TRUE(terminal.Type("k"));
  int status = terminal.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(terminal.seen.find("480 sur 480"), std::string::npos);
}

}  // namespace
