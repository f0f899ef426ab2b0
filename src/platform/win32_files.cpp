// Open files on Windows: a fixed table of handles, and the calls on them.
//
// A name opened without kOpenFollow is opened as it stands: a link or a
// junction is the reparse point itself and is refused, and so is a name
// that lies elsewhere (Wine's view of a Unix symbolic link, see
// win32_looks.cpp). A folder, a pipe or a device at the name is refused
// with kWhyExists: something stands there, and it is not a file.
#include <string.h>
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32_host.h"

namespace zq {
namespace host {

using namespace win32;

namespace {

Slot g_slots[kSlots];
wchar_t g_path[kLongPath];

// The attributes of the file open as `handle`, or INVALID_FILE_ATTRIBUTES.
DWORD AttributesOf(HANDLE handle) {
  FILE_BASIC_INFO basic;
  return GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ? basic.FileAttributes
                                                                                   : INVALID_FILE_ATTRIBUTES;
}

}  // namespace

BOOL win32::MarkGone(HANDLE handle) {
  FILE_DISPOSITION_INFO gone = {TRUE};
  return SetFileInformationByHandle(handle, FileDispositionInfo, &gone, sizeof gone);
}

File win32::TakeSlot() {
  for (int i = 0; i < kSlots; ++i) {
    if (g_slots[i].used) continue;
    memset(&g_slots[i], 0, sizeof g_slots[i]);
    g_slots[i].used = true;
    g_slots[i].handle = INVALID_HANDLE_VALUE;
    return i;
  }
  return -1;
}

Slot* win32::SlotOf(File file, bool listing) {
  if (file < 0 || file >= kSlots || !g_slots[file].used || g_slots[file].listing != listing) return nullptr;
  return &g_slots[file];
}

Why Open(const char* path, int flags, File* out) {
  *out = -1;
  if (flags & kOpenUnnamed) return kWhyUnsupported;  // no file without a name on Windows
  Why why = LongPath(path, g_path);
  if (why != kWhyNone) return why;
  bool follow = (flags & kOpenFollow) != 0;
  // Its attributes are read and, written, kept (CopyAttributes).
  DWORD access = FILE_READ_ATTRIBUTES;
  if (flags & kOpenRead) access |= GENERIC_READ;
  if (flags & kOpenWrite) access |= GENERIC_WRITE | FILE_WRITE_ATTRIBUTES;
  DWORD share = flags & kOpenDenyWriters ? FILE_SHARE_READ | FILE_SHARE_DELETE : kShareAll;
  DWORD disposition = flags & kOpenNew ? CREATE_NEW : flags & kOpenCreate ? OPEN_ALWAYS : OPEN_EXISTING;
  // Under Wine, a Unix link that leads nowhere is not seen, and OPEN_ALWAYS
  // follows it and makes the file where it leads (and says the name was
  // there): what it made, still empty, goes again below.
  bool missing = false;
  if (!follow && disposition == OPEN_ALWAYS) {
    missing = GetFileAttributesW(g_path) == INVALID_FILE_ATTRIBUTES && IsMissing(GetLastError());
    if (missing) access |= DELETE;
  }
  // Backup semantics open a folder too, so that it is told apart rather
  // than refused as access denied.
  DWORD attributes = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE handle = CreateFileW(g_path, access, share, nullptr, disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return WhyOf(GetLastError());
  Stat st;
  why = Describe(handle, g_path, &st);
  if (why == kWhyNone && !follow && st.type == kTypeFile && (AttributesOf(handle) & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // A file a driver stores its own way: opened as it stands, its bytes
    // would be the driver's, so it is opened again through the driver.
    CloseHandle(handle);
    handle = CreateFileW(g_path, access, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return WhyOf(GetLastError());
    why = Describe(handle, g_path, &st);
  }
  if (why == kWhyNone) {
    if (st.type == kTypeLink) {
      why = kWhyLink;
    } else if (st.type != kTypeFile) {
      why = kWhyExists;
    } else if (!follow && !st.at_own_name) {
      if (missing && st.size == 0) MarkGone(handle);
      why = kWhyLink;
    }
  }
  File file = why == kWhyNone ? TakeSlot() : -1;
  if (why == kWhyNone && file < 0) why = kWhyFailed;  // the table is full
  if (why != kWhyNone) {
    CloseHandle(handle);
    return why;
  }
  g_slots[file].handle = handle;
  g_slots[file].at_own_name = st.at_own_name;
  *out = file;
  return kWhyNone;
}

Why StatOpen(File file, Stat* out) {
  memset(out, 0, sizeof *out);
  Slot* slot = SlotOf(file, false);
  if (slot == nullptr) return kWhyFailed;
  Why why = Describe(slot->handle, nullptr, out);
  // Where it lay when it was opened: a file reached through a link, or
  // lying elsewhere, is not at its own name.
  out->at_own_name = slot->at_own_name;
  return why;
}

Why Read(File file, long long offset, unsigned char* out, int size, int* got) {
  *got = 0;
  Slot* slot = SlotOf(file, false);
  if (slot == nullptr || offset < 0 || size < 0) return kWhyFailed;
  if (size == 0) return kWhyNone;
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
  DWORD read = 0;
  if (!ReadFile(slot->handle, out, static_cast<DWORD>(size), &read, &at)) {
    DWORD error = GetLastError();
    // A read at or past the end, on a handle opened for synchronous use.
    return error == ERROR_HANDLE_EOF ? kWhyNone : WhyOf(error);
  }
  *got = static_cast<int>(read);
  return kWhyNone;
}

Why Write(File file, long long offset, const unsigned char* data, int size) {
  Slot* slot = SlotOf(file, false);
  if (slot == nullptr || offset < 0 || size < 0) return kWhyFailed;
  while (size > 0) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
    DWORD written = 0;
    if (!WriteFile(slot->handle, data, static_cast<DWORD>(size), &written, &at)) return WhyOf(GetLastError());
    if (written == 0) return kWhyFailed;
    data += written;
    offset += written;
    size -= static_cast<int>(written);
  }
  return kWhyNone;
}

Why Truncate(File file, long long size) {
  Slot* slot = SlotOf(file, false);
  if (slot == nullptr || size < 0) return kWhyFailed;
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = size;
  return SetFileInformationByHandle(slot->handle, FileEndOfFileInfo, &end, sizeof end) ? kWhyNone
                                                                                      : WhyOf(GetLastError());
}

Why Sync(File file) {
  Slot* slot = SlotOf(file, false);
  if (slot == nullptr) return kWhyFailed;
  return FlushFileBuffers(slot->handle) ? kWhyNone : WhyOf(GetLastError());
}

Why Close(File file) {
  Slot* slot = SlotOf(file, false);
  if (slot == nullptr) slot = SlotOf(file, true);
  if (slot == nullptr) return kWhyFailed;
  BOOL closed = TRUE;
  if (slot->handle != INVALID_HANDLE_VALUE) closed = slot->listing ? FindClose(slot->handle) : CloseHandle(slot->handle);
  DWORD error = closed ? 0 : GetLastError();
  slot->used = false;
  slot->handle = INVALID_HANDLE_VALUE;
  return closed ? kWhyNone : WhyOf(error);
}

Why CopyAttributes(File from, File to) {
  // The attributes a player may set, as they are, the read-only mark too:
  // the file they go to stays writable through the handle it was opened
  // by, and may still be moved. Owners and permissions come from the
  // folder, as for any file made there.
  const DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  Slot* source = SlotOf(from, false);
  Slot* target = SlotOf(to, false);
  if (source == nullptr || target == nullptr) return kWhyFailed;
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(source->handle, FileBasicInfo, &basic, sizeof basic))
    return WhyOf(GetLastError());
  DWORD kept = basic.FileAttributes & kKept;
  // Times left as they are (zero).
  memset(&basic, 0, sizeof basic);
  basic.FileAttributes = kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(target->handle, FileBasicInfo, &basic, sizeof basic) ? kWhyNone
                                                                                        : WhyOf(GetLastError());
}

Why MakeWritable(const char* path) {
  Why why = LongPath(path, g_path);
  if (why != kWhyNone) return why;
  // Through the handle of the name as it stands: SetFileAttributesW would
  // change what a Unix link leads to under Wine.
  Stat st;
  HANDLE handle = LookAsItStands(g_path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, &st, &why);
  if (handle == INVALID_HANDLE_VALUE) return why;
  if (st.type == kTypeLink || !st.at_own_name) why = kWhyLink;
  DWORD attributes = why == kWhyNone ? AttributesOf(handle) : 0;
  if (why == kWhyNone && attributes == INVALID_FILE_ATTRIBUTES) why = WhyOf(GetLastError());
  if (why == kWhyNone && (attributes & FILE_ATTRIBUTE_READONLY)) {
    FILE_BASIC_INFO basic = {};  // times left as they are
    DWORD left = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    basic.FileAttributes = left != 0 ? left : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) why = WhyOf(GetLastError());
  }
  CloseHandle(handle);
  return why;
}

Why MayWrite(const char* path) {
  // What the system tells without opening the file's content: its
  // read-only attribute. Permissions show only when it is opened to write.
  Why why = LongPath(path, g_path);
  if (why != kWhyNone) return why;
  HANDLE handle = CreateFileW(g_path, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return WhyOf(GetLastError());
  DWORD attributes = AttributesOf(handle);
  why = attributes == INVALID_FILE_ATTRIBUTES ? WhyOf(GetLastError())
        : attributes & FILE_ATTRIBUTE_READONLY ? kWhyDenied
                                                : kWhyNone;
  CloseHandle(handle);
  return why;
}

Why Lock(File file) {
  // Wine takes it as a POSIX record lock on that byte of the Unix file too,
  // where a Linux run's lock meets it.
  Slot* slot = SlotOf(file, false);
  if (slot == nullptr) return kWhyFailed;
  OVERLAPPED first = {};
  return LockFileEx(slot->handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first)
             ? kWhyNone
             : WhyOf(GetLastError());
}

}  // namespace host
}  // namespace zq
