// The installation's names on Windows.
//
// Paths are turned into their long form (\\?\ and the full path), so paths
// longer than MAX_PATH work; the system itself ignores letter case. A name
// beside a file (its backup's part, a leftover) that would be longer than
// the disk allows is cut, and a digest of the whole name keeps it apart.
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "leftovers.h"
#include "names.h"
#include "platform/platform.h"
#include "platform/win32_host.h"

namespace zq {
namespace host {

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

bool BesidePath(const char* path, const char* suffix, wchar_t* out) {
  static char beside[kUtf8PathSize + 32];
  return PathBeside(path, suffix, beside, sizeof beside) && LongPath(beside, out);
}

wchar_t g_file[kLongPath], g_file_part[kLongPath];

bool FindNames(const char* path) { return LongPath(path, g_file) && BesidePath(path, kPartSuffix, g_file_part); }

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

}  // namespace host
}  // namespace zq
