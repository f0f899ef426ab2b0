// Disks on Windows: which one holds a folder, what it can do, and its room.
//
// Windows flushes a whole disk only for an administrator, and has no flush
// of a folder's names: each file is flushed (FlushFileBuffers) and each
// move written through (win32_names.cpp) instead.
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32_host.h"

#ifndef FILE_CS_FLAG_CASE_SENSITIVE_DIR
#define FILE_CS_FLAG_CASE_SENSITIVE_DIR 0x00000001
#endif

namespace zq {
namespace host {

using namespace win32;

namespace {

wchar_t g_path[kLongPath], g_root[kLongPath];

}  // namespace

Why DiskOf(const char* folder, DiskFacts* out) {
  memset(out, 0, sizeof *out);
  Why why = LongPath(folder, g_path);
  if (why != kWhyNone) return why;
  // Through a link to a folder: it lies on the disk it leads to.
  HANDLE handle = CreateFileW(g_path, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return WhyOf(GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  DWORD flags = 0;
  if (!GetFileInformationByHandle(handle, &info) ||
      !GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
    why = WhyOf(GetLastError());
    CloseHandle(handle);
    return why;
  }
  // Names are found without regard to letter case by every Win32 call
  // (NTFS's FILE_CASE_SENSITIVE_SEARCH tells what the disk could do, not
  // what the calls ask), and by Wine on a Unix disk; only a folder marked
  // case-sensitive tells them apart.
  FILE_CASE_SENSITIVE_INFO sensitive;
  out->ignores_case = !GetFileInformationByHandleEx(handle, FileCaseSensitiveInfo, &sensitive, sizeof sensitive) ||
                      !(sensitive.Flags & FILE_CS_FLAG_CASE_SENSITIVE_DIR);
  CloseHandle(handle);
  out->id = info.dwVolumeSerialNumber;
  out->links = (flags & FILE_SUPPORTS_HARD_LINKS) != 0;
  out->unnamed_files = false;
  out->flushes_whole = false;
  out->flushes_files = true;
  out->flushes_folders = false;
  out->exchanges = false;
  return kWhyNone;
}

Why DiskRoom(const char* folder, long long* free_bytes, long long* block_size) {
  *free_bytes = 0;
  *block_size = 0;
  Why why = LongPath(folder, g_path);
  if (why != kWhyNone) return why;
  size_t length = wcslen(g_path);
  if (length + 2 > static_cast<size_t>(kLongPath)) return kWhyTooLong;
  if (g_path[length - 1] != L'\\') wmemcpy(g_path + length, L"\\", 2);
  ULARGE_INTEGER available, total, all_free;
  if (!GetDiskFreeSpaceExW(g_path, &available, &total, &all_free)) return WhyOf(GetLastError());
  // The cluster size is the volume's, asked of its root.
  DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
  if (!GetVolumePathNameW(g_path, g_root, kLongPath) ||
      !GetDiskFreeSpaceW(g_root, &sectors, &bytes, &free_clusters, &clusters))
    return WhyOf(GetLastError());
  *free_bytes = static_cast<long long>(available.QuadPart);
  *block_size = static_cast<long long>(sectors) * static_cast<long long>(bytes);
  return kWhyNone;
}

Why FlushDisk(const char*) { return kWhyUnsupported; }

Why FlushFolder(const char*) { return kWhyUnsupported; }

// Handles are not scarce on Windows: the table's size is the bound, less
// a few for what the program opens besides.
int OpenFilesAllowed() { return kSlots - 16; }

}  // namespace host
}  // namespace zq
