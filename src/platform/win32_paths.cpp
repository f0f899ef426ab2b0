// Names on Windows: the program's UTF-8 paths in their long form, and the
// system's errors as the program reads them.
//
// A path is turned into its long form (\\?\ and the full path), so paths
// longer than MAX_PATH work and a name is taken as it is spelled: the long
// form is never normalised, where the usual one drops a name's trailing dots
// and spaces and turns CON or NUL into a device. A plain relative path is
// therefore joined to the working directory here; anything else (a drive, a
// root, "." or ".." on the way) goes through GetFullPathNameW.
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32_host.h"

namespace zq {
namespace host {

using namespace win32;

namespace {

wchar_t g_relative[kLongPath];
wchar_t g_full[kLongPath];

// Whether the relative UTF-16 path `path` can be joined to the working
// directory as it is: no drive or root, and no "." or ".." or empty name on
// the way.
bool PlainRelative(const wchar_t* path) {
  if (path[0] == L'\\' || path[0] == L'/' || wcschr(path, L':') != nullptr) return false;
  for (const wchar_t* name = path;;) {
    const wchar_t* end = wcschr(name, L'\\');
    size_t length = end != nullptr ? static_cast<size_t>(end - name) : wcslen(name);
    if (length == 0 || (length == 1 && name[0] == L'.') || (length == 2 && name[0] == L'.' && name[1] == L'.'))
      return false;
    if (end == nullptr) return true;
    name = end + 1;
  }
}

}  // namespace

Why win32::LongPath(const char* path, wchar_t* out) {
  if (path == nullptr) return kWhyFailed;
  int units = 0;
  if (path[0] != '\0') {
    units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, g_relative, kLongPath);
    if (units <= 0) return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? kWhyTooLong : kWhyFailed;
  }
  DWORD length;
  if (path[0] == '\0' || PlainRelative(g_relative)) {
    length = GetCurrentDirectoryW(kLongPath, g_full);
    if (length == 0) return WhyOf(GetLastError());
    if (length >= static_cast<DWORD>(kLongPath)) return kWhyTooLong;
    if (path[0] != '\0') {
      if (g_full[length - 1] != L'\\') g_full[length++] = L'\\';
      if (length + static_cast<DWORD>(units) > static_cast<DWORD>(kLongPath)) return kWhyTooLong;
      wmemcpy(g_full + length, g_relative, static_cast<size_t>(units));
      length += static_cast<DWORD>(units) - 1;
    }
  } else {
    length = GetFullPathNameW(g_relative, kLongPath, g_full, nullptr);
    if (length == 0) return WhyOf(GetLastError());
    if (length >= static_cast<DWORD>(kLongPath)) return kWhyTooLong;
  }
  const wchar_t* rest = g_full;
  const wchar_t* prefix = L"\\\\?\\";
  if (wcsncmp(g_full, L"\\\\?\\", 4) == 0) {
    prefix = L"";
  } else if (wcsncmp(g_full, L"\\\\.\\", 4) == 0) {
    return kWhyUnsupported;  // a device, not a name on a disk
  } else if (wcsncmp(g_full, L"\\\\", 2) == 0) {
    prefix = L"\\\\?\\UNC\\";  // \\server\share\...
    rest = g_full + 2;
  }
  size_t prefix_length = wcslen(prefix), rest_length = length - static_cast<size_t>(rest - g_full);
  if (prefix_length + rest_length >= static_cast<size_t>(kLongPath)) return kWhyTooLong;
  wmemcpy(out, prefix, prefix_length);
  wmemcpy(out + prefix_length, rest, rest_length);
  out[prefix_length + rest_length] = L'\0';
  return kWhyNone;
}

bool win32::IsMissing(DWORD error) {
  // A file where a folder should be on the way shows as an invalid name.
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

Why win32::WhyOf(DWORD error) {
  if (IsMissing(error)) return kWhyMissing;
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return kWhyDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return kWhyHeld;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kWhyFull;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return kWhyExists;
    case ERROR_DIR_NOT_EMPTY:
      return kWhyNotEmpty;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SAME_DEVICE:
      return kWhyUnsupported;
    case ERROR_FILENAME_EXCED_RANGE:
      return kWhyTooLong;
    default:
      return kWhyFailed;
  }
}

}  // namespace host
}  // namespace zq
