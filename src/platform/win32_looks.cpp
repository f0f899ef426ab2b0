// Looking at, moving and removing one name on Windows, for the take-back
// (whose decisions are the program's own), and the durable write of a file
// of the patch's own.
//
// A name is opened as it stands (FILE_FLAG_OPEN_REPARSE_POINT), never through
// a link, sharing everything, so that a game holding its file while sharing
// it still lets it be read. A link shows as a reparse point on Windows; Wine
// shows a Unix symbolic link to a file as that file, opened at the name it
// leads to. So a name whose file's final path is not its folder's final path
// and its own name lies elsewhere, and counts as a link too. The folder is
// resolved as well: a game folder that is itself a link is followed.
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "digest.h"
#include "platform/platform.h"
#include "platform/win32_host.h"

namespace zq {
namespace host {

namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Backup semantics open a folder too, so that it is told apart rather than
// refused.
const DWORD kAsItStands = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

// The long forms of the names in hand, and the final paths they are checked by.
wchar_t g_path[kLongPath], g_from[kLongPath];
wchar_t g_final[kLongPath], g_folder[kLongPath], g_where[kLongPath];

// Where the file open as a handle lies.
enum Place { kAtItsName, kElsewhere, kPlaceUnknown };

// Where the file open as `handle` lies against the folder open as `folder`
// and the name `leaf` in it, by the names the system keeps for them on their
// volume: for final paths longer than Wine gives.
struct NameInfo {
  FILE_NAME_INFO info;
  wchar_t rest[kLongPath];
};
NameInfo g_file_name, g_folder_name;

Place PlaceByNames(HANDLE handle, HANDLE folder, const wchar_t* leaf) {
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, &g_file_name, sizeof g_file_name) ||
      !GetFileInformationByHandleEx(folder, FileNameInfo, &g_folder_name, sizeof g_folder_name))
    return kPlaceUnknown;
  size_t file_length = g_file_name.info.FileNameLength / sizeof(wchar_t);
  size_t folder_length = g_folder_name.info.FileNameLength / sizeof(wchar_t);
  size_t leaf_length = wcslen(leaf);
  const wchar_t* file = g_file_name.info.FileName;
  const wchar_t* where = g_folder_name.info.FileName;
  // The folder's name, a separator unless it ends in one, then the leaf.
  bool separated = folder_length > 0 && where[folder_length - 1] == L'\\';
  size_t expected = folder_length + (separated ? 0 : 1) + leaf_length;
  if (file_length != expected ||
      CompareStringOrdinal(file, static_cast<int>(folder_length), where, static_cast<int>(folder_length), TRUE) !=
          CSTR_EQUAL ||
      (!separated && file[folder_length] != L'\\') ||
      CompareStringOrdinal(file + expected - leaf_length, static_cast<int>(leaf_length), leaf,
                           static_cast<int>(leaf_length), TRUE) != CSTR_EQUAL)
    return kElsewhere;
  return kAtItsName;
}

// Where the file open as `handle`, opened by the long path `path`, lies.

Place PlaceOf(HANDLE handle, const wchar_t* path) {
  const wchar_t* slash = wcsrchr(path, L'\\');
  if (slash == nullptr) return kPlaceUnknown;
  size_t folder_length = static_cast<size_t>(slash - path);
  wmemcpy(g_folder, path, folder_length);
  // A drive's root is opened as "C:\": "C:" alone is the volume.
  if (folder_length > 0 && g_folder[folder_length - 1] == L':') g_folder[folder_length++] = L'\\';
  g_folder[folder_length] = L'\0';
  HANDLE folder = CreateFileW(g_folder, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return kPlaceUnknown;
  // A volume without a drive letter has its final paths in the system's own
  // form only.
  const DWORD volumes[] = {VOLUME_NAME_DOS, VOLUME_NAME_NT};
  Place place = kPlaceUnknown;
  for (DWORD volume : volumes) {
    DWORD form = FILE_NAME_NORMALIZED | volume;
    DWORD length = GetFinalPathNameByHandleW(handle, g_final, kLongPath, form);
    DWORD where = length == 0 || length >= static_cast<DWORD>(kLongPath)
                      ? 0
                      : GetFinalPathNameByHandleW(folder, g_where, kLongPath, form);
    if (where == 0 || where >= static_cast<DWORD>(kLongPath)) continue;
    // The folder's final path and the name as asked for; letter case is the
    // disk's own in the final path.
    if (g_where[where - 1] != L'\\') g_where[where++] = L'\\';
    size_t leaf_length = wcslen(slash + 1);
    if (where + leaf_length >= static_cast<size_t>(kLongPath)) break;
    wmemcpy(g_where + where, slash + 1, leaf_length + 1);
    place = CompareStringOrdinal(g_final, -1, g_where, -1, TRUE) == CSTR_EQUAL ? kAtItsName : kElsewhere;
    break;
  }
  if (place == kPlaceUnknown) place = PlaceByNames(handle, folder, slash + 1);
  CloseHandle(folder);
  return place;
}

// What the name open as `handle` from `path` is; sets `*why` for kCannotTell.
Kind KindOf(HANDLE handle, const wchar_t* path, DWORD* attributes, Why* why) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK) return kOther;
  if (!GetFileInformationByHandle(handle, &info)) {
    *why = WhyOf(GetLastError());
    return kCannotTell;
  }
  *attributes = info.dwFileAttributes;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link or a mount point; other reparse points are files a driver
    // stores its own way (compressed, deduplicated, in the cloud).
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) || tag.ReparseTag == 0 ||
        IsReparseTagNameSurrogate(tag.ReparseTag))
      return kLink;
  }
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return kOther;
  switch (PlaceOf(handle, path)) {
    case kAtItsName:
      return kFile;
    case kElsewhere:
      return kLink;
    case kPlaceUnknown:
      break;
  }
  *why = kWhyFailed;
  return kCannotTell;
}

// Opens the long path `path` as it stands, as `access` and `disposition`
// ask, and tells in `*look` (kind and why) what stands there. The handle is
// returned open for a file or a link, else closed.
HANDLE OpenAsItStands(const wchar_t* path, DWORD access, DWORD disposition, Look* look, DWORD* attributes) {
  look->kind = kCannotTell;
  look->why = kWhyNone;
  look->size = -1;
  *attributes = 0;
  HANDLE handle = Open(path, access, kShareAll, disposition, kAsItStands, kUntilInterrupted);
  DWORD error = GetLastError();
  if (handle == INVALID_HANDLE_VALUE) {
    if (IsMissing(error)) {
      look->kind = kNothing;
    } else {
      look->why = WhyOf(error);
    }
    return INVALID_HANDLE_VALUE;
  }
  look->kind = KindOf(handle, path, attributes, &look->why);
  if (look->kind == kFile || look->kind == kLink) return handle;
  CloseHandle(handle);
  return INVALID_HANDLE_VALUE;
}

// A file that a driver stores its own way is read through its driver: opened
// as it stands, its bytes are the driver's.
HANDLE OpenToRead(HANDLE as_it_stands, const wchar_t* path, DWORD attributes) {
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return as_it_stands;
  CloseHandle(as_it_stands);
  return Open(path, GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, kUntilInterrupted);
}

// Reads the file open as `file` from its start: its size, the `window_size`
// bytes at `window_offset` into `window`, and the digest of every other
// byte; false (with `*why`) when a read fails.
bool ReadLooking(HANDLE file, long long window_offset, unsigned char* window, int window_size, Look* look,
                 bool window_only) {
  if (window_only) {
    LARGE_INTEGER length;
    if (!GetFileSizeEx(file, &length)) {
      look->why = kWhyFailed;
      return false;
    }
    long long within = length.QuadPart - window_offset;
    DWORD want = within <= 0 ? 0 : within < window_size ? static_cast<DWORD>(within) : static_cast<DWORD>(window_size);
    if (want > 0 && (!SeekTo(file, window_offset) || !ReadFully(file, window, want))) {
      look->why = kWhyFailed;
      return false;
    }
    look->size = length.QuadPart;
    return true;
  }
  long long window_end = window_offset + window_size;
  long long at = 0;
  DigestBegin();
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, g_chunk, sizeof g_chunk, &got, nullptr)) {
      look->why = WhyOf(GetLastError());
      if (look->why == kWhyDenied) look->why = kWhyFailed;
      return false;
    }
    if (got == 0) break;
    long long end = at + got;
    long long from = at > window_offset ? at : window_offset;
    long long to = end < window_end ? end : window_end;
    if (from < to) {
      DigestAdd(g_chunk, static_cast<size_t>(from - at));
      memcpy(window + (from - window_offset), g_chunk + (from - at), static_cast<size_t>(to - from));
      DigestAdd(g_chunk + (to - at), static_cast<size_t>(end - to));
    } else {
      DigestAdd(g_chunk, got);
    }
    at = end;
  }
  DigestEnd(look->digest);
  look->size = at;
  return true;
}

// Whether another program holds the file at the long path `path` open
// without sharing its removal.
bool HeldOpen(const wchar_t* path) {
  HANDLE handle = CreateFileW(path, DELETE, kShareAll, nullptr, OPEN_EXISTING, kAsItStands, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// Marks the file open as `file` (with DELETE access) to go once closed: the
// file the handle holds, whatever its name leads to by then.
bool RemoveOnClose(HANDLE file) {
  FILE_DISPOSITION_INFO gone;
  gone.DeleteFile = TRUE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone) != 0;
}

// ASCII letters in either case, for names compared with ASCII ones.
wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool SameAscii(const wchar_t* name, const char* ascii, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (FoldAscii(name[i]) != FoldAscii(static_cast<unsigned char>(ascii[i]))) return false;
  return true;
}

}  // namespace

bool AtItsName(HANDLE handle, const wchar_t* path) { return PlaceOf(handle, path) == kAtItsName; }

Why CheckFile(const wchar_t* path, bool writable) {
  Look look;
  DWORD attributes;
  HANDLE handle = OpenAsItStands(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, &look, &attributes);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  if (look.kind == kCannotTell) return look.why;
  if (look.kind != kFile) return kWhyFailed;
  return writable && (attributes & FILE_ATTRIBUTE_READONLY) ? kWhyDenied : kWhyNone;
}

Why WhyOf(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return kWhyHeld;
    case ERROR_ACCESS_DENIED:
      return kWhyDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kWhyFull;
    default:
      return kWhyFailed;
  }
}

void LookAt(const char* path, long long window_offset, unsigned char* window, int window_size, Look* out,
            bool window_only) {
  if (window_size < 0 || window == nullptr) window_size = 0;
  if (window_size > 0) memset(window, 0, static_cast<size_t>(window_size));
  memset(out->digest, 0, sizeof out->digest);
  if (!LongPath(path, g_path)) {
    out->kind = kCannotTell;
    out->why = kWhyFailed;
    out->size = -1;
    return;
  }
  DWORD attributes;
  HANDLE handle = OpenAsItStands(g_path, GENERIC_READ, OPEN_EXISTING, out, &attributes);
  if (handle == INVALID_HANDLE_VALUE) return;
  if (out->kind == kLink) {
    // What the link shows, read through it when that is a regular file.
    CloseHandle(handle);
    handle = Open(g_path, GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, kUntilInterrupted);
    BY_HANDLE_FILE_INFORMATION info;
    if (handle != INVALID_HANDLE_VALUE &&
        (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) ||
         !ReadLooking(handle, window_offset, window, window_size, out, window_only))) {
      out->why = kWhyNone;
      out->size = -1;
      if (window_size > 0) memset(window, 0, static_cast<size_t>(window_size));
    }
  } else {
    handle = OpenToRead(handle, g_path, attributes);
    if (handle == INVALID_HANDLE_VALUE) {
      out->kind = kCannotTell;
      out->why = WhyOf(GetLastError());
    } else if (!ReadLooking(handle, window_offset, window, window_size, out, window_only)) {
      out->kind = kCannotTell;
      out->size = -1;
    }
  }
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

Why MoveOver(const char* from, const char* path) {
  if (!LongPath(from, g_from) || !LongPath(path, g_path)) return kWhyFailed;
  // A read-only `path` is the player's own wish: Windows refuses to replace
  // it, and so does this host where the system would not (Wine).
  Why why = CheckFile(g_from, false);
  if (why == kWhyNone) why = CheckFile(g_path, true);
  if (why != kWhyNone) return why;
  // Written through: on disk once it returns.
  if (Move(g_from, g_path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, kUntilInterrupted))
    return kWhyNone;
  why = WhyOf(GetLastError());
  // A name whose file another program holds refuses the move as access
  // denied; it is held, not forbidden.
  if (why == kWhyDenied && (HeldOpen(g_path) || HeldOpen(g_from))) why = kWhyHeld;
  return why;
}

Why MoveAside(const char* from, const char* to) {
  if (!LongPath(from, g_from) || !LongPath(to, g_path)) return kWhyFailed;
  Why why = CheckFile(g_from, false);
  if (why != kWhyNone) return why;
  // Without leave to replace: a name taken since stays as it is.
  if (Move(g_from, g_path, MOVEFILE_WRITE_THROUGH, kUntilInterrupted)) return kWhyNone;
  why = WhyOf(GetLastError());
  if (why == kWhyDenied && HeldOpen(g_from)) why = kWhyHeld;
  return why;
}

// Opens the regular file `path` as it stands, for `access` with its
// attributes read into `*attributes`; INVALID_HANDLE_VALUE, `*why` saying
// why, for anything else at the name.
HANDLE OpenFileAsItStands(const char* path, DWORD access, DWORD* attributes, Why* why) {
  *why = kWhyFailed;
  if (!LongPath(path, g_path)) return INVALID_HANDLE_VALUE;
  Look look;
  HANDLE file = OpenAsItStands(g_path, access | FILE_READ_ATTRIBUTES, OPEN_EXISTING, &look, attributes);
  if (file != INVALID_HANDLE_VALUE && look.kind == kFile) return file;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (look.kind == kCannotTell) *why = look.why;
  return INVALID_HANDLE_VALUE;
}

Why RemoveFile(const char* path) {
  // Removed through the very handle checked, so what goes is that file and
  // not what a name put there since leads to.
  DWORD attributes;
  Why why;
  HANDLE file = OpenFileAsItStands(path, DELETE, &attributes, &why);
  if (file == INVALID_HANDLE_VALUE) return why;
  why = RemoveOnClose(file) ? kWhyNone : WhyOf(GetLastError());
  CloseHandle(file);
  return why;
}

Kind RemoveFolder(const char* path, Why* why) {
  *why = kWhyFailed;
  if (!LongPath(path, g_path)) return kCannotTell;
  // Opened as it stands and removed through the very handle checked: a
  // junction or a link at the name is what is opened, and it stays.
  HANDLE folder = Open(g_path, DELETE | FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, kAsItStands, kUntilInterrupted);
  if (folder == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (!IsMissing(error)) {
      *why = WhyOf(error);
      return kCannotTell;
    }
    *why = kWhyNone;
    return kNothing;
  }
  BY_HANDLE_FILE_INFORMATION info;
  Kind kind = kCannotTell;
  if (!GetFileInformationByHandle(folder, &info)) {
    *why = WhyOf(GetLastError());
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    kind = kLink;
  } else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    kind = kFile;
  } else if (!AtItsName(folder, g_path)) {
    kind = kLink;  // a folder that lies elsewhere: a Unix link under Wine
  } else if (RemoveOnClose(folder)) {
    kind = kNothing;
  } else {
    DWORD error = GetLastError();
    if (error == ERROR_DIR_NOT_EMPTY)
      kind = kOther;
    else
      *why = WhyOf(error);
  }
  CloseHandle(folder);
  if (kind != kCannotTell) *why = kWhyNone;
  return kind;
}

long long ReadWhole(const char* path, unsigned char* out, long long size, Look* look) {
  if (!LongPath(path, g_path)) {
    look->kind = kCannotTell;
    look->why = kWhyFailed;
    look->size = -1;
    return -1;
  }
  DWORD attributes;
  HANDLE file = OpenAsItStands(g_path, GENERIC_READ, OPEN_EXISTING, look, &attributes);
  if (file == INVALID_HANDLE_VALUE) return -1;
  if (look->kind != kFile) {
    CloseHandle(file);
    return -1;
  }
  file = OpenToRead(file, g_path, attributes);
  if (file == INVALID_HANDLE_VALUE) {
    look->kind = kCannotTell;
    look->why = WhyOf(GetLastError());
    return -1;
  }
  // A read that ends before the file's length (a disk that stops
  // answering) has not read the file.
  LARGE_INTEGER length;
  long long total = 0;
  bool longer = false, ok = GetFileSizeEx(file, &length) != 0;
  for (; ok;) {
    DWORD got = 0;
    if (total == size) {
      // One byte more tells a file that does not fit.
      unsigned char more;
      ok = ReadFile(file, &more, 1, &got, nullptr) != 0;
      longer = ok && got > 0;
      break;
    }
    long long left = size - total;
    DWORD chunk = left > (1 << 30) ? (1u << 30) : static_cast<DWORD>(left);
    ok = ReadFile(file, out + total, chunk, &got, nullptr) != 0;
    if (!ok || got == 0) break;
    total += got;
  }
  if (!ok) {
    look->kind = kCannotTell;
    look->why = WhyOf(GetLastError());
    if (look->why == kWhyDenied) look->why = kWhyFailed;
  }
  if (ok && !longer && total != length.QuadPart) {
    ok = false;
    look->kind = kCannotTell;
    look->why = kWhyFailed;
  }
  CloseHandle(file);
  if (!ok || longer) return -1;
  look->size = total;
  return total;
}

void StandingOf(const char* path, Standing* out) {
  out->links = 0;
  out->read_only = false;
  if (!LongPath(path, g_path)) {
    out->kind = kCannotTell;
    out->why = kWhyFailed;
    return;
  }
  Look look;
  DWORD attributes = 0;
  HANDLE file = OpenAsItStands(g_path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, &look, &attributes);
  out->kind = look.kind;
  out->why = look.why;
  if (file == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info;
  if (look.kind == kFile) {
    if (GetFileInformationByHandle(file, &info)) {
      out->links = static_cast<int>(info.nNumberOfLinks);
      out->read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    } else {
      out->kind = kCannotTell;
      out->why = WhyOf(GetLastError());
    }
  }
  CloseHandle(file);
}

Why MakeWritable(const char* path) {
  DWORD attributes;
  Why why;
  HANDLE file = OpenFileAsItStands(path, FILE_WRITE_ATTRIBUTES, &attributes, &why);
  if (file == INVALID_HANDLE_VALUE) return why;
  // Times left as they are (zero), the other attributes kept.
  FILE_BASIC_INFO basic = {};
  DWORD left = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  basic.FileAttributes = left == 0 ? FILE_ATTRIBUTE_NORMAL : left;
  why = SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) ? kWhyNone : WhyOf(GetLastError());
  CloseHandle(file);
  return why;
}

Why WriteDurably(const char* path, long long offset, const unsigned char* data, int size, bool, bool cut) {
  if (offset < 0 || size < 0 || (size > 0 && data == nullptr) || !LongPath(path, g_path)) return kWhyFailed;
  // Under Wine, a Unix link that leads nowhere is not seen, and the open
  // follows it and makes the file where it leads: what was made there, still
  // empty, goes again. (Wine says the name was there all the same.)
  bool missing = GetFileAttributesW(g_path) == INVALID_FILE_ATTRIBUTES && IsMissing(GetLastError());
  Look look;
  DWORD attributes;
  HANDLE file = OpenAsItStands(g_path, GENERIC_WRITE | DELETE, OPEN_ALWAYS, &look, &attributes);
  if (file == INVALID_HANDLE_VALUE) return look.kind == kCannotTell ? look.why : kWhyFailed;
  if (look.kind != kFile) {
    LARGE_INTEGER length;
    if (missing && look.kind == kLink && GetFileSizeEx(file, &length) && length.QuadPart == 0) RemoveOnClose(file);
    CloseHandle(file);
    return kWhyFailed;
  }
  Why why = kWhyNone;
  if (!SeekTo(file, offset) || !WriteFully(file, data, static_cast<size_t>(size)) || (cut && !SetEndOfFile(file)))
    why = WhyOf(GetLastError());
  if (why == kWhyNone && !Flushed(file)) why = kWhyFailed;
  CloseHandle(file);
  return why;
}

// ---- One run at a time ----
//
// The lock is LockFileEx's on the first byte of the lock file; Wine takes it
// as a POSIX record lock on that byte of the Unix file too, where a Linux
// run's lock meets it. The file is opened sharing everything, so that a run
// that finds it locked can tell. It is removed (its delete disposition set)
// while still locked, then closed: a run that opened it meanwhile finds,
// once it gets the lock, that it is being removed or has no name left, and
// opens the name again.

namespace {

HANDLE volatile g_lock = INVALID_HANDLE_VALUE;
wchar_t g_lock_path[kLongPath];

// Tries to take the lock at `path` once: kWhyNone when taken (its file open
// as `*taken`), kWhyHeld when another run holds it, else what stood in the
// way; `*gone` when what it locked is no longer at the name.
Why TryLock(const wchar_t* path, HANDLE* taken, bool* gone) {
  HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, kUntilInterrupted);
  if (file == INVALID_HANDLE_VALUE) return WhyOf(GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
      !AtItsName(file, path)) {
    CloseHandle(file);
    return kWhyFailed;
  }
  OVERLAPPED first = {};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first)) {
    DWORD error = GetLastError();
    CloseHandle(file);
    return error == ERROR_LOCK_VIOLATION ? kWhyHeld : WhyOf(error);
  }
  FILE_STANDARD_INFO standard;
  if (GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) &&
      !standard.DeletePending && standard.NumberOfLinks > 0) {
    *taken = file;
    return kWhyNone;
  }
  CloseHandle(file);
  *gone = true;
  return kWhyFailed;
}

}  // namespace

void LetGoRunLock() {
  HANDLE file = InterlockedExchangePointer(&g_lock, INVALID_HANDLE_VALUE);
  if (file == INVALID_HANDLE_VALUE) return;
  FILE_DISPOSITION_INFO removed = {TRUE};
  SetFileInformationByHandle(file, FileDispositionInfo, &removed, sizeof removed);
  CloseHandle(file);
}

Why RunLock(const char* name, bool hold) {
  if (!hold) {
    LetGoRunLock();
    return kWhyNone;
  }
  if (g_lock != INVALID_HANDLE_VALUE) return kWhyNone;
  if (!LongPath(name, g_lock_path)) return kWhyFailed;
  // Each removal by the run before costs one more try; a few in a row mean
  // runs are coming and going: another holds it by now.
  for (int attempt = 0; attempt < 8; ++attempt) {
    HANDLE file = INVALID_HANDLE_VALUE;
    bool gone = false;
    Why why = TryLock(g_lock_path, &file, &gone);
    if (gone) continue;
    if (why == kWhyNone) g_lock = file;
    return why;
  }
  return kWhyHeld;
}

bool HasNameLike(const char* prefix, const char* suffix) {
  size_t prefix_length = strlen(prefix), suffix_length = strlen(suffix);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(L"*", FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool like = false;
  do {
    const wchar_t* name = found.cFileName;
    size_t length = wcslen(name);
    if (wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0) continue;
    like = length >= prefix_length && length >= suffix_length && SameAscii(name, prefix, prefix_length) &&
           SameAscii(name + length - suffix_length, suffix, suffix_length);
  } while (!like && FindNextFileW(search, &found));
  FindClose(search);
  return like;
}

}  // namespace host
}  // namespace zq
