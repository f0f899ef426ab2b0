// The host operations on Windows, through the wide-character Win32 calls.
//
// Embedded data is the executable's own resources: the string table holds
// the catalogue, "CUSTOM" resources the payloads.
//
// Text reaches a console as UTF-16 (WriteConsoleW), so accented letters show
// whatever the console's code pages; the console's settings are left alone.
// Redirected, it is written as a text-mode stream of the ANSI code page
// writes it: in that code page, each '\n' as CR LF. Keys are read as console
// input events, so a typed 'à' (0xE0 in Windows-1252) is a key and not the
// prefix of a cursor key; from a pipe, each byte is a key.
//
// Paths are turned into their long form (\\?\ and the full path), so paths
// longer than MAX_PATH work. A file is never rewritten where it lies (but
// for the correction's few bytes): its new content is written beside it,
// flushed, and moved over it in one step; its backup is a complete copy,
// flushed, that replaces an older backup in one step. A step that another
// process blocks for a moment (a virus scanner, the indexer) is tried again
// for about two seconds. A Ctrl-C, or a closed console, that comes while a
// file is between states waits until it is whole; the process then ends.
#include "platform.h"

#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "archive.h"  // kPartSuffix

#ifndef ENABLE_VIRTUAL_TERMINAL_INPUT
#define ENABLE_VIRTUAL_TERMINAL_INPUT 0x0200
#endif

namespace zq {
namespace host {

// ---------------------------------------------------------------------------
// Interruptions
//
// The console control handler runs on a thread of its own. It marks the run
// as ending, waits until no file is between states (for a closed console at
// most kCloseWaitMs: the system ends the process about five seconds after
// the event), then ends the process itself. The main thread, once it sees
// the mark, starts no other file change and aborts the retries of the one in
// progress, so that the wait is short.

namespace {

const DWORD kCloseWaitMs = 4000;

SRWLOCK g_state_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_no_file_in_progress = CONDITION_VARIABLE_INIT;
int g_files_in_progress = 0;  // under g_state_lock
volatile LONG g_ending = 0;

// What ConsoleBegin changed in the console's input mode, to be put back.
HANDLE g_console_input = nullptr;
DWORD g_input_mode_before = 0;
volatile LONG g_input_mode_changed = 0;

bool Ending() { return InterlockedCompareExchange(&g_ending, 0, 0) != 0; }

void PutConsoleBack() {
  if (InterlockedExchange(&g_input_mode_changed, 0) != 0)
    SetConsoleMode(g_console_input, g_input_mode_before);
}

[[noreturn]] void EndAsInterrupted() {
  InterlockedExchange(&g_ending, 1);
  PutConsoleBack();
  ExitProcess(STATUS_CONTROL_C_EXIT);
  for (;;) Sleep(INFINITE);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  DWORD bound;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      bound = INFINITE;  // a file change is bounded: it ends soon
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      bound = kCloseWaitMs;
      break;
    default:
      return FALSE;
  }
  ULONGLONG start = GetTickCount64();
  AcquireSRWLockExclusive(&g_state_lock);
  InterlockedExchange(&g_ending, 1);
  while (g_files_in_progress > 0) {
    DWORD wait = INFINITE;
    if (bound != INFINITE) {
      ULONGLONG spent = GetTickCount64() - start;
      if (spent >= bound) break;
      wait = static_cast<DWORD>(bound - spent);
    }
    SleepConditionVariableSRW(&g_no_file_in_progress, &g_state_lock, wait, 0);
  }
  ReleaseSRWLockExclusive(&g_state_lock);
  EndAsInterrupted();
}

// Brackets a file change: between the two, an interruption waits.
void HoldInterruptions() {
  AcquireSRWLockExclusive(&g_state_lock);
  bool ending = Ending();
  if (!ending) ++g_files_in_progress;
  ReleaseSRWLockExclusive(&g_state_lock);
  // The handler thread is ending the process: no new change starts.
  if (ending) for (;;) Sleep(INFINITE);
}

void ReleaseInterruptions() {
  AcquireSRWLockExclusive(&g_state_lock);
  --g_files_in_progress;
  bool ending = Ending();
  ReleaseSRWLockExclusive(&g_state_lock);
  WakeAllConditionVariable(&g_no_file_in_progress);
  if (ending) for (;;) Sleep(INFINITE);
}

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

bool WriteBytes(HANDLE handle, const char* data, DWORD size) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(handle, data, size, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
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
    WriteBytes(out, g_ansi_crlf, static_cast<DWORD>(length));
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
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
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

void DropTypeAhead() {
  // Text is written as it comes: all of it shows already.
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

int ReadKey() {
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
    // Ctrl-C in a console without processed input: the same interruption.
    if (c == 3) EndAsInterrupted();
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

// ---------------------------------------------------------------------------
// Embedded data

const unsigned char* FindPayload(int number, int* size) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(number), L"CUSTOM");
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(self, found);
  if (loaded == nullptr) return nullptr;
  *size = static_cast<int>(SizeofResource(self, found));
  return static_cast<const unsigned char*>(LockResource(loaded));
}

int LoadText(int number, char* out, int out_size) {
  if (out == nullptr || out_size <= 0) return 0;
  out[0] = '\0';
  if (number < 0 || number > 0xFFFF) return 0;
  // With no buffer, LoadStringW points at the text in the resource itself.
  const wchar_t* text = nullptr;
  int length = LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(number),
                           reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return 0;
  int written = 0;
  for (int i = 0; i < length;) {
    unsigned long c = text[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < length && text[i] >= 0xDC00 && text[i] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;  // half a character
    char bytes[4];
    int n;
    if (c < 0x80) {
      bytes[0] = static_cast<char>(c);
      n = 1;
    } else if (c < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | c >> 6);
      bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
      n = 2;
    } else if (c < 0x10000) {
      bytes[0] = static_cast<char>(0xE0 | c >> 12);
      bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
      n = 3;
    } else {
      bytes[0] = static_cast<char>(0xF0 | c >> 18);
      bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
      n = 4;
    }
    if (written + n > out_size - 1) break;  // never half a character
    memcpy(out + written, bytes, static_cast<size_t>(n));
    written += n;
  }
  out[written] = '\0';
  return written;
}

// ---------------------------------------------------------------------------
// Files

namespace {

// The longest path in its long form, in UTF-16 units, terminator included.
const int kLongPath = 32768;

// The long form of the UTF-8 path `path`, then `suffix` (ASCII), into `out`.
bool LongPath(const char* path, const char* suffix, wchar_t* out) {
  static wchar_t relative[kLongPath];
  static wchar_t full[kLongPath];
  if (path == nullptr || path[0] == '\0') return false;
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, relative, kLongPath) <= 0)
    return false;
  DWORD length = GetFullPathNameW(relative, kLongPath, full, nullptr);
  if (length == 0 || length >= static_cast<DWORD>(kLongPath)) return false;
  const wchar_t* rest = full;
  const wchar_t* prefix = L"\\\\?\\";
  if (wcsncmp(full, L"\\\\?\\", 4) == 0) {
    prefix = L"";
  } else if (wcsncmp(full, L"\\\\", 2) == 0) {
    prefix = L"\\\\?\\UNC\\";  // \\server\share\...
    rest = full + 2;
  }
  size_t prefix_length = wcslen(prefix), rest_length = wcslen(rest), suffix_length = strlen(suffix);
  if (prefix_length + rest_length + suffix_length >= static_cast<size_t>(kLongPath)) return false;
  wmemcpy(out, prefix, prefix_length);
  wmemcpy(out + prefix_length, rest, rest_length);
  for (size_t i = 0; i <= suffix_length; ++i)
    out[prefix_length + rest_length + i] = static_cast<unsigned char>(suffix[i]);
  return true;
}

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Read-only files and folders deny writing for good: no wait changes that.
bool DeniedForGood(const wchar_t* path) {
  if (path == nullptr) return false;
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0;
}

// A step that another process may block for a moment is tried again, after
// 10, 20, 40 ... ms, for about two seconds in all; not once the run is ending.
class Retry {
 public:
  Retry() : start_(GetTickCount64()) {}
  // After a failure with `error`: waits and returns true when worth trying
  // again. `checked` and `other` are the paths whose attributes may make an
  // access denial final.
  bool Again(DWORD error, const wchar_t* checked, const wchar_t* other = nullptr) {
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION &&
        error != ERROR_ACCESS_DENIED)
      return false;
    if (Ending()) return false;
    if (error == ERROR_ACCESS_DENIED && (DeniedForGood(checked) || DeniedForGood(other))) return false;
    ULONGLONG spent = GetTickCount64() - start_;
    if (spent >= kBudgetMs) return false;
    DWORD wait = delay_;
    if (wait > kBudgetMs - spent) wait = static_cast<DWORD>(kBudgetMs - spent);
    Sleep(wait);
    delay_ *= 2;
    SetLastError(error);
    return true;
  }

 private:
  static constexpr ULONGLONG kBudgetMs = 2000;
  ULONGLONG start_;
  DWORD delay_ = 10;
};

HANDLE Open(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD attributes) {
  Retry retry;
  for (;;) {
    HANDLE handle = CreateFileW(path, access, share, nullptr, disposition, attributes, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    DWORD error = GetLastError();
    if (!retry.Again(error, access & (GENERIC_WRITE | DELETE) ? path : nullptr)) {
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
  }
}

bool Move(const wchar_t* from, const wchar_t* to, DWORD flags) {
  Retry retry;
  while (!MoveFileExW(from, to, flags))
    if (!retry.Again(GetLastError(), to, from)) return false;
  return true;
}

bool Copy(const wchar_t* from, const wchar_t* to) {
  Retry retry;
  while (!CopyFileW(from, to, FALSE))
    if (!retry.Again(GetLastError(), to)) return false;
  return true;
}

// Removes a file of ours (a part): never left behind because someone looked.
void Remove(const wchar_t* path) {
  SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  Retry retry;
  while (!DeleteFileW(path))
    if (!retry.Again(GetLastError(), path)) return;
}

bool WriteFully(HANDLE handle, const unsigned char* data, size_t size) {
  while (size > 0) {
    DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

// Writes `size` bytes as the whole content of the new file `part`, on disk.
bool WritePart(const wchar_t* part, const unsigned char* data, int size, DWORD attributes) {
  Remove(part);  // a leftover of a run that was killed
  HANDLE handle = Open(part, GENERIC_WRITE, 0, CREATE_NEW,
                       attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteFully(handle, data, static_cast<size_t>(size)) && FlushFileBuffers(handle);
  ok = CloseHandle(handle) && ok;
  if (!ok) Remove(part);
  return ok;
}

// Makes `backup` a complete copy of `path`, on disk, replacing an older
// backup in one step; on failure the older backup is as it was.
bool MakeBackup(const wchar_t* path, const wchar_t* backup, const wchar_t* backup_part) {
  Remove(backup_part);
  if (!Copy(path, backup_part)) {
    Remove(backup_part);
    return false;
  }
  // The backup is the program's own file: never read-only, whatever the
  // game file is, so the next run can replace it.
  DWORD attributes = GetFileAttributesW(backup_part);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    attributes &= ~FILE_ATTRIBUTE_READONLY;
    SetFileAttributesW(backup_part, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
  }
  HANDLE handle = Open(backup_part, GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  bool ok = handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
  if (handle != INVALID_HANDLE_VALUE) ok = CloseHandle(handle) && ok;
  // An older backup gives way whatever its attributes.
  DWORD older = GetFileAttributesW(backup);
  bool cleared = ok && older != INVALID_FILE_ATTRIBUTES &&
                 (older & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == FILE_ATTRIBUTE_READONLY &&
                 SetFileAttributesW(backup, older & ~FILE_ATTRIBUTE_READONLY);
  ok = ok && Move(backup_part, backup, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    if (cleared) SetFileAttributesW(backup, older);
    Remove(backup_part);
  }
  return ok;
}

// Room for the long forms of a file, its backup and their parts.
wchar_t g_file[kLongPath], g_file_part[kLongPath], g_backup[kLongPath], g_backup_part[kLongPath];

bool LongPaths(const char* path, const char* backup) {
  return LongPath(path, "", g_file) && LongPath(path, kPartSuffix, g_file_part) &&
         LongPath(backup, "", g_backup) && LongPath(backup, kPartSuffix, g_backup_part);
}

// The steps of one file's replacement, the interruptions held.
Change ReplaceHeld(const Replacement& r, bool exists, DWORD attributes) {
  // The new file keeps the attributes of the one it replaces.
  DWORD kept = exists ? attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
                      : 0;
  if (!WritePart(g_file_part, r.data, r.size, kept)) return kUnchanged;
  if (exists) {
    // Nobody holds the file in a way that forbids replacing it (else its
    // older backup would be given up for nothing).
    HANDLE probe = Open(g_file, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
    if (probe == INVALID_HANDLE_VALUE || !MakeBackup(g_file, g_backup, g_backup_part)) {
      Remove(g_file_part);
      return kUnchanged;
    }
  }
  // A file that was not there is never replaced: one that appeared since
  // stays as it is.
  DWORD flags = MOVEFILE_WRITE_THROUGH | (exists ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!Move(g_file_part, g_file, flags)) {
    Remove(g_file_part);
    return kUnchanged;
  }
  return exists ? kChangedWithBackup : kChangedNoBackup;
}

Change ReplaceOne(const Replacement& r) {
  if (r.size < 0 || (r.size > 0 && r.data == nullptr) || !LongPaths(r.path, r.backup)) return kUnchanged;
  DWORD attributes = GetFileAttributesW(g_file);
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && !IsMissing(GetLastError())) return kUnchanged;
  // A folder, or a read-only file, is not replaced (nor its backup touched).
  if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) return kUnchanged;
  HoldInterruptions();
  Change outcome = ReplaceHeld(r, exists, attributes);
  ReleaseInterruptions();
  return outcome;
}

// Puts bytes `offset` to `offset` + `size` of `file` back from `backup`.
bool PutBackRange(HANDLE file, const wchar_t* backup, long long offset, int size) {
  HANDLE from = Open(backup, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (from == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER at;
  at.QuadPart = offset;
  bool ok = SetFilePointerEx(from, at, nullptr, FILE_BEGIN) && SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
  static unsigned char buffer[65536];
  while (ok && size > 0) {
    DWORD chunk = size > static_cast<int>(sizeof buffer) ? sizeof buffer : static_cast<DWORD>(size);
    DWORD got = 0;
    ok = ReadFile(from, buffer, chunk, &got, nullptr) && got == chunk && WriteFully(file, buffer, got);
    size -= static_cast<int>(chunk);
  }
  CloseHandle(from);
  return ok && FlushFileBuffers(file);
}

}  // namespace

bool MakeDirectory(const char* path) {
  return LongPath(path, "", g_file) && CreateDirectoryW(g_file, nullptr) != 0;
}

void ReplaceFiles(Replacement* files, int count) {
  // One file at a time, each whole before the next starts: each file's new
  // content and backup are on disk before it changes, and an interruption
  // waits for one file only (a closed console allows about five seconds).
  for (int i = 0; i < count; ++i) files[i].outcome = ReplaceOne(files[i]);
}

Update UpdateInPlace(const char* path, const char* backup, long long offset,
                     const unsigned char* data, int size) {
  if (!LongPaths(path, backup)) return kUpdateNoFile;
  DWORD attributes = GetFileAttributesW(g_file);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return kUpdateNoFile;
  HoldInterruptions();
  bool saved = MakeBackup(g_file, g_backup, g_backup_part);
  // A read-only file is not opened for writing (some hosts would let it).
  HANDLE file = (attributes & FILE_ATTRIBUTE_READONLY)
                    ? INVALID_HANDLE_VALUE
                    : Open(g_file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL);
  LARGE_INTEGER length;
  Update result = kUpdated;
  if (file == INVALID_HANDLE_VALUE) {
    result = kUpdateNoFile;
  } else if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length)) {
    result = kUpdateNoFile;
  } else if (!saved) {
    result = kUpdateNoBackup;
  } else if (offset < 0 || size < 0 || (size > 0 && data == nullptr) ||
             length.QuadPart < offset + size) {
    result = kUpdateTooShort;
  } else {
    LARGE_INTEGER at;
    at.QuadPart = offset;
    bool written = size == 0 || (SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
                                 WriteFully(file, data, static_cast<size_t>(size)));
    written = written && FlushFileBuffers(file);
    if (!written) {
      result = kUpdateFailed;
      // Put back from the backup: the bytes written, or else the whole file.
      if (!PutBackRange(file, g_backup, offset, size)) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        if (Copy(g_backup, g_file_part))
          Move(g_file_part, g_file, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        Remove(g_file_part);
      }
    }
  }
  // Once flushed, the bytes are on disk whatever the close says.
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  ReleaseInterruptions();
  return result;
}

void Flush() {
  // Nothing left to do: every new content and every backup was flushed
  // (FlushFileBuffers) before it was moved into place, every move was made
  // with MOVEFILE_WRITE_THROUGH, and the correction was flushed where it lies.
}

}  // namespace host
}  // namespace zq
