// The console and its keys on Windows, through the wide-character Win32
// calls.
//
// Text reaches a console as UTF-16 (WriteConsoleW), so accented letters show
// whatever the console's code pages; the console's settings are left alone.
// Redirected, it is written as a text-mode stream of the ANSI code page
// writes it: in that code page, each '\n' as CR LF. Keys are read as console
// input events, so a typed 'à' (0xE0 in Windows-1252) is a key and not the
// prefix of a cursor key; from a pipe, each byte is a key.
#include <string.h>
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32_host.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_INPUT
#define ENABLE_VIRTUAL_TERMINAL_INPUT 0x0200
#endif

namespace zq {
namespace host {

using namespace win32;

namespace {

// What ConsoleBegin changed in the console's input mode, to be put back.
HANDLE g_console_input = nullptr;
DWORD g_input_mode_before = 0;
volatile LONG g_input_mode_changed = 0;

}  // namespace

void win32::PutConsoleBack() {
  if (InterlockedExchange(&g_input_mode_changed, 0) != 0)
    SetConsoleMode(g_console_input, g_input_mode_before);
}

namespace {

// ---------------------------------------------------------------------------
// Text out

HANDLE StandardOutput() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// How many of the `size` bytes at `p` end on a whole UTF-8 character: a lead
// byte near the end whose character is cut short is kept for the next call.
int WholeCharacters(const unsigned char* p, int size) {
  for (int back = 1; back <= 3 && back <= size; ++back) {
    unsigned char c = p[size - back];
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? size - back : size;
  }
  return size;
}

// Writes all `size` bytes at `p` to the file or pipe `out`, as far as it
// takes them.
void WriteBytes(HANDLE out, const char* p, int size) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(out, p, static_cast<DWORD>(size), &written, nullptr) || written == 0) return;
    p += written;
    size -= static_cast<int>(written);
  }
}

const int kTextChunk = 4096;  // bytes of UTF-8 converted at a time
wchar_t g_wide[kTextChunk];
// A UTF-16 unit takes at most three bytes in an ANSI code page (65001, UTF-8,
// where Windows offers it as the ANSI code page); each '\n' then one more.
char g_ansi[3 * kTextChunk];
char g_ansi_crlf[6 * kTextChunk];

void WriteWhole(const char* text, int size) {
  HANDLE out = StandardOutput();
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  static int console = -1;  // the standard handles do not change during the run
  if (console < 0) console = IsConsole(out) ? 1 : 0;
  while (size > 0) {
    int chunk = size;
    if (chunk > kTextChunk)
      chunk = WholeCharacters(reinterpret_cast<const unsigned char*>(text), kTextChunk);
    if (chunk <= 0) chunk = size < kTextChunk ? size : kTextChunk;  // not UTF-8: as it comes
    int wide = MultiByteToWideChar(CP_UTF8, 0, text, chunk, g_wide, kTextChunk);
    text += chunk;
    size -= chunk;
    if (wide <= 0) continue;
    if (console) {
      const wchar_t* p = g_wide;
      DWORD left = static_cast<DWORD>(wide);
      while (left > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(out, p, left, &written, nullptr) || written == 0) break;
        p += written;
        left -= written;
      }
      if (left == 0) continue;
      // The console refused: write the rest as bytes.
      wide = static_cast<int>(left);
      memmove(g_wide, p, left * sizeof(wchar_t));
    }
    int ansi = WideCharToMultiByte(CP_ACP, 0, g_wide, wide, g_ansi, sizeof g_ansi, nullptr, nullptr);
    int length = 0;
    for (int i = 0; i < ansi; ++i) {
      if (g_ansi[i] == '\n') g_ansi_crlf[length++] = '\r';
      g_ansi_crlf[length++] = g_ansi[i];
    }
    WriteBytes(out, g_ansi_crlf, length);
  }
}

// A character cut between two calls waits here for its other bytes.
char g_pending[4];
int g_pending_size = 0;

// ---------------------------------------------------------------------------
// Keys

HANDLE StandardInput() { return GetStdHandle(STD_INPUT_HANDLE); }

// When ConsoleBegin first looked at the console's input, and how long keys
// typed before a question may take to reach the console (see DropTypeAhead).
ULONGLONG g_first_look = 0;
const DWORD kSettleMs = 40;
const ULONGLONG kFirstKeysMs = 200;

// A key event repeated by the keyboard (wRepeatCount) is that many presses.
int g_repeated_key = 0;
int g_repeats_left = 0;

bool IsModifierOnly(WORD key) {
  switch (key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LSHIFT: case VK_RSHIFT:
    case VK_LCONTROL: case VK_RCONTROL: case VK_LMENU: case VK_RMENU: case VK_LWIN:
    case VK_RWIN: case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// A character's code in Windows-1252, or 0 when it has none there.
int Windows1252Code(wchar_t c) {
  char byte = 0;
  BOOL used_default = FALSE;
  if (WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, &c, 1, &byte, 1, nullptr, &used_default) != 1 ||
      used_default)
    return 0;
  return static_cast<unsigned char>(byte);
}

}  // namespace

void ConsoleBegin() {
  WatchInterruptions();
  HANDLE in = StandardInput();
  DWORD mode = 0;
  if (!GetConsoleMode(in, &mode)) return;
  // Cursor keys come as key events, not as escape sequences of characters.
  if ((mode & ENABLE_VIRTUAL_TERMINAL_INPUT) && SetConsoleMode(in, mode & ~ENABLE_VIRTUAL_TERMINAL_INPUT)) {
    g_console_input = in;
    g_input_mode_before = mode;
    InterlockedExchange(&g_input_mode_changed, 1);
  }
  // A look at the input, taking nothing: a console that passes on keys from
  // a terminal (Wine's) starts taking them only once a program first looks,
  // and keys typed meanwhile must reach its buffer for DropTypeAhead to drop.
  INPUT_RECORD record;
  DWORD seen = 0;
  PeekConsoleInputW(in, &record, 1, &seen);
  g_first_look = GetTickCount64();
}

void ConsoleEnd() {
  if (g_pending_size > 0) WriteWhole(g_pending, g_pending_size);  // not UTF-8: as it is
  g_pending_size = 0;
  PutConsoleBack();
}

void WriteText(const char* text, int size) {
  if (text == nullptr || size <= 0) return;
  if (g_pending_size > 0) {
    // Complete the character left over from the last call.
    char joined[8];
    int n = g_pending_size;
    memcpy(joined, g_pending, static_cast<size_t>(n));
    while (n < 4 && size > 0 && (static_cast<unsigned char>(*text) & 0xC0) == 0x80) {
      joined[n++] = *text++;
      --size;
    }
    int whole = WholeCharacters(reinterpret_cast<const unsigned char*>(joined), n);
    if (whole < n && size > 0) whole = n;  // cut by something else: not UTF-8
    g_pending_size = n - whole;
    memcpy(g_pending, joined + whole, static_cast<size_t>(g_pending_size));
    WriteWhole(joined, whole);
    if (size == 0) return;
  }
  int whole = WholeCharacters(reinterpret_cast<const unsigned char*>(text), size);
  WriteWhole(text, whole);
  g_pending_size = size - whole;
  memcpy(g_pending, text + whole, static_cast<size_t>(g_pending_size));
}

// Text is written as it comes: all of it shows already (a character cut
// between two calls waits for the rest of its bytes).
void ShowWritten() {}

void DropTypeAhead() {
  HANDLE in = StandardInput();
  if (!IsConsole(in)) return;
  // A console fed by a terminal (Wine's) takes keys from it a moment after
  // they were typed, and its first ones up to about a tenth of a second after
  // the program first looked: keys that come in that soon after a drop were
  // typed before the question showed, and go too. No one answers a question
  // within kSettleMs of seeing it. Bounded, for a key held down.
  for (int round = 0; round < 50; ++round) {
    FlushConsoleInputBuffer(in);
    DWORD wait = kSettleMs;
    ULONGLONG since = GetTickCount64() - g_first_look;
    if (g_first_look != 0 && since < kFirstKeysMs && kFirstKeysMs - since > wait)
      wait = static_cast<DWORD>(kFirstKeysMs - since);
    if (WaitForSingleObject(in, wait) != WAIT_OBJECT_0) break;
  }
  FlushConsoleInputBuffer(in);
  g_repeats_left = 0;
}

namespace {

int ReadKeyNow() {
  HANDLE in = StandardInput();
  if (!IsConsole(in)) {
    unsigned char byte;
    DWORD got = 0;
    if (!ReadFile(in, &byte, 1, &got, nullptr) || got != 1) return -1;
    return byte;
  }
  if (g_repeats_left > 0) {
    --g_repeats_left;
    return g_repeated_key;
  }
  for (;;) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(in, &record, 1, &got)) return -1;
    if (got != 1 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    wchar_t c = key.uChar.UnicodeChar;
    // Ctrl-C in a console without processed input: the same interruption,
    // and a key read ends the run at once.
    if (c == 3) EndInterrupted();
    int code;
    if (c == 0) {
      if (IsModifierOnly(key.wVirtualKeyCode)) continue;
      code = 0;  // a cursor or function key: a press, no character
    } else if (c >= 0xD800 && c < 0xDC00) {
      continue;  // the first half of a character: its second half is the press
    } else if (c >= 0xDC00 && c < 0xE000) {
      code = 0;
    } else {
      code = Windows1252Code(c);
    }
    g_repeated_key = code;
    g_repeats_left = key.wRepeatCount > 1 ? key.wRepeatCount - 1 : 0;
    return code;
  }
}

}  // namespace

int ReadKey() {
  BeginKeyRead();
  int key = ReadKeyNow();
  EndKeyRead();
  return key;
}

}  // namespace host
}  // namespace zq
