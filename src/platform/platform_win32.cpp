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
// for the correction's few bytes, in a map whose content has no other
// name): its new content is written beside it,
// flushed, and moved over it in one step; its backup is a complete copy,
// flushed, that replaces an older backup in one step once the file has been
// replaced (see "Files" below). A step that another process blocks for a
// moment (a virus scanner, the indexer) is tried again for about two
// seconds. A Ctrl-C, or a closed console, lets the file in hand end whole
// and the files changed be reported before the process ends.
#include "platform.h"

#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "archive.h"
#include "leftovers.h"
#include "digest.h"
#include "misc.h"
#include "names.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_INPUT
#define ENABLE_VIRTUAL_TERMINAL_INPUT 0x0200
#endif

namespace zq {
namespace host {

// ---------------------------------------------------------------------------
// Interruptions
//
// The console control handler runs on a thread of its own. It marks the run
// as ending and wakes any retry that waits. The main thread, once it sees
// the mark, finishes the file in hand (its retries cut short), starts no
// other, and ends the process at its next file change, flush or key read:
// the stage has then reported every file that changed. A main thread that
// waits for a key is ended at once by the handler; for a closed console the
// handler ends the process itself after kCloseWaitMs whatever the main
// thread does, since the system ends it about five seconds after the event.

namespace {

const DWORD kCloseWaitMs = 4000;

SRWLOCK g_state_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_state_changed = CONDITION_VARIABLE_INIT;
bool g_reading_key = false;  // under g_state_lock
volatile LONG g_ending = 0;
HANDLE g_ending_event = nullptr;  // set once the run is ending, for retries that wait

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

// Where the main thread may end the run: what changed before was reported.
void EndIfInterrupted() {
  if (Ending()) EndAsInterrupted();
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  DWORD bound;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      bound = INFINITE;  // a file change is bounded: the main thread ends soon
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
  if (g_ending_event != nullptr) SetEvent(g_ending_event);
  // The main thread ends the process itself at its next stop; one waiting
  // for a key would never get there.
  while (!g_reading_key) {
    DWORD wait = INFINITE;
    if (bound != INFINITE) {
      ULONGLONG spent = GetTickCount64() - start;
      if (spent >= bound) break;
      wait = static_cast<DWORD>(bound - spent);
    }
    SleepConditionVariableSRW(&g_state_changed, &g_state_lock, wait, 0);
  }
  ReleaseSRWLockExclusive(&g_state_lock);
  EndAsInterrupted();
}

// Brackets a key read, during which the handler ends the run itself.
void BeginKeyRead() {
  AcquireSRWLockExclusive(&g_state_lock);
  bool ending = Ending();
  if (!ending) g_reading_key = true;
  ReleaseSRWLockExclusive(&g_state_lock);
  if (ending) EndAsInterrupted();
  WakeAllConditionVariable(&g_state_changed);
}

void EndKeyRead() {
  AcquireSRWLockExclusive(&g_state_lock);
  g_reading_key = false;
  ReleaseSRWLockExclusive(&g_state_lock);
  EndIfInterrupted();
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
  if (g_ending_event == nullptr) g_ending_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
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

}  // namespace

int ReadKey() {
  BeginKeyRead();
  int key = ReadKeyNow();
  EndKeyRead();
  return key;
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

// The system pages the image in and out of memory itself.
void ReleasePayload(const unsigned char*, int) {}

bool ImageWhole() {
  // The image's headers say where each section's bytes lie in the file; a
  // copy cut short holds fewer.
  static wchar_t path[32768];
  const unsigned char* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  DWORD length = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
  WIN32_FILE_ATTRIBUTE_DATA file;
  if (base == nullptr || length == 0 || length >= sizeof path / sizeof path[0] ||
      !GetFileAttributesExW(path, GetFileExInfoStandard, &file))
    return true;  // nothing to compare with
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  unsigned long long image_end = nt->OptionalHeader.SizeOfHeaders;
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
    unsigned long long end = static_cast<unsigned long long>(section[i].PointerToRawData) + section[i].SizeOfRawData;
    if (section[i].SizeOfRawData != 0 && end > image_end) image_end = end;
  }
  unsigned long long size = static_cast<unsigned long long>(file.nFileSizeHigh) << 32 | file.nFileSizeLow;
  return size >= image_end;
}

// ---------------------------------------------------------------------------
// Files
//
// One file is replaced in these steps, each one on disk before the next:
//   1. its new content is written beside it (the file part, F.zq-part);
//   2. a copy of what it holds is written beside its backup (the backup
//      part, F.bak.zq-part);
//   3. the file part takes the file's place in one step;
//   4. the backup part takes the older backup's place in one step.
// So an older backup is given up only once its file has been replaced: a
// file that cannot be replaced (held by the game, taken by a scanner as soon
// as the copy appeared) keeps its older backup. When step 4 fails, the file
// is put back from the backup part. Whatever stopped a run, its leftovers
// tell the next run where it was: a file part means step 3 never happened,
// so both parts go (the backup part first); a backup part alone means step
// 3 did, so it is put in place as the backup, as step 4 would have. The
// Linux host's leftovers, on a disk both systems use, are read as it meant
// them: leftovers.h decides for both.

namespace {

// The longest path in its long form, in UTF-16 units, terminator included.
const int kLongPath = 32768;
// The longest name of one file or folder, in UTF-16 units.
const int kLongestName = 255;

// Whether a flush failed during the run: the disk did not confirm a write.
bool g_unconfirmed = false;
// Whether the retries of the file in hand were cut short by an interruption.
bool g_cut_short = false;

// The long form of the UTF-8 path `path` into `out`.
bool LongPath(const char* path, wchar_t* out) {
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
  size_t prefix_length = wcslen(prefix), rest_length = wcslen(rest);
  if (prefix_length + rest_length >= static_cast<size_t>(kLongPath)) return false;
  wmemcpy(out, prefix, prefix_length);
  wmemcpy(out + prefix_length, rest, rest_length + 1);
  return true;
}

// The name beside `path` with `suffix` (one of leftovers.h's): `path` and
// the suffix. Where that would make a name longer than the disk allows, the
// name is cut and a digest of the whole name keeps it apart from its
// neighbours', so a file whose backup name fits can be replaced.
bool NeighbourPath(const wchar_t* path, const char* suffix, wchar_t* out) {
  size_t length = wcslen(path);
  const wchar_t* slash = wcsrchr(path, L'\\');
  size_t name_start = slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
  size_t name_length = length - name_start;
  size_t suffix_length = strlen(suffix);
  size_t keep = name_length;
  wchar_t tag[18] = L"";
  if (name_length + suffix_length > static_cast<size_t>(kLongestName)) {
    unsigned long long h = 14695981039346656037ull;
    for (size_t k = name_start; k < length; ++k) h = (h ^ path[k]) * 1099511628211ull;
    tag[0] = L'~';
    for (int k = 0; k < 16; ++k) tag[1 + k] = L"0123456789abcdef"[(h >> (60 - 4 * k)) & 15];
    tag[17] = L'\0';
    keep = kLongestName - suffix_length - 17;
    // Never half a character.
    if (path[name_start + keep - 1] >= 0xD800 && path[name_start + keep - 1] < 0xDC00) --keep;
  }
  size_t tag_length = wcslen(tag);
  if (name_start + keep + tag_length + suffix_length >= static_cast<size_t>(kLongPath)) return false;
  wmemmove(out, path, name_start + keep);
  wmemcpy(out + name_start + keep, tag, tag_length);
  for (size_t i = 0; i <= suffix_length; ++i)
    out[name_start + keep + tag_length + i] = static_cast<unsigned char>(suffix[i]);
  return true;
}

// The long forms of a file, its backup and their parts, and of the Linux
// host's kept copy and copy on its way; no backup names when `backup` is
// null.
wchar_t g_file[kLongPath], g_file_part[kLongPath], g_backup[kLongPath], g_backup_part[kLongPath];
wchar_t g_kept[kLongPath], g_copy[kLongPath];

bool FindNames(const char* path, const char* backup) {
  g_backup[0] = g_backup_part[0] = g_kept[0] = g_copy[0] = L'\0';
  return LongPath(path, g_file) && NeighbourPath(g_file, kPartSuffix, g_file_part) &&
         (backup == nullptr ||
          (LongPath(backup, g_backup) && NeighbourPath(g_backup, kPartSuffix, g_backup_part) &&
           NeighbourPath(g_backup, kKeptSuffix, g_kept) && NeighbourPath(g_backup, kCopySuffix, g_copy)));
}

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Whether something with these attributes holds its own content: not a
// folder, nor a link or a mount point (whose content is another name's).
// Other reparse points are plain files that a driver stores its own way
// (compressed, deduplicated, kept in the cloud); one whose kind cannot be
// told is taken for a link.
bool IsPlainFile(const wchar_t* path, DWORD attributes) {
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return false;
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  HANDLE handle = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FILE_ATTRIBUTE_TAG_INFO tag;
  bool known = GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) != 0;
  CloseHandle(handle);
  return known && tag.ReparseTag != 0 && !IsReparseTagNameSurrogate(tag.ReparseTag);
}

// Read-only files and folders deny writing for good: no wait changes that.
bool DeniedForGood(const wchar_t* path) {
  if (path == nullptr) return false;
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0;
}

// Whether a step may be cut short by an interruption: those before the
// file changes may; putting things back, or in place once the file has
// changed, may not.
enum Patience { kUntilInterrupted, kToTheEnd };

// A step that another process may block for a moment is tried again, after
// 10, 20, 40 ... ms, for about two seconds in all.
class Retry {
 public:
  explicit Retry(Patience patience) : start_(GetTickCount64()), patience_(patience) {}
  // After a failure with `error`: waits and returns true when worth trying
  // again. `checked` and `other` are the paths whose attributes may make an
  // access denial final.
  bool Again(DWORD error, const wchar_t* checked, const wchar_t* other = nullptr) {
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION &&
        error != ERROR_ACCESS_DENIED)
      return false;
    if (error == ERROR_ACCESS_DENIED && (DeniedForGood(checked) || DeniedForGood(other))) return false;
    if (Cut()) return false;
    ULONGLONG spent = GetTickCount64() - start_;
    if (spent >= kBudgetMs) return false;
    DWORD wait = delay_;
    if (wait > kBudgetMs - spent) wait = static_cast<DWORD>(kBudgetMs - spent);
    if (patience_ == kUntilInterrupted && g_ending_event != nullptr)
      WaitForSingleObject(g_ending_event, wait);
    else
      Sleep(wait);
    if (Cut()) return false;
    delay_ *= 2;
    SetLastError(error);
    return true;
  }

 private:
  bool Cut() {
    if (patience_ != kUntilInterrupted || !Ending()) return false;
    g_cut_short = true;
    return true;
  }

  static constexpr ULONGLONG kBudgetMs = 2000;
  ULONGLONG start_;
  Patience patience_;
  DWORD delay_ = 10;
};

HANDLE Open(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags,
            Patience patience) {
  Retry retry(patience);
  for (;;) {
    HANDLE handle = CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    DWORD error = GetLastError();
    if (!retry.Again(error, access & (GENERIC_WRITE | DELETE) ? path : nullptr)) {
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
  }
}

bool Move(const wchar_t* from, const wchar_t* to, DWORD flags, Patience patience) {
  Retry retry(patience);
  while (!MoveFileExW(from, to, flags))
    if (!retry.Again(GetLastError(), to, from)) return false;
  return true;
}

// Removes a file of ours (a part); false when it stays.
bool Remove(const wchar_t* path) {
  SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  Retry retry(kToTheEnd);
  while (!DeleteFileW(path)) {
    DWORD error = GetLastError();
    if (IsMissing(error)) return true;
    if (!retry.Again(error, path)) return false;
  }
  return true;
}

bool Flushed(HANDLE handle) {
  if (FlushFileBuffers(handle)) return true;
  g_unconfirmed = true;
  return false;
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

bool ReadFully(HANDLE handle, unsigned char* out, DWORD size) {
  while (size > 0) {
    DWORD got = 0;
    if (!ReadFile(handle, out, size, &got, nullptr) || got == 0) return false;
    out += got;
    size -= got;
  }
  return true;
}

bool SeekTo(HANDLE handle, long long offset) {
  LARGE_INTEGER at;
  at.QuadPart = offset;
  return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) != 0;
}

unsigned char g_chunk[1 << 16];

// Writes `size` bytes as the whole content of the new file `part`, on disk.
bool WritePart(const wchar_t* part, const unsigned char* data, int size, DWORD attributes) {
  HANDLE handle = Open(part, GENERIC_WRITE, 0, CREATE_NEW,
                       attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL, kUntilInterrupted);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteFully(handle, data, static_cast<size_t>(size)) && Flushed(handle);
  ok = CloseHandle(handle) && ok;
  if (!ok) Remove(part);
  return ok;
}

// Copies the whole content of the open file `from` into the new file `part`,
// with the `size` bytes of `data` at `offset` in place of its own, on disk.
// The copy is the program's own file: never read-only, whatever the game
// file is, so the next run can replace it.
bool CopyToPart(HANDLE from, const wchar_t* part, Patience patience, long long offset = 0,
                const unsigned char* data = nullptr, int size = 0) {
  HANDLE to = Open(part, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, patience);
  if (to == INVALID_HANDLE_VALUE) return false;
  bool ok = SeekTo(from, 0);
  for (;;) {
    DWORD got = 0;
    if (!ok || !ReadFile(from, g_chunk, sizeof g_chunk, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    ok = WriteFully(to, g_chunk, got);
  }
  if (size > 0) ok = ok && SeekTo(to, offset) && WriteFully(to, data, static_cast<size_t>(size));
  ok = ok && Flushed(to);
  ok = CloseHandle(to) && ok;
  if (!ok) Remove(part);
  return ok;
}

// Whether the open file `file` of `length` bytes holds exactly `size` bytes
// of `data`: sizes first, then chunk by chunk up to the first difference.
bool SameContent(HANDLE file, long long length, const unsigned char* data, int size) {
  if (length != size || !SeekTo(file, 0)) return false;
  for (int at = 0; at < size;) {
    DWORD chunk = size - at > static_cast<int>(sizeof g_chunk) ? sizeof g_chunk : static_cast<DWORD>(size - at);
    if (!ReadFully(file, g_chunk, chunk) || memcmp(g_chunk, data + at, chunk) != 0) return false;
    at += static_cast<int>(chunk);
  }
  return true;
}

// Puts `part` in place of the older backup, in one step, whatever the older
// one's attributes; on failure the older backup is exactly as it was.
bool PlaceBackup(const wchar_t* part) {
  DWORD older = GetFileAttributesW(g_backup);
  DWORD writable = older & ~FILE_ATTRIBUTE_READONLY;
  bool cleared = older != INVALID_FILE_ATTRIBUTES &&
                 (older & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == FILE_ATTRIBUTE_READONLY &&
                 SetFileAttributesW(g_backup, writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL);
  if (Move(part, g_backup, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, kToTheEnd)) return true;
  if (cleared) SetFileAttributesW(g_backup, older);
  return false;
}

// Whether the files at `a` and `b` hold the same bytes; false when either
// cannot be read.
bool SameFiles(const wchar_t* a, const wchar_t* b) {
  static unsigned char other[sizeof g_chunk];
  HANDLE fa = Open(a, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, kToTheEnd);
  HANDLE fb = Open(b, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, kToTheEnd);
  LARGE_INTEGER la, lb;
  bool same = fa != INVALID_HANDLE_VALUE && fb != INVALID_HANDLE_VALUE && GetFileSizeEx(fa, &la) &&
              GetFileSizeEx(fb, &lb) && la.QuadPart == lb.QuadPart;
  for (long long left = same ? la.QuadPart : 0; same && left > 0;) {
    DWORD chunk = left > static_cast<long long>(sizeof g_chunk) ? sizeof g_chunk : static_cast<DWORD>(left);
    same = ReadFully(fa, g_chunk, chunk) && ReadFully(fb, other, chunk) && memcmp(g_chunk, other, chunk) == 0;
    left -= chunk;
  }
  if (fa != INVALID_HANDLE_VALUE) CloseHandle(fa);
  if (fb != INVALID_HANDLE_VALUE) CloseHandle(fb);
  return same;
}

// Finishes or undoes what a stopped run of either host left beside the file
// (see above), as leftovers.h decides and in its order; false when that
// cannot be done, and the file must then be left alone.
bool SettleLeftovers() {
  bool file_part = Exists(g_file_part);
  for (LeftoverKind kind : kSettlingOrder) {
    const wchar_t* part = kind == kFilePart ? g_file_part : kind == kBackupPart ? g_backup_part : g_kept;
    if (part[0] == L'\0' || !Exists(part)) continue;
    Settling settling = SettleLeftover(kind, file_part, false);
    if (settling == kMakeBackup) settling = SettleLeftover(kind, file_part, SameFiles(part, g_file));
    if (settling == kMakeBackup ? !PlaceBackup(part) : !Remove(part)) return false;
  }
  return g_copy[0] == L'\0' || !Exists(g_copy) || Remove(g_copy);
}

// Whether the backup name can take a backup: a name the disk can hold
// (checked first, so a file is never changed for a backup that cannot be),
// with nothing there, or a file.
bool BackupNameFree() {
  const wchar_t* slash = wcsrchr(g_backup, L'\\');
  if (wcslen(slash != nullptr ? slash + 1 : g_backup) > static_cast<size_t>(kLongestName)) return false;
  DWORD attributes = GetFileAttributesW(g_backup);
  return attributes == INVALID_FILE_ATTRIBUTES || IsPlainFile(g_backup, attributes);
}

Change ReplaceOne(const Replacement& r) {
  if (r.size < 0 || (r.size > 0 && r.data == nullptr) || !FindNames(r.path, r.backup)) return kUnchanged;
  bool with_backup = r.backup != nullptr;
  if (!SettleLeftovers()) return kUnchanged;
  WIN32_FILE_ATTRIBUTE_DATA info;
  bool exists = GetFileAttributesExW(g_file, GetFileExInfoStandard, &info) != 0;
  if (!exists && !IsMissing(GetLastError())) return kUnchanged;
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD kept = 0;
  if (exists) {
    // Only a plain file is replaced, and not a read-only one; its backup
    // name must be free to take the backup.
    if (!IsPlainFile(g_file, info.dwFileAttributes) || (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
      return kUnchanged;
    if (with_backup && !BackupNameFree()) return kUnchanged;
    long long length = (static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (length == r.size || with_backup) {
      // Read with no one writing meanwhile: the backup is what was checked.
      file = Open(g_file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                  kUntilInterrupted);
      if (file == INVALID_HANDLE_VALUE) return kUnchanged;
      if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return kUnchanged;
      }
      if (length == r.size && SameContent(file, length, r.data, r.size)) {
        CloseHandle(file);
        return kAlreadyNew;
      }
    }
    // The new file keeps the attributes of the one it replaces.
    kept = info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  }
  bool backed = exists && with_backup;
  bool ready = WritePart(g_file_part, r.data, r.size, kept);
  if (ready && backed) {
    ready = CopyToPart(file, g_backup_part, kUntilInterrupted);
    // A backup part left alone would say the file was replaced: the file
    // part stays with one that could not be removed.
    if (!ready && !Exists(g_backup_part)) Remove(g_file_part);
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!ready) return kUnchanged;
  // A file that was not there is never replaced: one that appeared since
  // stays as it is.
  DWORD flags = MOVEFILE_WRITE_THROUGH | (exists ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!Move(g_file_part, g_file, flags, kUntilInterrupted)) {
    if (!backed || Remove(g_backup_part)) Remove(g_file_part);
    return kUnchanged;
  }
  if (!backed) return kChangedNoBackup;
  if (PlaceBackup(g_backup_part)) return kChangedWithBackup;
  // The backup cannot take its place: the file goes back to what it was,
  // and its older backup stays.
  if (Move(g_backup_part, g_file, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, kToTheEnd))
    return kUnchanged;
  // Nor that: the file is new, and what it held waits in the backup part,
  // which the next run puts in place as its backup.
  return kChangedNoBackup;
}

// Puts bytes `offset` to `offset` + `size` of `file` back from the backup.
bool PutBackRange(HANDLE file, long long offset, int size) {
  HANDLE from = Open(g_backup, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, kToTheEnd);
  if (from == INVALID_HANDLE_VALUE) return false;
  bool ok = SeekTo(from, offset) && SeekTo(file, offset);
  while (ok && size > 0) {
    DWORD chunk = size > static_cast<int>(sizeof g_chunk) ? sizeof g_chunk : static_cast<DWORD>(size);
    ok = ReadFully(from, g_chunk, chunk) && WriteFully(file, g_chunk, chunk);
    size -= static_cast<int>(chunk);
  }
  CloseHandle(from);
  return ok && Flushed(file);
}

// Puts the whole file back from its backup, in one step, once `file` (its
// handle) is closed.
void PutBackWhole() {
  Remove(g_file_part);
  HANDLE from = Open(g_backup, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, kToTheEnd);
  if (from == INVALID_HANDLE_VALUE) return;
  bool copied = CopyToPart(from, g_file_part, kToTheEnd);
  CloseHandle(from);
  if (copied && !Move(g_file_part, g_file, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, kToTheEnd))
    Remove(g_file_part);
}

// Whether the open file `file` holds the `size` bytes of `data` at `offset`.
enum Block { kBlockThere, kBlockNotThere, kBlockUnreadable };
Block BlockAt(HANDLE file, long long offset, const unsigned char* data, int size) {
  for (int at = 0; at < size;) {
    DWORD chunk = size - at > static_cast<int>(sizeof g_chunk) ? sizeof g_chunk : static_cast<DWORD>(size - at);
    if (!SeekTo(file, offset + at) || !ReadFully(file, g_chunk, chunk)) return kBlockUnreadable;
    if (memcmp(g_chunk, data + at, chunk) != 0) return kBlockNotThere;
    at += static_cast<int>(chunk);
  }
  return kBlockThere;
}

// The digest (DigestBegin) of the whole open file `file`, read from its
// start; false when it cannot be read.
bool DigestOpenFile(HANDLE file, unsigned char* out) {
  DigestBegin();
  if (!SeekTo(file, 0)) return false;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, g_chunk, sizeof g_chunk, &got, nullptr)) return false;
    if (got == 0) break;
    DigestAdd(g_chunk, got);
  }
  DigestEnd(out);
  return true;
}

// The checks of an open file, in order; kUpdated when it is to be written.
Update CheckOpenFile(HANDLE file, long long offset, const unsigned char* data, int size,
                     const Expected* expected) {
  BY_HANDLE_FILE_INFORMATION info;
  LARGE_INTEGER length;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(file, &length))
    return kUpdateNoFile;
  if (length.QuadPart < offset + size) return kUpdateTooShort;
  if (expected == nullptr) {
    // The block already there: a second run.
    switch (BlockAt(file, offset, data, size)) {
      case kBlockThere:
        return kUpdateAlreadyDone;
      case kBlockNotThere:
        return kUpdated;
      case kBlockUnreadable:
        break;
    }
    return kUpdateInUse;
  }
  unsigned char digest[kDigestSize];
  // A part of the file another program locked cannot be read.
  if (!DigestOpenFile(file, digest)) return kUpdateInUse;
  bool sized = length.QuadPart == expected->size;
  if (sized && memcmp(digest, expected->corrected, sizeof digest) == 0) return kUpdateAlreadyDone;
  if (!sized || memcmp(digest, expected->original, sizeof digest) != 0) return kUpdateOtherVersion;
  return kUpdated;
}

// Whether the map open as `file`, whose name has `attributes`, has its
// content under another name too: the name is a link, the content has other
// links, or its final path is not the one asked for (Wine shows a Unix
// symbolic link as a plain file). Written where it lies, it would change
// there as well. A path the system spells otherwise (a short name) only
// costs a copy.
bool SharesContent(HANDLE file, DWORD attributes) {
  static wchar_t final_path[kLongPath];
  BY_HANDLE_FILE_INFORMATION info;
  if (!IsPlainFile(g_file, attributes) || !GetFileInformationByHandle(file, &info) || info.nNumberOfLinks > 1)
    return true;
  DWORD length = GetFinalPathNameByHandleW(file, final_path, kLongPath, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  return length == 0 || length >= static_cast<DWORD>(kLongPath) ||
         CompareStringOrdinal(final_path, -1, g_file, -1, TRUE) != CSTR_EQUAL;
}

// The in-place update, once no interruption has come.
Update UpdateChecked(const char* path, const char* backup, long long offset,
                     const unsigned char* data, int size, const Expected* expected) {
  if (!FindNames(path, backup)) return kUpdateNoFile;
  DWORD attributes = GetFileAttributesW(g_file);
  // A link to a file is followed to read it; a link to a folder is a folder.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    return kUpdateNoFile;
  // A read-only file is not opened for writing (some hosts would let it).
  if (attributes & FILE_ATTRIBUTE_READONLY) return kUpdateReadOnly;
  if (offset < 0 || size < 0 || (size > 0 && data == nullptr)) return kUpdateTooShort;
  // Open from the checks to the write, no one else writing meanwhile.
  HANDLE file = Open(g_file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, kUntilInterrupted);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (IsMissing(error)) return kUpdateNoFile;
    if (error == ERROR_ACCESS_DENIED) return kUpdateReadOnly;
    return kUpdateInUse;
  }
  Update result = CheckOpenFile(file, offset, data, size, expected);
  if (result == kUpdated) {
    // The backup: a copy written under the file's part name (a leftover of
    // it is only ever removed), then in place of an older backup.
    if (!BackupNameFree() || !SettleLeftovers() || !CopyToPart(file, g_file_part, kUntilInterrupted)) {
      result = kUpdateNoBackup;
    } else if (!PlaceBackup(g_file_part)) {
      Remove(g_file_part);
      result = kUpdateNoBackup;
    }
  }
  if (result == kUpdated && SharesContent(file, attributes)) {
    // Corrected as a copy that takes the name, the link itself and not what
    // it leads to: the other names keep what they hold, and a failure
    // leaves the map as it was. Closed first: an open second link would
    // keep the name from being replaced.
    bool copied = CopyToPart(file, g_file_part, kUntilInterrupted, offset, data, size);
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (!copied || !Move(g_file_part, g_file, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, kUntilInterrupted)) {
      if (copied) Remove(g_file_part);
      result = kUpdateFailed;
    }
  } else if (result == kUpdated) {
    bool written = size == 0 || (SeekTo(file, offset) && WriteFully(file, data, static_cast<size_t>(size)));
    if (!(written && Flushed(file))) {
      result = kUpdateFailed;
      // Put back from the backup: the bytes written, or else the whole file.
      if (!PutBackRange(file, offset, size)) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        PutBackWhole();
      }
    }
  }
  // Once flushed, the bytes are on disk whatever the close says.
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return result;
}

// ---------------------------------------------------------------------------
// Taking the patch back: each file changes by one move or one removal, so
// it is at every moment what the patch wrote or what the player had, whole.

// What stands at a long path: nothing, a file of its own content, or
// something else (a folder, a link).
enum Kind { kMissing, kPlain, kOther };

Kind KindAt(const wchar_t* path, long long* length) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &info))
    return IsMissing(GetLastError()) ? kMissing : kOther;
  *length = (static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return IsPlainFile(path, info.dwFileAttributes) ? kPlain : kOther;
}

HANDLE OpenToRead(const wchar_t* path) {
  HANDLE handle = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                       kUntilInterrupted);
  if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

// Whether the file at `path` is `size` bytes whose digest is `digest`.
bool HoldsWhole(const wchar_t* path, long long size, const unsigned char* digest) {
  HANDLE file = OpenToRead(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length;
  unsigned char found[kDigestSize];
  bool ok = GetFileSizeEx(file, &length) && length.QuadPart == size && DigestOpenFile(file, found);
  CloseHandle(file);
  return ok && memcmp(found, digest, kDigestSize) == 0;
}

// Whether `a` holds `data` at `offset`, and `b` (`length` bytes like `a`)
// differs from it nowhere else.
bool OnlyTheBlockDiffers(HANDLE a, HANDLE b, long long length, long long offset, const unsigned char* data,
                         int size) {
  static unsigned char other[sizeof g_chunk];
  for (long long at = 0; at < length;) {
    long long stop = at < offset ? offset : at < offset + size ? offset + size : length;
    DWORD chunk = stop - at > static_cast<long long>(sizeof g_chunk) ? sizeof g_chunk : static_cast<DWORD>(stop - at);
    bool in_block = at >= offset && at < offset + size;
    if (!SeekTo(a, at) || !ReadFully(a, g_chunk, chunk)) return false;
    if (in_block) {
      if (memcmp(g_chunk, data + (at - offset), chunk) != 0) return false;
    } else if (!SeekTo(b, at) || !ReadFully(b, other, chunk) || memcmp(g_chunk, other, chunk) != 0) {
      return false;
    }
    at += chunk;
  }
  return true;
}

// Makes the backup the file again, or removes the file the patch added.
TakeBack Undo(bool has_backup) {
  if (has_backup)
    return Move(g_backup, g_file, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, kUntilInterrupted)
               ? kPutBack
               : kTakeBackFailed;
  Retry retry(kUntilInterrupted);
  while (!DeleteFileW(g_file))
    if (!retry.Again(GetLastError(), g_file)) return kTakeBackFailed;
  return kRemovedNew;
}

}  // namespace

TakeBack TakeBackFile(const char* path, const char* backup, long long size,
                      const unsigned char* digest) {
  EndIfInterrupted();
  if (!FindNames(path, backup) || !SettleLeftovers()) return kTakeBackFailed;
  long long length = 0, backup_length = 0;
  Kind backup_kind = KindAt(g_backup, &backup_length);
  bool holds = KindAt(g_file, &length) == kPlain && length == size && HoldsWhole(g_file, size, digest);
  if (!holds) return backup_kind == kMissing ? kAsBefore : kChangedSince;
  if (backup_kind == kOther) return kTakeBackFailed;
  return Undo(backup_kind == kPlain);
}

TakeBack TakeBackBlock(const char* path, const char* backup, long long offset,
                       const unsigned char* data, int size) {
  EndIfInterrupted();
  if (!FindNames(path, backup) || !SettleLeftovers()) return kTakeBackFailed;
  long long length = 0, backup_length = 0;
  Kind backup_kind = KindAt(g_backup, &backup_length);
  HANDLE file = KindAt(g_file, &length) == kPlain ? OpenToRead(g_file) : INVALID_HANDLE_VALUE;
  bool corrected =
      file != INVALID_HANDLE_VALUE && length >= offset + size && BlockAt(file, offset, data, size) == kBlockThere;
  TakeBack verdict = kPutBack;
  if (!corrected) {
    verdict = backup_kind == kMissing ? kAsBefore : kChangedSince;
  } else if (backup_kind != kPlain) {
    verdict = kTakeBackFailed;  // corrected, and nothing to put back
  } else {
    HANDLE saved = OpenToRead(g_backup);
    if (saved == INVALID_HANDLE_VALUE)
      verdict = kTakeBackFailed;
    else if (backup_length != length || !OnlyTheBlockDiffers(file, saved, length, offset, data, size))
      verdict = kChangedSince;
    if (saved != INVALID_HANDLE_VALUE) CloseHandle(saved);
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return verdict == kPutBack ? Undo(true) : verdict;
}

bool MakeDirectory(const char* path) {
  // Once the run is ending no file changes any more: no folder for one.
  if (Ending()) return false;
  return LongPath(path, g_file) && CreateDirectoryW(g_file, nullptr) != 0;
}

void ReplaceFiles(Replacement* files, int count) {
  EndIfInterrupted();
  // One file at a time, each whole before the next starts: each file's new
  // content and backup are on disk before it changes, and an interruption
  // waits for one file only (a closed console allows about five seconds).
  for (int i = 0; i < count; ++i) {
    if (Ending()) {
      files[i].outcome = kInterrupted;
      continue;
    }
    g_cut_short = false;
    // Its folders just before it, as one file after another would make them.
    char folders[kUtf8PathSize];
    size_t length = strnlen(files[i].path, sizeof folders - 1);
    memcpy(folders, files[i].path, length);
    folders[length] = '\0';
    CreateDir(folders);
    Change outcome = ReplaceOne(files[i]);
    files[i].outcome = outcome == kUnchanged && g_cut_short ? kInterrupted : outcome;
  }
}

Update UpdateInPlace(const char* path, const char* backup, long long offset,
                     const unsigned char* data, int size, const Expected* expected) {
  EndIfInterrupted();
  g_cut_short = false;
  Update result = UpdateChecked(path, backup, offset, data, size, expected);
  // A refusal only because an interruption cut a wait short is no refusal:
  // nothing changed, so the run ends here.
  if (result != kUpdated && result != kUpdateFailed && g_cut_short) EndAsInterrupted();
  return result;
}

bool Flush() {
  // Every new content and backup was flushed (FlushFileBuffers) before it
  // was moved into place, every move was made with MOVEFILE_WRITE_THROUGH,
  // and the correction was flushed where it lies: what is left is to say
  // whether each of those flushes was confirmed.
  bool confirmed = !g_unconfirmed;
  EndIfInterrupted();
  return confirmed;
}

}  // namespace host
}  // namespace zq
