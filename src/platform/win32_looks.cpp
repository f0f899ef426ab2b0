// Looking at a name on Windows: what stands there, never through a link.
//
// A name is opened as it stands (FILE_FLAG_OPEN_REPARSE_POINT), sharing
// everything. A link or a junction shows as a reparse point; Wine shows a
// Unix symbolic link as what it leads to, opened at the name it leads to.
// So a name whose file's final path is not its folder's final path and its
// own name lies elsewhere: at_own_name says so, and that is how a link of
// the system below is told.
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32_host.h"

namespace zq {
namespace host {

using namespace win32;

namespace {

wchar_t g_path[kLongPath];
wchar_t g_final[kLongPath], g_folder[kLongPath], g_where[kLongPath];

// Where the file open as a handle lies.
enum Place { kAtItsName, kElsewhere, kPlaceUnknown };

// The names the system keeps for a file and a folder on their volume: for
// final paths longer than Wine gives.
struct NameInfo {
  FILE_NAME_INFO info;
  wchar_t rest[kLongPath];
};
NameInfo g_file_name, g_folder_name;

// Where the file open as `handle` lies against the folder open as `folder`
// and the name `leaf` in it, by those names.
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
// The system folds letter case in names, so the comparisons do too.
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

// Whether the reparse point open as `handle` is a link or a mount point
// (whose content is another name's). Other reparse points are plain files
// and folders that a driver stores its own way (compressed, deduplicated,
// kept in the cloud); one whose kind cannot be told is taken for a link.
bool IsLinkPoint(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO tag;
  return !GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) || tag.ReparseTag == 0 ||
         IsReparseTagNameSurrogate(tag.ReparseTag);
}

}  // namespace

HANDLE win32::OpenAsItStands(const wchar_t* path, DWORD access) {
  return CreateFileW(path, access, kShareAll, nullptr, OPEN_EXISTING, kAsItStands, nullptr);
}

Why win32::Describe(HANDLE handle, const wchar_t* path, Stat* out) {
  memset(out, 0, sizeof *out);
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    out->type = kTypeOther;  // a pipe or a device: nothing more to ask it
    return kWhyNone;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return WhyOf(GetLastError());
  DWORD attributes = info.dwFileAttributes;
  out->size = static_cast<long long>(static_cast<unsigned long long>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
  out->links = static_cast<int>(info.nNumberOfLinks);
  out->read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  out->disk = info.dwVolumeSerialNumber;
  out->id = static_cast<unsigned long long>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsLinkPoint(handle))
    out->type = kTypeLink;
  else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    out->type = kTypeFolder;
  else if (attributes & FILE_ATTRIBUTE_DEVICE)
    out->type = kTypeOther;
  else
    out->type = kTypeFile;
  // Where that cannot be told, it is not at its name: a copy costs less
  // than a change made through a link.
  out->at_own_name = path != nullptr && (out->type == kTypeFile || out->type == kTypeFolder) &&
                     PlaceOf(handle, path) == kAtItsName;
  return kWhyNone;
}

HANDLE win32::LookAsItStands(const wchar_t* path, DWORD access, Stat* out, Why* why) {
  HANDLE handle = OpenAsItStands(path, access);
  if (handle == INVALID_HANDLE_VALUE) {
    *why = WhyOf(GetLastError());
    return handle;
  }
  *why = Describe(handle, path, out);
  if (*why == kWhyNone) return handle;
  CloseHandle(handle);
  return INVALID_HANDLE_VALUE;
}

Why StatOf(const char* path, Stat* out) {
  memset(out, 0, sizeof *out);
  Why why = LongPath(path, g_path);
  if (why != kWhyNone) return why;
  HANDLE handle = OpenAsItStands(g_path, FILE_READ_ATTRIBUTES);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return IsMissing(error) ? kWhyNone : WhyOf(error);  // kTypeNone for nothing there
  }
  why = Describe(handle, g_path, out);
  CloseHandle(handle);
  return why;
}

}  // namespace host
}  // namespace zq
