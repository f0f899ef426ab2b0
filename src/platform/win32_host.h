// What the files of the Windows host share: the long forms of names, the
// table of open files and listings, the reading of what a handle is, and
// the console's part in the interruptions. Not part of the seam: only the
// Windows host includes it.
//
// Nothing here allocates: fixed buffers and one fixed table; names are
// formed on the main thread only.
#ifndef ZQ_PLATFORM_WIN32_HOST_H
#define ZQ_PLATFORM_WIN32_HOST_H

#include <windows.h>

#include "platform/platform.h"

namespace zq {
namespace host {
// The host's own, below the seam.
namespace win32 {

// ---- Names (win32_paths.cpp) ----

/// The longest path in its long form, in UTF-16 units, terminator included.
const int kLongPath = 32768;

/// The long form (\\?\ and the full path) of the UTF-8 path `path` into
/// `out` (kLongPath units): kWhyNone, or why it has none.
Why LongPath(const char* path, wchar_t* out);
/// What stood in the way, as the system's error `error` says.
Why WhyOf(DWORD error);
/// Whether the error says nothing stands at the name.
bool IsMissing(DWORD error);

// ---- What a handle is (win32_looks.cpp) ----

/// Sharing everything: a game that holds its file, sharing it, still lets it
/// be looked at, and a file of ours held open can still be renamed.
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
/// Opens a name as it stands, a link itself and a folder too.
const DWORD kAsItStands = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

/// Opens the long path `path` as it stands for `access`, sharing everything.
HANDLE OpenAsItStands(const wchar_t* path, DWORD access);
/// Fills `out` for the name open as `handle`; `path`, the long path it was
/// opened by, tells at_own_name (false without it).
Why Describe(HANDLE handle, const wchar_t* path, Stat* out);
/// Opens the long path `path` as it stands for `access` and fills `out` for
/// it: the handle, for the caller to close, or INVALID_HANDLE_VALUE with
/// `*why` saying why.
HANDLE LookAsItStands(const wchar_t* path, DWORD access, Stat* out, Why* why);

// ---- Open files and listings (win32_files.cpp) ----

/// The table's size: how many files and listings may be open at once.
const int kSlots = 256;

struct Slot {
  bool used;
  bool listing;      // a find handle, closed by FindClose
  bool at_own_name;  // as the file was when opened (files)
  bool pending;      // `found` holds an entry not handed out yet (listings)
  bool done;         // no entry follows (listings)
  HANDLE handle;
  WIN32_FIND_DATAW found;
};

/// Marks the name open as `handle` (with DELETE access) to go once it is
/// closed: false, with the system's error, when it cannot.
BOOL MarkGone(HANDLE handle);
/// A free slot's number, marked used, or -1 when all are taken.
File TakeSlot();
/// The slot of `file` when it is open (as a listing when `listing`), else null.
Slot* SlotOf(File file, bool listing);

// ---- The console and the interruptions (win32_console.cpp,
// win32_interruptions.cpp) ----

/// Brackets a key read: an interruption during one ends the run at once,
/// hold or none (a main thread that waits for a key would never get there).
void BeginKeyRead();
void EndKeyRead();
/// Puts the console's input mode back as ConsoleBegin found it.
void PutConsoleBack();
/// Notes interruptions from the console from now on.
void WatchInterruptions();

}  // namespace win32
}  // namespace host
}  // namespace zq

#endif
