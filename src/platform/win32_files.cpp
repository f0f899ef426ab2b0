// Changing files on Windows.
//
// A file is never rewritten where it lies (but for the correction's few
// bytes, in a map whose content has no other name): its new content is
// written beside it, flushed, and moved over it in one step; its backup is a
// complete copy, flushed, that replaces an older backup in one step once the
// file has been replaced. A step that another process blocks for a moment
// (a virus scanner, the indexer) is tried again for about two seconds. A
// Ctrl-C, or a closed console, lets the file in hand end whole and the files
// changed be reported before the process ends.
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

}  // namespace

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

bool SettleLeftovers(const char* path, const char* backup) {
  EndIfInterrupted();
  return FindNames(path, backup) && SettleLeftovers();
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

// Whether the file open as `file`, found at `path` with `attributes`, has
// its content under another name too: the name is a link, the content has
// other links, or its final path is not the one asked for (Wine shows a
// Unix symbolic link as a plain file). A path the system spells otherwise
// (a short name) only costs a copy.
bool SharesContent(HANDLE file, const wchar_t* path, DWORD attributes) {
  static wchar_t final_path[kLongPath];
  BY_HANDLE_FILE_INFORMATION info;
  if (!IsPlainFile(path, attributes) || !GetFileInformationByHandle(file, &info) || info.nNumberOfLinks > 1)
    return true;
  DWORD length = GetFinalPathNameByHandleW(file, final_path, kLongPath, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  return length == 0 || length >= static_cast<DWORD>(kLongPath) ||
         CompareStringOrdinal(final_path, -1, path, -1, TRUE) != CSTR_EQUAL;
}

// The file held for its change, and the names in hand for it.
HANDLE g_held = INVALID_HANDLE_VALUE;
wchar_t g_held_path[kLongPath], g_own[kLongPath], g_destination[kLongPath];
// Whether anything of the player's changed since the run began: from then
// on every step goes to its end, and no interruption cuts one short.
bool g_touched = false;

Patience Now() { return g_touched ? kToTheEnd : kUntilInterrupted; }

// The long form of the program's own name `name` and `suffix`, in g_own.
bool OwnName(const char* name, const char* suffix) {
  return LongPath(name, g_destination) && NeighbourPath(g_destination, suffix, g_own);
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