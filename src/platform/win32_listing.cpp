// Listing a folder on Windows: FindFirstFileExW and FindNextFileW, each
// entry as the listing tells it, its name in UTF-8.
//
// The find handle keeps the entry it gave last in its slot until it is
// handed out, so that a name never has to be split between two reads.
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

// An entry's type as the listing's attributes tell it; a reparse point
// that is a link or a mount point is a link (see win32_looks.cpp).
Type TypeOf(const WIN32_FIND_DATAW& found) {
  DWORD attributes = found.dwFileAttributes;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    DWORD tag = found.dwReserved0;
    if (tag == 0 || IsReparseTagNameSurrogate(tag)) return kTypeLink;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kTypeFolder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return kTypeOther;
  return kTypeFile;
}

}  // namespace

Why OpenListing(const char* path, File* out) {
  *out = -1;
  Why why = LongPath(path, g_path);
  if (why != kWhyNone) return why;
  // A folder reached through a link is listed where it lies; anything else
  // at the name is no folder to list.
  DWORD attributes = GetFileAttributesW(g_path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return WhyOf(GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return kWhyExists;
  size_t length = wcslen(g_path);
  if (length + 3 > static_cast<size_t>(kLongPath)) return kWhyTooLong;
  if (g_path[length - 1] != L'\\') g_path[length++] = L'\\';
  wmemcpy(g_path + length, L"*", 2);
  File listing = TakeSlot();
  if (listing < 0) return kWhyFailed;  // the table is full
  Slot* slot = SlotOf(listing, false);
  slot->listing = true;
  slot->handle = FindFirstFileExW(g_path, FindExInfoBasic, &slot->found, FindExSearchNameMatch, nullptr,
                                  FIND_FIRST_EX_LARGE_FETCH);
  if (slot->handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // A drive's root that holds nothing has not even "." to list.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) {
      slot->used = false;
      return WhyOf(error);
    }
    slot->done = true;
  } else {
    slot->pending = true;
  }
  *out = listing;
  return kWhyNone;
}

Why ReadListing(File listing, char* out, int size, int* got) {
  *got = 0;
  Slot* slot = SlotOf(listing, true);
  if (slot == nullptr || size < 0) return kWhyFailed;
  // A name of 255 UTF-16 units takes up to 765 bytes of UTF-8.
  static char name[1024];
  while (!slot->done) {
    if (!slot->pending) {
      if (!FindNextFileW(slot->handle, &slot->found)) {
        DWORD error = GetLastError();
        if (error != ERROR_NO_MORE_FILES) return *got > 0 ? kWhyNone : WhyOf(error);
        slot->done = true;
        break;
      }
      slot->pending = true;
    }
    const wchar_t* found = slot->found.cFileName;
    if (wcscmp(found, L".") == 0 || wcscmp(found, L"..") == 0) {
      slot->pending = false;
      continue;
    }
    int length = WideCharToMultiByte(CP_UTF8, 0, found, -1, name, sizeof name, nullptr, nullptr);
    if (length <= 0) return WhyOf(GetLastError());
    // The type byte, the name and its NUL (counted in `length`).
    if (*got + 1 + length > size) return *got > 0 ? kWhyNone : kWhyTooLong;
    out[*got] = static_cast<char>(TypeOf(slot->found));
    memcpy(out + *got + 1, name, static_cast<size_t>(length));
    *got += 1 + length;
    slot->pending = false;
  }
  return kWhyNone;
}

}  // namespace host
}  // namespace zq
