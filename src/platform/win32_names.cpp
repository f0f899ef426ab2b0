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

// Whether the long path `path` stands for itself: kWhyNone for a name at
// its own place or for a link or junction itself (which the system moves
// or names as such), kWhyLink for one that lies elsewhere, else what the
// system said.
Why Itself(const wchar_t* path, bool link_too) {
  HANDLE handle = OpenAsItStands(path, FILE_READ_ATTRIBUTES);
  if (handle == INVALID_HANDLE_VALUE) return WhyOf(GetLastError());
  Stat st;
  Why why = Describe(handle, path, &st);
  CloseHandle(handle);
  if (why != kWhyNone) return why;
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

}  // namespace

Why NameFile(File, const char*) { return kWhyUnsupported; }  // never unnamed here

Why Rename(const char* from, const char* to, bool replace) {
  Why why = LongPath(from, g_from);
  if (why == kWhyNone) why = LongPath(to, g_to);
  if (why == kWhyNone) why = Itself(g_from, true);
  if (why != kWhyNone) return why;
  DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(g_from, g_to, flags)) return kWhyNone;
  DWORD error = GetLastError();
  why = WhyOf(error);
  if (why == kWhyDenied && (HeldOpen(g_to) || HeldOpen(g_from))) why = kWhyHeld;
  return why;
}

Why Link(const char* from, const char* to) {
  Why why = LongPath(from, g_from);
  if (why == kWhyNone) why = LongPath(to, g_to);
  if (why == kWhyNone) why = Itself(g_from, false);
  if (why != kWhyNone) return why;
  return CreateHardLinkW(g_to, g_from, nullptr) ? kWhyNone : WhyOf(GetLastError());
}

Why Remove(const char* path) {
  Why why = LongPath(path, g_from);
  if (why != kWhyNone) return why;
  // Removed through the very handle looked at, as it stands: a link or a
  // junction goes itself, and a folder is no file's name.
  HANDLE handle = OpenAsItStands(g_from, DELETE | FILE_READ_ATTRIBUTES);
  if (handle == INVALID_HANDLE_VALUE) return WhyOf(GetLastError());
  Stat st;
  why = Describe(handle, g_from, &st);
  if (why == kWhyNone) {
    if ((st.type == kTypeFile || st.type == kTypeFolder) && !st.at_own_name) {
      why = kWhyLink;  // Wine's Unix link: it would remove what it leads to
    } else if (st.type == kTypeFolder) {
      why = kWhyExists;
    } else {
      FILE_DISPOSITION_INFO gone = {TRUE};
      if (!SetFileInformationByHandle(handle, FileDispositionInfo, &gone, sizeof gone)) why = WhyOf(GetLastError());
    }
  }
  CloseHandle(handle);
  return why;
}

Why MakeFolder(const char* path) {
  Why why = LongPath(path, g_from);
  if (why != kWhyNone) return why;
  return CreateDirectoryW(g_from, nullptr) ? kWhyNone : WhyOf(GetLastError());
}

Why RemoveFolder(const char* path) {
  Why why = LongPath(path, g_from);
  if (why != kWhyNone) return why;
  // Removed through the very handle looked at: the folder at the name, not
  // one a link put there since leads to.
  HANDLE folder = OpenAsItStands(g_from, DELETE | FILE_READ_ATTRIBUTES);
  if (folder == INVALID_HANDLE_VALUE) return WhyOf(GetLastError());
  Stat st;
  why = Describe(folder, g_from, &st);
  if (why == kWhyNone) {
    if (st.type == kTypeLink || (st.type == kTypeFolder && !st.at_own_name)) {
      why = kWhyLink;
    } else if (st.type != kTypeFolder) {
      why = kWhyExists;
    } else {
      FILE_DISPOSITION_INFO gone = {TRUE};
      if (!SetFileInformationByHandle(folder, FileDispositionInfo, &gone, sizeof gone)) why = WhyOf(GetLastError());
    }
  }
  CloseHandle(folder);
  return why;
}

}  // namespace host
}  // namespace zq
