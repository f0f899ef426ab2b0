// The Windows host's file changes, through the real Win32 calls (under
// Wine in the test script): paths longer than MAX_PATH, accented names,
// read-only files and backups, files that another handle holds for a moment
// or for good, and the in-place update's outcomes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

using namespace zq::host;

std::wstring Wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// The long form of a path relative to the working directory.
std::wstring Long(const std::string& relative) {
  wchar_t full[32768];
  GetFullPathNameW(Wide(relative).c_str(), 32768, full, nullptr);
  return L"\\\\?\\" + std::wstring(full);
}

std::string Read(const std::string& path) {
  HANDLE h = CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<none>";
  std::string out;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) out.append(chunk, got);
  CloseHandle(h);
  return out;
}

void Write(const std::string& path, const std::string& content) {
  HANDLE h = CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(h);
}

DWORD Attributes(const std::string& path) { return GetFileAttributesW(Long(path).c_str()); }

void SetReadOnly(const std::string& path, bool read_only) {
  SetFileAttributesW(Long(path).c_str(), read_only ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring child = path + L"\\" + name;
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(child);
      else
        DeleteFileW(child.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

// Every name below the working directory that ends in the part suffix.
std::vector<std::wstring> Parts(const std::wstring& dir) {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return out;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      for (const std::wstring& p : Parts(dir + L"\\" + name)) out.push_back(p);
    } else if (name.size() > 8 && name.compare(name.size() - 8, 8, L".zq-part") == 0) {
      out.push_back(dir + L"\\" + name);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return out;
}

class WindowsHost : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    GetCurrentDirectoryW(32768, before_);
    dir_ = std::wstring(L"\\\\?\\") + temp + L"zq-host-" + std::to_wstring(GetCurrentProcessId());
    RemoveTree(dir_);
    ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryW((std::wstring(temp) + L"zq-host-" + std::to_wstring(GetCurrentProcessId())).c_str()));
  }
  void TearDown() override {
    EXPECT_TRUE(Parts(dir_).empty()) << "a part was left behind";
    SetCurrentDirectoryW(before_);
    RemoveTree(dir_);
  }

  Change Replace(const std::string& path, const std::string& content) {
    std::string backup = path + ".bak";
    Replacement r = {path.c_str(), backup.c_str(), reinterpret_cast<const unsigned char*>(content.data()),
                     static_cast<int>(content.size()), kUnchanged};
    ReplaceFiles(&r, 1);
    return r.outcome;
  }

  std::wstring dir_;
  wchar_t before_[32768];
};

TEST_F(WindowsHost, PathsLongerThanMaxPathAndAccentedNames) {
  // 6 folders of 60 letters: the file's full path is over 400 characters.
  std::string path;
  for (int i = 0; i < 6; ++i) {
    path += std::string(60, static_cast<char>('a' + i));
    ASSERT_TRUE(MakeDirectory(path.c_str())) << path.size();
    path += "\\";
  }
  path += "d\xc3\xa9j\xc3\xa0 vu.txt";  // "déjà vu.txt"
  EXPECT_EQ(Replace(path, "first"), kChangedNoBackup);
  EXPECT_EQ(Replace(path, "second"), kChangedWithBackup);
  EXPECT_EQ(Read(path), "second");
  EXPECT_EQ(Read(path + ".bak"), "first");
  // The name on disk is the accented one, not its bytes taken as another code page.
  EXPECT_NE(GetFileAttributesW((Long(path.substr(0, path.rfind('\\'))) + L"\\d\u00e9j\u00e0 vu.txt").c_str()),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(MakeDirectory(path.substr(0, path.rfind('\\')).c_str()));  // already there
}

// The backup is the program's own file: an older one is replaced whatever
// its attributes, and a new one is never read-only.
TEST_F(WindowsHost, AReadOnlyOlderBackupIsReplaced) {
  Write("game.dat", "installed");
  Write("game.dat.bak", "older backup");
  SetReadOnly("game.dat.bak", true);
  EXPECT_EQ(Replace("game.dat", "new"), kChangedWithBackup);
  EXPECT_EQ(Read("game.dat"), "new");
  EXPECT_EQ(Read("game.dat.bak"), "installed");
  EXPECT_EQ(Attributes("game.dat.bak") & FILE_ATTRIBUTE_READONLY, 0u);
}

// What cannot be written fails at once, the file and its older backup as
// they were: no waiting on a read-only file or a folder.
TEST_F(WindowsHost, ReadOnlyFilesAndFoldersAreRefusedAtOnce) {
  Write("locked.dat", "installed");
  Write("locked.dat.bak", "older backup");
  SetReadOnly("locked.dat", true);
  ASSERT_TRUE(MakeDirectory("folder.dat"));
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(Replace("locked.dat", "new"), kUnchanged);
  EXPECT_EQ(Replace("folder.dat", "new"), kUnchanged);
  EXPECT_LT(GetTickCount64() - start, 1000u);
  EXPECT_EQ(Read("locked.dat"), "installed");
  EXPECT_EQ(Read("locked.dat.bak"), "older backup");
  EXPECT_EQ(Attributes("folder.dat") & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  SetReadOnly("locked.dat", false);
}

struct Holder {
  HANDLE file;
  DWORD milliseconds;
};

DWORD WINAPI CloseLater(void* argument) {
  Holder* holder = static_cast<Holder*>(argument);
  Sleep(holder->milliseconds);
  CloseHandle(holder->file);
  return 0;
}

// Another handle holds the file without sharing it: for a moment, the change
// waits and succeeds; for longer than about two seconds, it gives up and
// leaves the file and its older backup as they were.
TEST_F(WindowsHost, AFileHeldByAnotherHandle) {
  struct Case {
    DWORD hold_ms;
    Change outcome;
    ULONGLONG at_least_ms, at_most_ms;
  } cases[] = {
      {400, kChangedWithBackup, 300, 1900},
      {5000, kUnchanged, 1500, 3500},
  };
  for (const Case& c : cases) {
    Write("held.dat", "installed");
    Write("held.dat.bak", "older backup");
    Holder holder = {CreateFileW(Long("held.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                     c.hold_ms};
    ASSERT_NE(holder.file, INVALID_HANDLE_VALUE);
    HANDLE thread = CreateThread(nullptr, 0, CloseLater, &holder, 0, nullptr);
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(Replace("held.dat", "new"), c.outcome) << c.hold_ms;
    ULONGLONG spent = GetTickCount64() - start;
    EXPECT_GE(spent, c.at_least_ms) << c.hold_ms;
    EXPECT_LE(spent, c.at_most_ms) << c.hold_ms;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    bool changed = c.outcome == kChangedWithBackup;
    EXPECT_EQ(Read("held.dat"), changed ? "new" : "installed") << c.hold_ms;
    EXPECT_EQ(Read("held.dat.bak"), changed ? "installed" : "older backup") << c.hold_ms;
  }
}

TEST_F(WindowsHost, UpdateInPlaceOutcomes) {
  const unsigned char block[] = {'X', 'Y', 'Z'};
  Write("short.bsp", "0123");
  Write("map.bsp", "0123456789");
  Write("map.bsp.bak", "older backup");
  SetReadOnly("map.bsp.bak", true);
  Write("readonly.bsp", "0123456789");
  SetReadOnly("readonly.bsp", true);
  struct Case {
    const char* path;
    Update outcome;
    const char* content;  // afterwards
    const char* backup;   // afterwards, "<none>" when there is none
  } cases[] = {
      {"missing.bsp", kUpdateNoFile, "<none>", "<none>"},
      {"short.bsp", kUpdateTooShort, "0123", "<none>"},
      {"map.bsp", kUpdated, "01234XYZ89", "0123456789"},
      // Not open to writing: refused before anything is saved.
      {"readonly.bsp", kUpdateReadOnly, "0123456789", "<none>"},
  };
  for (const Case& c : cases) {
    std::string backup = std::string(c.path) + ".bak";
    EXPECT_EQ(UpdateInPlace(c.path, backup.c_str(), 5, block, 3, nullptr), c.outcome) << c.path;
    EXPECT_EQ(Read(c.path), c.content) << c.path;
    EXPECT_EQ(Read(backup), c.backup) << c.path;
    if (Attributes(backup) != INVALID_FILE_ATTRIBUTES) {
      EXPECT_EQ(Attributes(backup) & FILE_ATTRIBUTE_READONLY, 0u) << c.path;
    }
  }
  SetReadOnly("readonly.bsp", false);
  EXPECT_TRUE(Flush());
}

}  // namespace
