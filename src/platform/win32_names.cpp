// Names on Windows: moving, linking and removing them, making and removing
// folders.
//
// Every move is written through (MOVEFILE_WRITE_THROUGH): the name is on
// disk once the call returns, which is how names reach the disk here (no
// folder is flushed on Windows). Wine acts on what a Unix symbolic link
// leads to where Windows would act on the name itself (a move, a second
// name, a removal): a name that lies elsewhere is refused with kWhyLink
// rather than reached through.
#include <string.h>
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32_host.h"

namespace zq {
namespace host {

using namespace win32;

namespace {

wchar_t g_from[kLongPath], g_to[kLongPath];

// The long forms of `from` and `to` into g_from and g_to, and whether
// `from` stands for itself: kWhyNone for a name at its own place, and with
// `link_too` for a link or junction itself (which the system moves as
// such); kWhyLink for one that lies elsewhere, or a link without
// `link_too`; else what the system said.
Why FromItself(const char* from, const char* to, bool link_too) {
  Why why = LongPath(from, g_from);
  if (why == kWhyNone) why = LongPath(to, g_to);
  if (why != kWhyNone) return why;
  Stat st;
  HANDLE handle = LookAsItStands(g_from, FILE_READ_ATTRIBUTES, &st, &why);
  if (handle == INVALID_HANDLE_VALUE) return why;
  CloseHandle(handle);
  if (st.type == kTypeLink) return link_too ? kWhyNone : kWhyLink;
  return st.at_own_name || st.type == kTypeOther ? kWhyNone : kWhyLink;
}

// Whether another program holds the file at `path` open without sharing
// its removal, which a move over it reports as access denied.
bool HeldOpen(const wchar_t* path) {
  HANDLE handle = CreateFileW(path, DELETE, kShareAll, nullptr, OPEN_EXISTING, kAsItStands, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// Removes the name `path` through the very handle looked at, as it stands:
// a link or a junction goes itself, never what it leads to. A folder is
// removed only when `folder` asks for one, and anything else only when it
// does not: a folder is no file's name, and a file no folder.
Why RemoveName(const char* path, bool folder) {
  Why why = LongPath(path, g_from);
  if (why != kWhyNone) return why;
  Stat st;
  HANDLE handle = LookAsItStands(g_from, DELETE | FILE_READ_ATTRIBUTES, &st, &why);
  if (handle == INVALID_HANDLE_VALUE) return why;
  bool is_folder = st.type == kTypeFolder;
  // A name that lies elsewhere is Wine's Unix link: the system would remove
  // what it leads to. A link or a junction is no folder.
  bool elsewhere = (st.type == kTypeFile || is_folder) && !st.at_own_name;
  if (folder ? st.type == kTypeLink || (is_folder && elsewhere) : elsewhere) {
    why = kWhyLink;
  } else if (is_folder != folder) {
    why = kWhyExists;
  } else if (!MarkGone(handle)) {
    why = WhyOf(GetLastError());
  }
  CloseHandle(handle);
  return why;
}

}  // namespace

Why NameFile(File, const char*) { return kWhyUnsupported; }  // never unnamed here

// No Win32 call swaps two names in one step.
Why Exchange(const char*, const char*) { return kWhyUnsupported; }

Why Rename(const char* from, const char* to, bool replace) {
  Why why = FromItself(from, to, true);
  if (why != kWhyNone) return why;
  DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(g_from, g_to, flags)) return kWhyNone;
  DWORD error = GetLastError();
  why = WhyOf(error);
  if (why == kWhyDenied && (HeldOpen(g_to) || HeldOpen(g_from))) why = kWhyHeld;
  return why;
}

Why Link(const char* from, const char* to) {
  Why why = FromItself(from, to, false);
  if (why != kWhyNone) return why;
  return CreateHardLinkW(g_to, g_from, nullptr) ? kWhyNone : WhyOf(GetLastError());
}

Why Remove(const char* path) { return RemoveName(path, false); }

Why MakeFolder(const char* path) {
  Why why = LongPath(path, g_from);
  if (why != kWhyNone) return why;
  return CreateDirectoryW(g_from, nullptr) ? kWhyNone : WhyOf(GetLastError());
}

Why RemoveFolder(const char* path) { return RemoveName(path, true); }

}  // namespace host
}  // namespace zq
