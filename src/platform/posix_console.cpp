// The console and interrupting signals on Linux and other POSIX systems.
//
// Keys come from a terminal one press at a time, without echo, only while a
// question waits; from a pipe every byte is a key. Interrupting signals that
// arrive while files are between states wait until they are whole, and the
// terminal is always put back.
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix_host.h"

namespace zq {
namespace host {

namespace {

const int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

bool g_stdin_is_terminal = false;
struct termios g_saved_terminal;
volatile sig_atomic_t g_terminal_is_raw = 0;
// While a file is between states, an interrupting signal only leaves a note
// here; it is honoured as soon as the file is whole again.
volatile sig_atomic_t g_hold_depth = 0;
volatile sig_atomic_t g_held_signal = 0;

// Ends the process as `signal_number` would have without us, the terminal
// put back first.
void DieOf(int signal_number) {
  LetGoRunLock();
  if (g_terminal_is_raw) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal);
  struct sigaction fallback;
  memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);
}

// Once files are being changed, an interrupting signal waits for the next
// point where the run can end with everything it did reported: a key read,
// a flush, the next change. Only a wait for a key honours it at once.
volatile sig_atomic_t g_deferred = 0;

void OnInterrupt(int signal_number) {
  if (g_hold_depth > 0 || g_deferred) {
    g_held_signal = signal_number;
    return;
  }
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

void HoldSignals() { g_hold_depth = g_hold_depth + 1; }

void ReleaseSignals() {
  if (g_hold_depth <= 0) return;
  g_hold_depth = g_hold_depth - 1;
  HonourHeldSignal();
}

bool SignalHeld() { return g_held_signal != 0; }

void DeferSignals() { g_deferred = 1; }

void ReleaseSignalsLater() {
  if (g_hold_depth > 0) g_hold_depth = g_hold_depth - 1;
}

void HonourHeldSignal() {
  if (g_hold_depth != 0 || g_held_signal == 0) return;
  // What the run reported reaches the screen before it ends.
  ShowWritten();
  DieOf(g_held_signal);
}

void ConsoleBegin() {
  g_stdin_is_terminal = isatty(STDIN_FILENO) &&
                        tcgetattr(STDIN_FILENO, &g_saved_terminal) == 0;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = OnInterrupt;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int s : kHeldSignals) {
    struct sigaction before;
    // A signal ignored by whoever started us stays ignored.
    if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
      continue;
    sigaction(s, &action, nullptr);
  }
}

void ConsoleEnd() {
  if (g_terminal_is_raw) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal);
  g_terminal_is_raw = 0;
  ShowWritten();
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

}  // namespace

namespace {

// What is written waits here until the buffer is full, a line ends on a
// terminal, or a key is awaited: few writes, each line whole on a terminal.
char g_text[4096];
size_t g_text_used = 0;

// Writes `size` bytes to standard output, however many calls it takes; a
// screen that takes none of them loses them.
void WriteOut(const char* text, size_t size) {
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, text, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += n;
    size -= static_cast<size_t>(n);
  }
}

bool OutputIsTerminal() {
  static const bool terminal = isatty(STDOUT_FILENO);
  return terminal;
}

}  // namespace

void ShowWritten() {
  WriteOut(g_text, g_text_used);
  g_text_used = 0;
}

void WriteText(const char* text, int size) {
  if (size <= 0) return;
  bool line_ended = false;
  for (size_t left = static_cast<size_t>(size); left > 0;) {
    size_t room = sizeof g_text - g_text_used;
    size_t n = left < room ? left : room;
    memcpy(g_text + g_text_used, text, n);
    line_ended = line_ended || memchr(text, '\n', n) != nullptr;
    g_text_used += n;
    text += n;
    left -= n;
    if (g_text_used == sizeof g_text) ShowWritten();
  }
  if (!line_ended || !OutputIsTerminal()) return;
  // On a terminal, every finished line shows at once.
  size_t shown = g_text_used;
  while (shown > 0 && g_text[shown - 1] != '\n') --shown;
  WriteOut(g_text, shown);
  memmove(g_text, g_text + shown, g_text_used - shown);
  g_text_used -= shown;
}

void DropTypeAhead() {
  HonourHeldSignal();
  g_deferred = 0;
  ShowWritten();
  if (!g_stdin_is_terminal) return;
  tcflush(STDIN_FILENO, TCIFLUSH);
  EnterRaw();
}

int ReadKey() {
  HonourHeldSignal();
  g_deferred = 0;
  unsigned char byte = 0;
  if (!g_stdin_is_terminal) {
    ShowWritten();
    return ReadByte(&byte) == 1 ? byte : -1;
  }
  EnterRaw();
  ShowWritten();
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
