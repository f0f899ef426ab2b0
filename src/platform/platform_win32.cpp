// The host operations on Windows, through the Win32 calls the patcher was
// made for.
//
// Embedded data is the executable's own resources: the string table holds
// the catalogue, "CUSTOM" resources the payloads. Texts come out in the
// system's ANSI code page, and the console is set to show that code page for
// the run, so accented letters read right whatever the console's own page.
//
// A file is never rewritten where it lies (but for the correction's few
// bytes): its new content is written beside it and moved over it in one step
// once complete. A Ctrl-C or a closed console that comes while a file is
// between states waits until it is whole.
#include "platform.h"

#include <conio.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

// windows.h names CopyFile as a macro; here it is the host operation's name.
#undef CopyFile

namespace zq {
namespace host {

const char kPartSuffix[] = ".zq-part";

// ---------------------------------------------------------------------------
// The console

namespace {

UINT g_output_code_page_before = 0;
volatile LONG g_hold_depth = 0;
volatile LONG g_held_event = 0;
bool g_keys_from_console = true;

void PutConsoleBack() {
  if (g_output_code_page_before != 0) SetConsoleOutputCP(g_output_code_page_before);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (InterlockedCompareExchange(&g_hold_depth, 0, 0) > 0) {
    // Honoured in ReleaseSignals, once the file being written is whole.
    InterlockedExchange(&g_held_event, 1);
    return TRUE;
  }
  PutConsoleBack();
  (void)event;
  return FALSE;  // the default: the process ends
}

void HoldSignals() { InterlockedIncrement(&g_hold_depth); }

void ReleaseSignals() {
  if (InterlockedDecrement(&g_hold_depth) == 0 && InterlockedCompareExchange(&g_held_event, 0, 0)) {
    fflush(stdout);
    PutConsoleBack();
    ExitProcess(STATUS_CONTROL_C_EXIT);
  }
}

}  // namespace

void ConsoleBegin() {
  UINT before = GetConsoleOutputCP();
  if (before != 0 && SetConsoleOutputCP(GetACP())) g_output_code_page_before = before;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  // Keys typed on a console come one press at a time; keys piped in are
  // bytes, one key each.
  DWORD mode;
  g_keys_from_console = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

void ConsoleEnd() {
  fflush(stdout);
  PutConsoleBack();
  g_output_code_page_before = 0;
}

int ReadKey() {
  fflush(stdout);
  if (!g_keys_from_console) {
    unsigned char byte;
    DWORD got = 0;
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) || got != 1) return -1;
    return byte;
  }
  int key = _getch();
  // A function or cursor key comes as two codes: one key press.
  if (key == 0 || key == 0xE0) _getch();
  return key & 0xFF;
}

// ---------------------------------------------------------------------------
// Embedded data

const unsigned char* FindPayload(int number, int* size) {
  HMODULE self = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(self, MAKEINTRESOURCEA(number), "CUSTOM");
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(self, found);
  if (loaded == nullptr) return nullptr;
  *size = static_cast<int>(SizeofResource(self, found));
  return static_cast<const unsigned char*>(LockResource(loaded));
}

int LoadText(int number, char* out, int out_size) {
  if (out_size <= 0) return 0;
  out[0] = '\0';
  return LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(number), out, out_size);
}

// ---------------------------------------------------------------------------
// Files

namespace {

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

struct OpenFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool replacing = false;
  bool target_existed = false;
  char target[2048];
  char part[2048 + sizeof kPartSuffix];
};
OpenFile g_files[4];

int TakeSlot() {
  for (int i = 0; i < 4; ++i)
    if (g_files[i].handle == INVALID_HANDLE_VALUE) return i;
  return -1;
}

OpenFile* Slot(int file) {
  if (file < 0 || file >= 4 || g_files[file].handle == INVALID_HANDLE_VALUE) return nullptr;
  return &g_files[file];
}

bool PartName(const char* path, char* out, size_t out_size) {
  size_t length = strlen(path);
  if (length + sizeof kPartSuffix > out_size) return false;
  memcpy(out, path, length);
  memcpy(out + length, kPartSuffix, sizeof kPartSuffix);
  return true;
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

}  // namespace

CopyResult CopyFile(const char* from, const char* to) {
  DWORD attributes = GetFileAttributesA(from);
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return IsMissing(GetLastError()) ? kNoSource : kCopyFailed;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kCopyFailed;
  char part[2048 + sizeof kPartSuffix];
  if (!PartName(to, part, sizeof part)) return kCopyFailed;
  HoldSignals();
  // Copied beside the backup name first, so an old backup is replaced only
  // by a whole copy.
  SetFileAttributesA(part, FILE_ATTRIBUTE_NORMAL);
  bool ok = CopyFileA(from, part, FALSE) != 0;
  if (ok) {
    SetFileAttributesA(part, attributes & ~FILE_ATTRIBUTE_READONLY);
    ok = MoveFileExA(part, to, MOVEFILE_REPLACE_EXISTING) != 0;
    if (ok && (attributes & FILE_ATTRIBUTE_READONLY)) SetFileAttributesA(to, attributes);
  }
  if (!ok) DeleteFileA(part);
  ReleaseSignals();
  return ok ? kCopied : kCopyFailed;
}

CopyResult CopyFileForReplace(const char* from, const char* to) { return CopyFile(from, to); }

bool MakeDirectory(const char* path) { return CreateDirectoryA(path, nullptr) != 0; }

int OpenForUpdate(const char* path, long long* length) {
  int slot = TakeSlot();
  if (slot < 0) return -1;
  HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
    CloseHandle(handle);
    return -1;
  }
  HoldSignals();
  *length = size.QuadPart;
  g_files[slot].handle = handle;
  g_files[slot].replacing = false;
  return slot;
}

bool WriteAt(int file, long long offset, const void* data, int size) {
  OpenFile* f = Slot(file);
  if (f == nullptr || f->replacing || size < 0) return false;
  LARGE_INTEGER at;
  at.QuadPart = offset;
  return SetFilePointerEx(f->handle, at, nullptr, FILE_BEGIN) &&
         WriteFully(f->handle, static_cast<const unsigned char*>(data), static_cast<size_t>(size));
}

bool CloseFile(int file) {
  OpenFile* f = Slot(file);
  if (f == nullptr || f->replacing) return false;
  bool ok = CloseHandle(f->handle) != 0;
  f->handle = INVALID_HANDLE_VALUE;
  ReleaseSignals();
  return ok;
}

int BeginReplace(const char* path) {
  int slot = TakeSlot();
  if (slot < 0) return -1;
  OpenFile& f = g_files[slot];
  if (strlen(path) >= sizeof f.target || !PartName(path, f.part, sizeof f.part)) return -1;
  DWORD attributes = GetFileAttributesA(path);
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // What could not be opened for writing is not replaced either.
  if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) return -1;
  if (exists) {
    HANDLE probe = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return -1;  // in use, or no right to write
    CloseHandle(probe);
  }
  HoldSignals();
  SetFileAttributesA(f.part, FILE_ATTRIBUTE_NORMAL);  // a leftover of a killed run
  // The new file keeps the attributes of the one it replaces.
  DWORD kept = exists ? attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
                      : 0;
  HANDLE handle = CreateFileA(f.part, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ReleaseSignals();
    return -1;
  }
  strcpy(f.target, path);
  f.handle = handle;
  f.replacing = true;
  f.target_existed = exists;
  return slot;
}

bool WriteAll(int file, const void* data, int size) {
  OpenFile* f = Slot(file);
  if (f == nullptr || !f->replacing || size < 0) return false;
  return WriteFully(f->handle, static_cast<const unsigned char*>(data), static_cast<size_t>(size));
}

bool CommitReplace(int file) {
  OpenFile* f = Slot(file);
  if (f == nullptr || !f->replacing) return false;
  bool ok = CloseHandle(f->handle) != 0;
  f->handle = INVALID_HANDLE_VALUE;
  // A file that was not there is never replaced: if one appeared meanwhile,
  // it has no backup and stays as it is.
  ok = ok && MoveFileExA(f->part, f->target, f->target_existed ? MOVEFILE_REPLACE_EXISTING : 0) != 0;
  if (!ok) DeleteFileA(f->part);
  ReleaseSignals();
  return ok;
}

void AbandonReplace(int file) {
  OpenFile* f = Slot(file);
  if (f == nullptr || !f->replacing) return;
  CloseHandle(f->handle);
  f->handle = INVALID_HANDLE_VALUE;
  DeleteFileA(f->part);
  ReleaseSignals();
}

}  // namespace host
}  // namespace zq
