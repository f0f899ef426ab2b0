// What the files of the Windows host share: the interruption's state, the
// long forms of the names in hand, and the steps on a file that another
// process may block for a moment. Not part of the seam: only the Windows
// host includes it.
//
// Nothing here allocates: fixed buffers, one set for the file in hand (the
// host changes one file at a time, on the main thread).
#ifndef ZQ_PLATFORM_WIN32_HOST_H
#define ZQ_PLATFORM_WIN32_HOST_H

#include <stddef.h>
#include <windows.h>

#include "platform/platform.h"

namespace zq {
namespace host {

// ---- Interruptions (win32_console.cpp) ----

/// Set once the run is ending, so that a retry waiting on it wakes at once;
/// null until ConsoleBegin.
extern HANDLE g_ending_event;
/// Whether an interruption came: the run is ending.
bool Ending();
/// Ends the process as interrupted, the console put back first.
[[noreturn]] void EndAsInterrupted();
/// Where the main thread may end the run: what changed before was reported.
void EndIfInterrupted();

/// Removes the lock RunLock took, its file first, and lets it go; nothing
/// when none is held (win32_looks.cpp).
void LetGoRunLock();

// ---- Names (win32_names.cpp) ----

/// The longest path in its long form, in UTF-16 units, terminator included.
const int kLongPath = 32768;
/// The longest name of one file or folder, in UTF-16 units.
const int kLongestName = 255;

/// The long form (\\?\ and the full path) of the UTF-8 path `path` into `out`.
bool LongPath(const char* path, wchar_t* out);
/// The long form of the name beside the UTF-8 path `path` with `suffix`
/// (one of leftovers.h's), as every program forms it.
bool BesidePath(const char* path, const char* suffix, wchar_t* out);

/// The long forms of a file and its new content's part (FindNames fills
/// them).
extern wchar_t g_file[kLongPath], g_file_part[kLongPath];
/// Fills g_file and g_file_part for `path`; false when a name cannot be
/// formed.
bool FindNames(const char* path);

bool IsMissing(DWORD error);
/// What stood in the way, as the system's error `error` says.
Why WhyOf(DWORD error);
/// Whether the long path `path` is a regular file at its own name (no link,
/// nor a name whose file lies elsewhere), and when `writable`, not
/// read-only; kWhyNone when it is (win32_looks.cpp).
Why CheckFile(const wchar_t* path, bool writable);
/// Whether the file open as `handle` lies at `path` itself, its folder's
/// own name and its own (false also when that cannot be told).
bool AtItsName(HANDLE handle, const wchar_t* path);
bool Exists(const wchar_t* path);
/// Whether something with these attributes holds its own content: not a
/// folder, a device, a link or a mount point.
bool IsPlainFile(const wchar_t* path, DWORD attributes);

// ---- Steps on a file (win32_steps.cpp) ----

/// Whether a flush failed during the run: the disk did not confirm a write.
extern bool g_unconfirmed;
/// Whether the retries of the file in hand were cut short by an interruption.
extern bool g_cut_short;

/// Whether a step may be cut short by an interruption: those before the
/// file changes may; putting things back, or in place once the file has
/// changed, may not.
enum Patience { kUntilInterrupted, kToTheEnd };

/// A step that another process may block for a moment is tried again, after
/// 10, 20, 40 ... ms, for about two seconds in all.
class Retry {
 public:
  explicit Retry(Patience patience) : start_(GetTickCount64()), patience_(patience) {}
  /// After a failure with `error`: waits and returns true when worth trying
  /// again. `checked` and `other` are the paths whose attributes may make an
  /// access denial final.
  bool Again(DWORD error, const wchar_t* checked, const wchar_t* other = nullptr);

 private:
  bool Cut();

  static constexpr ULONGLONG kBudgetMs = 2000;
  ULONGLONG start_;
  Patience patience_;
  DWORD delay_ = 10;
};

HANDLE Open(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags,
            Patience patience);
/// Moves `from` to `to`; false with the system's error (GetLastError) when it stays.
bool Move(const wchar_t* from, const wchar_t* to, DWORD flags, Patience patience);
/// Removes a file of ours (a part), never a link at its name nor what one
/// leads to; false when something stays there.
bool Remove(const wchar_t* path);
/// Flushes the file open as `handle`; a failure is remembered for Flush.
bool Flushed(HANDLE handle);
bool WriteFully(HANDLE handle, const unsigned char* data, size_t size);
bool ReadFully(HANDLE handle, unsigned char* out, DWORD size);
bool SeekTo(HANDLE handle, long long offset);

/// What a file is read or copied through, a chunk at a time.
extern unsigned char g_chunk[1 << 16];

}  // namespace host
}  // namespace zq

#endif
