// Changing files on Windows: the steps file_change.cpp and map_update.cpp
// decide, done with the Win32 calls.
//
// Every new content and copy is flushed (FlushFileBuffers) as it is written,
// and every move is made with MOVEFILE_WRITE_THROUGH, so a batch's flush
// only says whether all of those were confirmed: Windows flushes a whole
// disk only for an administrator. A step that another process blocks for a
// moment (a virus scanner, the indexer) is tried again for about two
// seconds; until something of the player's has changed, an interruption
// (Ctrl-C, a closed console) cuts that wait short. What stopped runs of
// either system left beside a file is settled by settling.cpp, through
// the looks, comparisons, moves and removals the host gives.
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "digest.h"
#include "leftovers.h"
#include "misc.h"
#include "names.h"
#include "platform/platform.h"
#include "platform/win32_host.h"

namespace zq {
namespace host {

namespace {

// A backup, and the kept copy of its file's old content and that copy on
// its way, as KeepOld names them.
wchar_t g_backup[kLongPath], g_kept[kLongPath], g_copy[kLongPath];

// Whether a batch is in hand: an interruption waits until it ends.
bool g_in_batch = false;
// The file held for its change (HoldFile); an interruption waits for it too.
HANDLE g_held = INVALID_HANDLE_VALUE;

// Removes the part a failed write left, the system's error `error` (or the
// close's, when 0) kept for the caller.
void Failed(const wchar_t* part, DWORD error) {
  if (error == 0) error = GetLastError();
  Remove(part);
  SetLastError(error);
}

// Writes `size` bytes as the whole content of the new file `part`, on disk.
bool WritePart(const wchar_t* part, const unsigned char* data, int size, DWORD attributes) {
  HANDLE handle = Open(part, GENERIC_WRITE, 0, CREATE_NEW,
                       attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL, kUntilInterrupted);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteFully(handle, data, static_cast<size_t>(size)) && Flushed(handle);
  DWORD error = ok ? 0 : GetLastError();
  ok = CloseHandle(handle) && ok;
  if (!ok) Failed(part, error);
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
  DWORD error = ok ? 0 : GetLastError();
  ok = CloseHandle(to) && ok;
  if (!ok) Failed(part, error);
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

// Whether the files at `a` and `b` hold the same bytes: 1, 0 (also when
// `b` is missing), or -1 when that cannot be told (a read failed).
int SameFiles(const wchar_t* a, const wchar_t* b) {
  static unsigned char other[sizeof g_chunk];
  HANDLE fa = Open(a, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, kToTheEnd);
  HANDLE fb = Open(b, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, kToTheEnd);
  bool b_missing = fb == INVALID_HANDLE_VALUE && IsMissing(GetLastError());
  LARGE_INTEGER la, lb;
  int same = fa != INVALID_HANDLE_VALUE && fb != INVALID_HANDLE_VALUE && GetFileSizeEx(fa, &la) &&
                     GetFileSizeEx(fb, &lb)
                 ? 1
                 : -1;
  if (fa != INVALID_HANDLE_VALUE && b_missing) same = 0;
  if (same == 1 && la.QuadPart != lb.QuadPart) same = 0;
  for (long long left = same == 1 ? la.QuadPart : 0; same == 1 && left > 0;) {
    DWORD chunk = left > static_cast<long long>(sizeof g_chunk) ? sizeof g_chunk : static_cast<DWORD>(left);
    if (!ReadFully(fa, g_chunk, chunk) || !ReadFully(fb, other, chunk))
      same = -1;
    else if (memcmp(g_chunk, other, chunk) != 0)
      same = 0;
    left -= chunk;
  }
  if (fa != INVALID_HANDLE_VALUE) CloseHandle(fa);
  if (fb != INVALID_HANDLE_VALUE) CloseHandle(fb);
  return same;
}

}  // namespace

void HonourInterruption() {
  // Within a batch, or with a file held, an interruption waits until what
  // changed is told.
  if (!g_in_batch && g_held == INVALID_HANDLE_VALUE) EndIfInterrupted();
}

int SpellingOf(const char* path, int n, char* out, int out_size) {
  // Windows finds a name in any letter case itself: one spelling at most.
  static wchar_t looked[kLongPath];
  if (n > 0 || !LongPath(path, looked)) return n > 0 ? 0 : -1;
  if (GetFileAttributesW(looked) == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return IsMissing(error) ? 0 : -1;
  }
  size_t length = strlen(path);
  if (length >= static_cast<size_t>(out_size)) return -1;
  memcpy(out, path, length + 1);
  return 1;
}

bool LeftoverMet(char*, int) { return false; }  // no folder is listed

int SameAs(const char* path, const char* other) {
  static wchar_t left[kLongPath], file[kLongPath];
  if (!LongPath(path, left) || !LongPath(other, file)) return -1;
  return SameFiles(left, file);
}

namespace {

// Whether the backup name can take a backup: a name the disk can hold
// (checked first, so a file is never changed for a backup that cannot be),
// with nothing there, or a file.
bool BackupNameFree() {
  const wchar_t* slash = wcsrchr(g_backup, L'\\');
  if (wcslen(slash != nullptr ? slash + 1 : g_backup) > static_cast<size_t>(kLongestName)) return false;
  DWORD attributes = GetFileAttributesW(g_backup);
  return attributes == INVALID_FILE_ATTRIBUTES || IsPlainFile(g_backup, attributes);
}

// Whether the file open as `file`, found at `path` with `attributes`, has
// its content under another name too: the name is a link, the content has
// other links, or it lies elsewhere than at its name in its folder (Wine
// shows a Unix symbolic link as a plain file). Where that cannot be told,
// it only costs a copy.
bool SharesContent(HANDLE file, const wchar_t* path, DWORD attributes) {
  BY_HANDLE_FILE_INFORMATION info;
  return !IsPlainFile(path, attributes) || !GetFileInformationByHandle(file, &info) || info.nNumberOfLinks > 1 ||
         !AtItsName(file, path);
}

// The names in hand for the file held for its change.
wchar_t g_held_path[kLongPath], g_own[kLongPath], g_destination[kLongPath];
// Whether anything of the player's changed since the run began: from then
// on every step goes to its end, and no interruption cuts one short.
bool g_touched = false;

Patience Now() { return g_touched ? kToTheEnd : kUntilInterrupted; }

// The long form of the program's own name `name` and `suffix`, in g_own.
bool OwnName(const char* name, const char* suffix) {
  return BesidePath(name, suffix, g_own);
}

}  // namespace

void HoldFile(const char* path, bool read_only, Held* out) {
  EndIfInterrupted();
  g_cut_short = false;
  out->kind = kNothing;
  out->why = kWhyNone;
  out->size = -1;
  out->shared = false;
  if (!LongPath(path, g_held_path)) {
    out->kind = kCannotTell;
    out->why = kWhyFailed;
    return;
  }
  DWORD attributes = GetFileAttributesW(g_held_path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    if (!IsMissing(error)) {
      out->kind = kCannotTell;
      out->why = WhyOf(error);
    }
    return;
  }
  // A link to a file is followed to read it; a link to a folder is a folder.
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
    out->kind = kOther;
    return;
  }
  // A read-only file is not opened for writing (some hosts would let it).
  if (!read_only && (attributes & FILE_ATTRIBUTE_READONLY)) {
    out->kind = kCannotTell;
    out->why = kWhyDenied;
    return;
  }
  HANDLE file = Open(g_held_path, GENERIC_READ | (read_only ? 0 : GENERIC_WRITE), FILE_SHARE_READ, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, Now());
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // Refused only because an interruption cut the wait short: no refusal.
    if (g_cut_short && !g_touched) EndAsInterrupted();
    if (IsMissing(error)) return;
    out->kind = kCannotTell;
    out->why = error == ERROR_ACCESS_DENIED ? kWhyDenied : kWhyHeld;
    return;
  }
  BY_HANDLE_FILE_INFORMATION info;
  LARGE_INTEGER length;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(file, &length)) {
    CloseHandle(file);
    out->kind = kOther;
    return;
  }
  g_held = file;
  out->kind = kFile;
  out->size = length.QuadPart;
  out->shared = SharesContent(file, g_held_path, attributes);
}

Why ReadHeld(long long offset, unsigned char* out, int size) {
  for (int at = 0; at < size;) {
    DWORD chunk = size - at > (1 << 30) ? (1u << 30) : static_cast<DWORD>(size - at);
    if (!SeekTo(g_held, offset + at) || !ReadFully(g_held, out + at, chunk)) return WhyOf(GetLastError());
    at += static_cast<int>(chunk);
  }
  return kWhyNone;
}

Why WriteHeld(long long offset, const unsigned char* data, int size) {
  g_touched = true;
  bool written = size == 0 || (SeekTo(g_held, offset) && WriteFully(g_held, data, static_cast<size_t>(size)));
  return written && Flushed(g_held) ? kWhyNone : WhyOf(GetLastError());
}

Why CopyHeld(const char* name, const char* suffix, long long offset, const unsigned char* data, int size) {
  // A leftover under that name is only ever removed.
  if (!OwnName(name, suffix) || (Exists(g_own) && !Remove(g_own))) return kWhyFailed;
  return CopyToPart(g_held, g_own, Now(), offset, data, size) ? kWhyNone : WhyOf(GetLastError());
}

void LetGo() {
  if (g_held != INVALID_HANDLE_VALUE) CloseHandle(g_held);
  g_held = INVALID_HANDLE_VALUE;
  // A refusal only because an interruption cut a wait short is no refusal:
  // nothing changed, so the run ends here.
  if (g_cut_short && !g_touched) EndAsInterrupted();
}

Why Place(const char* name, const char* suffix, const char* path) {
  if (!OwnName(name, suffix) || !LongPath(path, g_destination)) return kWhyFailed;
  // Whatever the older file's attributes; a folder in the way stays.
  DWORD older = GetFileAttributesW(g_destination);
  if (older != INVALID_FILE_ATTRIBUTES && (older & FILE_ATTRIBUTE_DIRECTORY)) return kWhyFailed;
  DWORD writable = older & ~FILE_ATTRIBUTE_READONLY;
  bool cleared = older != INVALID_FILE_ATTRIBUTES && (older & FILE_ATTRIBUTE_READONLY) &&
                 SetFileAttributesW(g_destination, writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL);
  if (Move(g_own, g_destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, kToTheEnd)) {
    g_touched = true;
    return kWhyNone;
  }
  Why why = WhyOf(GetLastError());
  if (cleared) SetFileAttributesW(g_destination, older);
  return why;
}

Why RemoveOwn(const char* name, const char* suffix) {
  if (!OwnName(name, suffix)) return kWhyFailed;
  return Remove(g_own) ? kWhyNone : WhyOf(GetLastError());
}

bool FlushChanges() {
  // Every copy and write was flushed before it returned, and every move
  // was made with MOVEFILE_WRITE_THROUGH: what is left is to say whether
  // each of those flushes was confirmed.
  return !g_unconfirmed;
}

bool MakeDirectory(const char* path) {
  // Once the run is ending no file changes any more: no folder for one.
  if (Ending()) return false;
  return LongPath(path, g_file) && CreateDirectoryW(g_file, nullptr) != 0;
}


bool BeginBatch(int) {
  EndIfInterrupted();
  g_in_batch = true;
  return true;
}

bool Interrupted() { return Ending(); }

bool Holds(const char* path, const unsigned char* data, int size) {
  if (!FindNames(path)) return false;
  HANDLE file = Open(g_file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, kUntilInterrupted);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length;
  bool same = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &length) &&
              SameContent(file, length.QuadPart, data, size);
  CloseHandle(file);
  return same;
}

Why WriteNew(int, const char* path, const unsigned char* data, int size, bool replacing) {
  if (size < 0 || (size > 0 && data == nullptr) || !FindNames(path)) return kWhyFailed;
  DWORD kept = 0;
  if (replacing) {
    DWORD attributes = GetFileAttributesW(g_file);
    if (attributes == INVALID_FILE_ATTRIBUTES) return WhyOf(GetLastError());
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return kWhyFailed;
    if (attributes & FILE_ATTRIBUTE_READONLY) return kWhyDenied;
    // The new file keeps the attributes of the one it replaces.
    kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  }
  return WritePart(g_file_part, data, size, kept) ? kWhyNone : WhyOf(GetLastError());
}

Why KeepOld(const char* path, bool, const char* name, const char* copying, const char* kept) {
  if (!LongPath(path, g_file) || !LongPath(name, g_backup) || !BesidePath(name, copying, g_copy) ||
      !BesidePath(name, kept, g_kept) || !BackupNameFree())
    return kWhyFailed;
  // Read with no one writing meanwhile: the backup is what was checked.
  HANDLE file = Open(g_file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, kUntilInterrupted);
  if (file == INVALID_HANDLE_VALUE) return WhyOf(GetLastError());
  bool copied = GetFileType(file) == FILE_TYPE_DISK && CopyToPart(file, g_copy, kUntilInterrupted);
  DWORD error = GetLastError();
  CloseHandle(file);
  if (!copied) return WhyOf(error);
  // Named kept only once complete and on disk.
  if (Move(g_copy, g_kept, MOVEFILE_WRITE_THROUGH, kToTheEnd)) return kWhyNone;
  error = GetLastError();
  Remove(g_copy);
  return WhyOf(error);
}

bool FlushBatch() {
  // Every new content and kept copy was flushed as it was written: what is
  // left is to say whether each of those flushes was confirmed.
  return !g_unconfirmed;
}

Why PlaceNew(int, const char* path, bool replacing) {
  if (!FindNames(path)) return kWhyFailed;
  // A file that was not there is never replaced: one that appeared since
  // stays as it is.
  DWORD flags = MOVEFILE_WRITE_THROUGH | (replacing ? MOVEFILE_REPLACE_EXISTING : 0);
  return Move(g_file_part, g_file, flags, kUntilInterrupted) ? kWhyNone : WhyOf(GetLastError());
}

void DropNew(int, const char* path) {
  if (FindNames(path)) Remove(g_file_part);
}

void EndBatch() { g_in_batch = false; }

namespace {

// The disks met, in the order met: each one's volume serial number, and the
// folder it was met in, to ask its room.
const int kDisksKept = 32;
struct KnownDisk {
  DWORD serial;
  char folder[kUtf8PathSize];
};
KnownDisk g_disks[kDisksKept];
int g_disk_count = 0;
// The folder last asked for, and its disk: files come folder by folder.
char g_last_folder[kUtf8PathSize];
int g_last_disk = -1;

}  // namespace

int DiskHolding(const char* path) {
  static char folder[kUtf8PathSize];
  const char* cut = strrchr(path, '\\');
  size_t length = cut != nullptr ? static_cast<size_t>(cut - path) : 0;
  if (length + 2 > sizeof folder) return -1;
  memcpy(folder, path, length);
  folder[length] = '\0';
  if (g_last_disk >= 0 && strcmp(folder, g_last_folder) == 0) return g_last_disk;
  memcpy(g_last_folder, folder, length + 1);
  g_last_disk = -1;
  // A folder not made yet lies on the disk of the nearest one that is; a
  // folder that is a link is followed to where it leads.
  BY_HANDLE_FILE_INFORMATION info;
  for (;;) {
    if (!LongPath(folder[0] != '\0' ? folder : ".", g_file)) return -1;
    HANDLE handle = CreateFileW(g_file, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      bool known = GetFileInformationByHandle(handle, &info) != 0;
      CloseHandle(handle);
      if (!known) return -1;
      break;
    }
    if (!IsMissing(GetLastError()) || folder[0] == '\0') return -1;
    char* up = strrchr(folder, '\\');
    if (up != nullptr)
      *up = '\0';
    else
      folder[0] = '\0';
  }
  for (int i = 0; i < g_disk_count; ++i)
    if (g_disks[i].serial == info.dwVolumeSerialNumber) return g_last_disk = i;
  if (g_disk_count == kDisksKept) return -1;
  KnownDisk& disk = g_disks[g_disk_count];
  disk.serial = info.dwVolumeSerialNumber;
  memcpy(disk.folder, folder, strlen(folder) + 1);
  return g_last_disk = g_disk_count++;
}

int RoomToKeep(const char* path, long long* bytes) {
  *bytes = 0;
  if (!LongPath(path, g_file)) return -1;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(g_file, GetFileExInfoStandard, &data)) return IsMissing(GetLastError()) ? 0 : -1;
  if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return 2;
  // Every old content is kept as a copy: of what a link shows, for a link.
  LARGE_INTEGER size;
  size.LowPart = data.nFileSizeLow;
  size.HighPart = static_cast<LONG>(data.nFileSizeHigh);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    HANDLE shown = CreateFileW(g_file, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (shown == INVALID_HANDLE_VALUE) return IsMissing(GetLastError()) ? 2 : -1;
    bool sized = GetFileType(shown) == FILE_TYPE_DISK && GetFileSizeEx(shown, &size);
    CloseHandle(shown);
    if (!sized) return 2;
  }
  *bytes = size.QuadPart;
  return 1;
}

bool DiskRoom(int disk, long long* free_bytes, long long* block_size) {
  if (disk < 0 || disk >= g_disk_count) return false;
  const char* folder = g_disks[disk].folder;
  if (!LongPath(folder[0] != '\0' ? folder : ".", g_file)) return false;
  size_t length = wcslen(g_file);
  if (length + 2 > static_cast<size_t>(kLongPath)) return false;
  if (g_file[length - 1] != L'\\') wmemcpy(g_file + length, L"\\", 2);
  ULARGE_INTEGER available, total, all_free;
  DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceExW(g_file, &available, &total, &all_free) ||
      !GetDiskFreeSpaceW(g_file, &sectors, &bytes, &free_clusters, &clusters))
    return false;
  *free_bytes = static_cast<long long>(available.QuadPart);
  *block_size = static_cast<long long>(sectors) * static_cast<long long>(bytes);
  return true;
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