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

}  // namespace host
}  // namespace zq
