// The contract test's own doings on Windows (and under Wine).
#include <windows.h>

#include <stdlib.h>

#include <string>

#include "platform/contract_place.h"

namespace contract {

namespace {

std::wstring came_from, scratch;
int made = 0;

std::wstring Wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], n);
  out.resize(out.size() - 1);
  return out;
}

// The long form of a path in the scratch folder, so that names near the
// longest a disk allows are still reached.
std::wstring Long(const std::string& relative) { return scratch + L"\\" + Wide(relative); }

// Removes `path` and everything under it, read-only marks and links
// included (a link to a folder is removed itself).
void RemoveTree(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
  if (folder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
  if (folder)
    RemoveDirectoryW(path.c_str());
  else
    DeleteFileW(path.c_str());
}

}  // namespace

std::string EnterScratch(const std::string& name) {
  wchar_t parent[MAX_PATH + 1];
  const std::string given = getenv("ZQ_CONTRACT_DIR") != nullptr ? getenv("ZQ_CONTRACT_DIR") : "";
  std::wstring base;
  if (!given.empty()) {
    base = Wide(given);
  } else {
    DWORD n = GetTempPathW(MAX_PATH + 1, parent);
    if (n == 0 || n > MAX_PATH) return "no temporary folder";
    base = parent;
    if (!base.empty() && base.back() == L'\\') base.pop_back();
  }
  wchar_t full[32768];
  if (GetFullPathNameW(base.c_str(), 32768, full, nullptr) == 0) return "cannot name the temporary folder";
  std::wstring folder = L"\\\\?\\" + std::wstring(full) + L"\\zq-contract-" + Wide(name) + L"-" +
                        std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++made);
  RemoveTree(folder);
  if (!CreateDirectoryW(folder.c_str(), nullptr)) return "cannot make the scratch folder";
  wchar_t here[32768];
  if (GetCurrentDirectoryW(32768, here) == 0) return "no working directory";
  if (!SetCurrentDirectoryW(folder.c_str())) return "cannot enter the scratch folder";
  came_from = here;
  scratch = folder;
  return "";
}

void LeaveScratch() {
  if (scratch.empty()) return;
  SetCurrentDirectoryW(came_from.c_str());
  RemoveTree(scratch);
  scratch.clear();
}

std::string DiskKind() {
  const char* kind = getenv("ZQ_CONTRACT_DISK");
  return kind != nullptr ? kind : "";
}

bool MakeLink(const std::string& target, const std::string& path) {
  // A link to a folder says so when made; the target is relative to the
  // link's own folder.
  std::string folder = path.find('\\') == std::string::npos ? "" : path.substr(0, path.rfind('\\') + 1);
  DWORD attributes = GetFileAttributesW(Long(folder + target).c_str());
  DWORD flags = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                    ? SYMBOLIC_LINK_FLAG_DIRECTORY
                    : 0;
  const DWORD kUnprivileged = 0x2;  // developer mode lets any account make links
  bool made = CreateSymbolicLinkW(Long(path).c_str(), Wide(target).c_str(), flags | kUnprivileged) ||
              CreateSymbolicLinkW(Long(path).c_str(), Wide(target).c_str(), flags);
  // Wine says it made one and makes nothing: a link shows its own
  // attributes, even one that leads nowhere.
  return made && GetFileAttributesW(Long(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeFifo(const std::string&) { return false; }

bool MakeReadOnly(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Long(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         SetFileAttributesW(Long(path).c_str(), (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_READONLY);
}

// A folder's listing can be denied only through its security descriptor,
// which Wine does not enforce: never done here.
bool DenyListing(const std::string&) { return false; }

void AllowListing(const std::string&) {}

bool WritesAnything() { return false; }

// A console control event goes to every process on the console, the test
// runner's too: never sent from here.
bool Interrupt() { return false; }

}  // namespace contract
