// The console and interruptions on Linux and other POSIX systems.
//
// Keys come from a terminal one press at a time, without echo, only while a
// question waits; from a pipe every byte is a key. An interrupting signal
// that comes while the program holds interruptions is only noted; one that
// comes otherwise ends the run at once, the terminal always put back.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix_host.h"

namespace zq {
namespace host {

namespace {

const int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

bool g_stdin_is_terminal = false;
struct termios g_saved_terminal;
volatile sig_atomic_t g_terminal_is_raw = 0;
// While held (or while a pause waits), an interrupting signal only leaves
// its number here.
volatile sig_atomic_t g_held = 0;
volatile sig_atomic_t g_pausing = 0;
volatile sig_atomic_t g_interruption = 0;

// The name removed when the run ends interrupted, in the system's form;
// the signal handler reads it only while it is whole.
char g_remove[posix::kDiskPathSize];
volatile sig_atomic_t g_remove_set = 0;

// What is written waits here until the buffer is full, a line ends on a
// terminal, or a key is awaited: few writes, each line whole on a terminal.
char g_text[4096];
volatile size_t g_text_used = 0;

// Writes `size` bytes to standard output, however many calls it takes; a
// screen that takes none of them loses them. Safe in a signal handler.
void WriteOut(const char* text, size_t size) {
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, text, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (n == 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

void Show() {
  size_t used = g_text_used;
  g_text_used = 0;
  WriteOut(g_text, used);
}

// Ends the process as `signal_number` would have without us: what was
// written shown, the name removed, the terminal put back first. Only calls
// that are safe in a signal handler.
[[noreturn]] void DieOf(int signal_number) {
  Show();
  if (g_remove_set) unlink(g_remove);
  if (g_terminal_is_raw) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal);
  signal(signal_number, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);
  // Still here (a signal whose default is not to end): ended all the same,
  // as a shell tells a run a signal ended.
  _exit(128 + signal_number);
}

void OnInterrupt(int signal_number) {
  g_interruption = signal_number;
  if (g_held || g_pausing) return;
  DieOf(signal_number);
}

// Reads one byte, retrying when a signal that we survive interrupts it.
int ReadByte(unsigned char* byte) {
  for (;;) {
    ssize_t n = read(STDIN_FILENO, byte, 1);
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return -1;
  }
}

// Bytes of a UTF-8 character that follow a lead byte.
int ContinuationBytes(unsigned char lead) {
  if (lead >= 0xC0 && lead < 0xE0) return 1;
  if (lead >= 0xE0 && lead < 0xF0) return 2;
  if (lead >= 0xF0 && lead < 0xF8) return 3;
  return 0;
}

}  // namespace


void HoldInterruptions(bool hold) { g_held = hold ? 1 : 0; }

bool InterruptionCame() { return g_interruption != 0; }

void EndInterrupted() {
  // Another interruption now would only end the run the same way twice.
  sigset_t all;
  sigemptyset(&all);
  for (int s : kInterruptions) sigaddset(&all, s);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  DieOf(g_interruption != 0 ? static_cast<int>(g_interruption) : SIGINT);
}

void RemoveWhenInterrupted(const char* path) {
  g_remove_set = 0;
  if (path == nullptr) return;
  // A path too long to name is none the system could remove.
  if (!posix::DiskPathOf(path, g_remove)) return;
  // The name whole before the handler may read it.
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
  g_remove_set = 1;
}

int Pause(int ms) {
  // The interruptions wait while the clock is read, and come only inside
  // the wait itself, which they cut short: none slips in between.
  sigset_t block, before;
  sigemptyset(&block);
  for (int s : kInterruptions) sigaddset(&block, s);
  sigprocmask(SIG_BLOCK, &block, &before);
  g_pausing = 1;
  bool calm = g_interruption == 0;
  struct timespec start, end;
  bool timed = clock_gettime(CLOCK_MONOTONIC, &start) == 0;
  end = start;
  if (calm && ms > 0 && timed) {
    end.tv_sec += ms / 1000;
    end.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (end.tv_nsec >= 1000000000L) {
      end.tv_sec += 1;
      end.tv_nsec -= 1000000000L;
    }
    for (;;) {
      struct timespec now, left;
      if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) break;
      left.tv_sec = end.tv_sec - now.tv_sec;
      left.tv_nsec = end.tv_nsec - now.tv_nsec;
      if (left.tv_nsec < 0) {
        left.tv_sec -= 1;
        left.tv_nsec += 1000000000L;
      }
      if (left.tv_sec < 0) break;
      int waited = ppoll(nullptr, 0, &left, &before);
      if (g_interruption != 0) {
        calm = false;
        break;
      }
      // Cut short by another signal (a resumed process, a resized window):
      // what is left of the time still waits.
      if (waited == 0 || errno != EINTR) break;
    }
  }
  g_pausing = 0;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (!calm) return -1;
  struct timespec now;
  if (!timed || clock_gettime(CLOCK_MONOTONIC, &now) != 0) return ms;
  long long waited = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000L;
  return waited < 0 ? 0 : waited > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(waited);
}

void ConsoleBegin() {
  g_stdin_is_terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_saved_terminal) == 0;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = OnInterrupt;
  action.sa_flags = SA_RESTART;
  // One at a time: a second while the first ends the run waits for it.
  sigemptyset(&action.sa_mask);
  for (int s : kInterruptions) sigaddset(&action.sa_mask, s);
  for (int s : kInterruptions) {
    struct sigaction before;
    // A signal ignored by whoever started us stays ignored.
    if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

namespace {

// Single keys without echo: set when a question waits for its key, so that a
// test or a player sees the terminal change only once type-ahead is gone.
void EnterRaw() {
  if (!g_stdin_is_terminal || g_terminal_is_raw) return;
  struct termios raw = g_saved_terminal;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_terminal_is_raw = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void LeaveRaw() {
  if (!g_terminal_is_raw) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal);
  g_terminal_is_raw = 0;
}

bool OutputIsTerminal() {
  static const bool terminal = isatty(STDOUT_FILENO);
  return terminal;
}

}  // namespace

void ConsoleEnd() {
  LeaveRaw();
  ShowWritten();
}

void ShowWritten() { Show(); }

void WriteText(const char* text, int size) {
  if (size <= 0) return;
  bool line_ended = false;
  for (size_t left = static_cast<size_t>(size); left > 0;) {
    size_t used = g_text_used;
    size_t room = sizeof g_text - used;
    size_t n = left < room ? left : room;
    memcpy(g_text + used, text, n);
    line_ended = line_ended || memchr(text, '\n', n) != nullptr;
    g_text_used = used + n;
    text += n;
    left -= n;
    if (g_text_used == sizeof g_text) Show();
  }
  if (!line_ended || !OutputIsTerminal()) return;
  // On a terminal, every finished line shows at once.
  size_t used = g_text_used;
  size_t shown = used;
  while (shown > 0 && g_text[shown - 1] != '\n') --shown;
  WriteOut(g_text, shown);
  memmove(g_text, g_text + shown, used - shown);
  g_text_used = used - shown;
}

void DropTypeAhead() {
  Show();
  if (!g_stdin_is_terminal) return;
  tcflush(STDIN_FILENO, TCIFLUSH);
  EnterRaw();
}

int ReadKey() {
  unsigned char byte = 0;
  if (!g_stdin_is_terminal) {
    Show();
    return ReadByte(&byte) == 1 ? byte : -1;
  }
  EnterRaw();
  Show();
  int got = ReadByte(&byte);
  if (got == 1) {
    // The rest of a key that sends several bytes (an escape sequence, or one
    // accented letter in UTF-8) belongs to the same key press.
    int rest = byte == 0x1B ? 16 : ContinuationBytes(byte);
    if (rest > 0) {
      struct termios wait_briefly = g_saved_terminal;
      wait_briefly.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
      wait_briefly.c_cc[VMIN] = 0;
      wait_briefly.c_cc[VTIME] = 1;  // tenths of a second
      tcsetattr(STDIN_FILENO, TCSANOW, &wait_briefly);
      unsigned char tail[16];
      ssize_t n;
      do {
        n = read(STDIN_FILENO, tail, static_cast<size_t>(rest));
      } while (n < 0 && errno == EINTR);
    }
  }
  LeaveRaw();
  return got == 1 ? byte : -1;
}

}  // namespace host
}  // namespace zq
