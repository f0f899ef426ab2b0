// The steps on a file that another process may block for a moment (a virus
// scanner, the indexer, the game starting): each is tried again for about
// two seconds, and one waiting before a file changes ends at once when the
// run is interrupted.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32_host.h"

namespace zq {
namespace host {

// Repeats the opening, moving and deleting of files while another process may be in the way, and
// carries reads, writes and flushes on an open handle through to the end. Each looping call owns
// one Retry, which after a failure decides whether to wait or give up. Failed opens and moves
// leave their error as the last error for callers to classify.
bool g_unconfirmed = false;
bool g_cut_short = false;
unsigned char g_chunk[1 << 16];

namespace {

// Read-only files and folders deny writing for good: no wait changes that.
bool DeniedForGood(const wchar_t* path) {
  if (path == nullptr) return false;
  DWORD attributes = GetFileAttributesW(path);
  // The failure value has every bit set, so untested it would pass for a read-only folder.
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0;
}

}  // namespace

bool Retry::Again(DWORD error, const wchar_t* checked, const wchar_t* other) {
  if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION &&
      error != ERROR_ACCESS_DENIED)
    return false;
  if (error == ERROR_ACCESS_DENIED && (DeniedForGood(checked) || DeniedForGood(other))) return false;
  if (Cut()) return false;
  ULONGLONG spent = GetTickCount64() - start_;
  if (spent >= kBudgetMs) return false;
  DWORD wait = delay_;
  // The last wait shrinks to what is left: with 100 ms remaining and a delay of 400, it waits 100.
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

// Sets the flag only when an interruption really ends a retry; kToTheEnd is never cut.
bool Retry::Cut() {
  if (patience_ != kUntilInterrupted || !Ending()) return false;
  g_cut_short = true;
  return true;
}

HANDLE Open(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags,
            Patience patience) {
  Retry retry(patience);
  for (;;) {
    HANDLE handle = CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    DWORD error = GetLastError();
    // A plain read passes no name, since a read-only attribute does not explain its refusal.
    if (!retry.Again(error, access & (GENERIC_WRITE | DELETE) ? path : nullptr)) {
      // The attribute lookup inside Again may have replaced the error.
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
  }
}

bool Move(const wchar_t* from, const wchar_t* to, DWORD flags, Patience patience) {
  Retry retry(patience);
  while (!MoveFileExW(from, to, flags)) {
    DWORD error = GetLastError();
    if (!retry.Again(error, to, from)) {
      SetLastError(error);
      return false;
    }
  }
  return true;
}

bool Remove(const wchar_t* path) {
  // Only a file of its own at the name: what a link there leads to is never
  // touched, nor the link (Wine would remove what it leads to).
  if (!Exists(path)) return true;
  if (CheckFile(path, false) != kWhyNone) return false;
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
    // WriteFile takes a 32-bit count, so 3 GiB goes out as three writes.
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
    // Reaching the end of the file early is a failure, so callers ask only for bytes they expect.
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

}  // namespace host
}  // namespace zq
