// The Windows host's file changes, through the real Win32 calls (under
// Wine in the test script): paths longer than MAX_PATH, accented names,
// read-only files and backups, files that another handle holds for a moment
// or for good, the in-place update's outcomes, and the take-back's looks,
// moves and removals beside links (Unix ones under Wine, which shows them as
// the files they lead to).
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "digest.h"
#include "file_change.h"
#include "map_update.h"
#include "platform/platform.h"

namespace {

using namespace zq::disk;
using zq::host::ConsoleBegin;
using zq::host::ConsoleEnd;
using zq::Change;
using zq::kAlreadyNew;
using zq::kChangedNoBackup;
using zq::kChangedWithBackup;
using zq::kInterrupted;
using zq::kUnchanged;
using zq::Replacement;
using zq::ReplaceFiles;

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
  // Laid behind the program's back: what its cache of names knew is gone.
  zq::disk::BeginRun();
}

DWORD Attributes(const std::string& path) { return GetFileAttributesW(Long(path).c_str()); }

void SetReadOnly(const std::string& path, bool read_only) {
  SetFileAttributesW(Long(path).c_str(), read_only ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
  zq::disk::BeginRun();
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
      // A link to a folder goes alone, never what it leads to.
      const DWORD link_to_folder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
      if ((found.dwFileAttributes & link_to_folder) == link_to_folder)
        RemoveDirectoryW(child.c_str());
      else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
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
    const DWORD link_to_folder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if ((found.dwFileAttributes & link_to_folder) == FILE_ATTRIBUTE_DIRECTORY) {
      for (const std::wstring& p : Parts(dir + L"\\" + name)) out.push_back(p);
    } else if (name.size() > 8 && name.compare(name.size() - 8, 8, L".zq-part") == 0) {
      out.push_back(dir + L"\\" + name);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return out;
}

// The folders of test processes that ended without their TearDown (those
// that end as interrupted do), under `temp`.
void RemoveStaleFolders(const std::wstring& temp) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((temp + L"zq-host-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    DWORD pid = wcstoul(found.cFileName + 8, nullptr, 10);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process != nullptr)
      CloseHandle(process);
    else
      RemoveTree(temp + found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The Unix name of a path, under Wine; "" elsewhere.
std::string UnixName(const std::string& path) {
  typedef char*(CDECL * UnixNameOf)(const wchar_t*);
  static UnixNameOf unix_name_of = reinterpret_cast<UnixNameOf>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_name_of == nullptr) return "";
  wchar_t full[32768];
  GetFullPathNameW(Wide(path).c_str(), 32768, full, nullptr);
  char* name = unix_name_of(full);
  if (name == nullptr) return "";
  std::string out = name;
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

// Whether a name is listed in its folder, whatever it leads to.
bool Listed(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

// Runs a Unix program, which Wine starts as a process of its own and gives
// no handle to wait on: waits instead, for at most ten seconds, until the
// name `path` (a Windows path) is `listed` or not; true when it came to that.
bool RunUnix(const std::vector<std::string>& words, const std::wstring& path, bool listed) {
  std::string line;
  for (const std::string& w : words) line += (line.empty() ? "" : " ") + ("\"" + w + "\"");
  std::wstring command = Wide(line);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  for (int i = 0; i < 1000 && Listed(path) != listed; ++i) Sleep(10);
  zq::disk::BeginRun();
  return Listed(path) == listed;
}

// What a name holds beside a game folder: a file of another program's,
// that a link in the game folder leads to.
const char kTheirs[] = "outside\\theirs.dat";
const std::string kTheirContent = "theirs: 0123456789";

// Writes a file as Write does, for a condition.
bool WriteOk(const std::string& path, const std::string& content) {
  Write(path, content);
  return Read(path) == content;
}

class WindowsHost : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    RemoveStaleFolders(std::wstring(L"\\\\?\\") + temp);
    GetCurrentDirectoryW(32768, before_);
    dir_ = std::wstring(L"\\\\?\\") + temp + L"zq-host-" + std::to_wstring(GetCurrentProcessId());
    RemoveTree(dir_);
    ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
    zq::disk::BeginRun();
    ASSERT_TRUE(SetCurrentDirectoryW((std::wstring(temp) + L"zq-host-" + std::to_wstring(GetCurrentProcessId())).c_str()));
  }
  void TearDown() override {
    EXPECT_TRUE(Parts(dir_).empty()) << "a part was left behind";
    SetCurrentDirectoryW(before_);
    // Unix links go as themselves: Wine would remove what they lead to, and
    // does not list those that lead nowhere.
    if (!unix_dir_.empty()) {
      EXPECT_TRUE(RunUnix({"/bin/rm", "-rf", unix_dir_}, dir_, false));
    }
    RemoveTree(dir_);
  }

  // `with_backup` false: the file was already changed by this run.
  Change Replace(const std::string& path, const std::string& content, bool with_backup = true) {
    std::string backup = path + ".bak";
    Replacement r = {path.c_str(), with_backup ? backup.c_str() : nullptr, nullptr,
                     reinterpret_cast<const unsigned char*>(content.data()), static_cast<int>(content.size()),
                     kUnchanged, false, false, {}, kWhyNone, nullptr, nullptr};
    ReplaceFiles(&r, 1);
    return r.outcome;
  }

  // Makes `link` a symbolic link to `target` (both relative to the working
  // directory): a Unix one under Wine, which shows it as the file it leads
  // to, else a Windows one.
  bool MakeLink(const std::string& target, const std::string& link, bool folder = false) {
    std::string unix_target = UnixName(target), unix_link = UnixName(link);
    if (!unix_target.empty() && !unix_link.empty()) {
      if (unix_dir_.empty()) unix_dir_ = UnixName(".");
      return RunUnix({"/bin/ln", "-s", unix_target, unix_link}, Long(link), true);
    }
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    wchar_t full[32768];
    GetFullPathNameW(Wide(target).c_str(), 32768, full, nullptr);
    return CreateSymbolicLinkW(Long(link).c_str(), full, flags) != 0;
  }

  // The game folder "game" with a link "game\link.dat" to a file outside
  // it, and "linked", a link to the game folder; false when no links can be
  // made here.
  bool LayGame() {
    return CreateDirectoryW(Long("game").c_str(), nullptr) && CreateDirectoryW(Long("outside").c_str(), nullptr) &&
           WriteOk(kTheirs, kTheirContent) && MakeLink(kTheirs, "game\\link.dat") && MakeLink("game", "linked", true);
  }

  std::wstring dir_;
  wchar_t before_[32768];
  std::string unix_dir_;  // the test's folder, once it holds Unix links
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

// Another program's handle on a file, as the game or a scanner takes it:
// opened with `share` once `ready` holds (at once without it), kept for
// `ms` milliseconds, then closed.
class Holder {
 public:
  Holder(const std::string& path, DWORD share, DWORD ms, std::function<bool()> ready = nullptr)
      : path_(Long(path)), share_(share), ms_(ms), ready_(ready) {
    if (!ready_) Take();
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  ~Holder() {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  bool held() const { return held_; }

 private:
  void Take() {
    // Tried until it opens: the patcher may hold the file itself a moment.
    for (int i = 0; i < 5000 && !held_; ++i) {
      file_ = CreateFileW(path_.c_str(), GENERIC_READ, share_, nullptr, OPEN_EXISTING, 0, nullptr);
      held_ = file_ != INVALID_HANDLE_VALUE;
      if (!held_) Sleep(1);
    }
  }
  static DWORD WINAPI Run(void* argument) {
    Holder* h = static_cast<Holder*>(argument);
    if (h->ready_) {
      for (int i = 0; i < 10000 && !h->ready_(); ++i) Sleep(1);
      h->Take();
    }
    if (!h->held_) return 1;
    Sleep(h->ms_);
    CloseHandle(h->file_);
    return 0;
  }

  std::wstring path_;
  DWORD share_, ms_;
  std::function<bool()> ready_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE thread_ = nullptr;
  volatile bool held_ = false;
};

bool Exists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

// What a case puts at a name: "<none>" for nothing, "<folder>" for a folder,
// else a file of that content; and what is there afterwards, the same way.
void Make(const std::string& path, const std::string& content) {
  if (content == "<folder>") {
    ASSERT_TRUE(CreateDirectoryW(Long(path).c_str(), nullptr)) << path;
    zq::disk::BeginRun();
  } else if (content != "<none>") {
    Write(path, content);
  }
}

std::string Shown(const std::string& path) {
  DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? std::string("<folder>") : Read(path);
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
    {
      Holder holder("held.dat", 0, c.hold_ms);
      ASSERT_TRUE(holder.held());
      ULONGLONG start = GetTickCount64();
      EXPECT_EQ(Replace("held.dat", "new"), c.outcome) << c.hold_ms;
      ULONGLONG spent = GetTickCount64() - start;
      EXPECT_GE(spent, c.at_least_ms) << c.hold_ms;
      EXPECT_LE(spent, c.at_most_ms) << c.hold_ms;
    }
    bool changed = c.outcome == kChangedWithBackup;
    EXPECT_EQ(Read("held.dat"), changed ? "new" : "installed") << c.hold_ms;
    EXPECT_EQ(Read("held.dat.bak"), changed ? "installed" : "older backup") << c.hold_ms;
  }
}

void DigestOf(const std::string& content, unsigned char out[zq::kDigestSize]) {
  zq::DigestBegin();
  zq::DigestAdd(content.data(), content.size());
  zq::DigestEnd(out);
}

// What a look finds at a name, and of a file its size, the window's bytes
// (zeros past the end) and the digest of the rest; a name another program
// holds without sharing its reading cannot be told.
TEST_F(WindowsHost, LookAtOutcomes) {
  if (!LayGame()) GTEST_SKIP() << "no symbolic links here";
  Write("game\\plain.dat", "0123456789");
  ASSERT_TRUE(CreateDirectoryW(Long("game\\folder").c_str(), nullptr));
  zq::disk::BeginRun();
  const DWORD kFree = ~0u;
  struct Case {
    const char* path;
    long long offset;
    int window_size;
    DWORD held_sharing;  // kFree: no one holds it
    Kind kind;
    Why why;
    long long size;
    std::string window;
    std::string rest;  // whose digest the look gives
  } cases[] = {
      {"game\\none.dat", 0, 0, kFree, kNothing, kWhyNone, -1, "", ""},
      {"game\\plain.dat", 0, 0, kFree, kFile, kWhyNone, 10, "", "0123456789"},
      {"game\\plain.dat", 0, 3, kFree, kFile, kWhyNone, 10, "012", "3456789"},
      {"game\\plain.dat", 4, 3, kFree, kFile, kWhyNone, 10, "456", "0123789"},
      {"game\\plain.dat", 7, 3, kFree, kFile, kWhyNone, 10, "789", "0123456"},
      {"game\\plain.dat", 8, 4, kFree, kFile, kWhyNone, 10, std::string("89\0\0", 4), "01234567"},
      {"game\\plain.dat", 20, 2, kFree, kFile, kWhyNone, 10, std::string(2, '\0'), "0123456789"},
      {"game\\folder", 0, 2, kFree, kOther, kWhyNone, -1, std::string(2, '\0'), ""},
      // A link is told, and what it shows read through it.
      {"game\\link.dat", 0, 6, kFree, kLink, kWhyNone, 18, "theirs", ": 0123456789"},
      // The game folder itself a link: what it holds is the game's.
      {"linked\\plain.dat", 1, 2, kFree, kFile, kWhyNone, 10, "12", "03456789"},
      {"game\\plain.dat", 0, 2, FILE_SHARE_READ | FILE_SHARE_WRITE, kFile, kWhyNone, 10, "01", "23456789"},
      {"game\\plain.dat", 0, 2, 0, kCannotTell, kWhyHeld, -1, std::string(2, '\0'), ""},
  };
  for (const Case& c : cases) {
    std::string what = std::string(c.path) + " @" + std::to_string(c.offset) + "+" + std::to_string(c.window_size);
    unsigned char window[8];
    memset(window, 0xEE, sizeof window);
    zq::disk::Look look;
    {
      std::unique_ptr<Holder> holder;
      if (c.held_sharing != kFree) holder = std::make_unique<Holder>(c.path, c.held_sharing, 3000);
      LookAt(c.path, c.offset, window, c.window_size, &look);
    }
    EXPECT_EQ(look.kind, c.kind) << what;
    EXPECT_EQ(look.size, c.size) << what;
    if (c.kind == kCannotTell) {
      EXPECT_EQ(look.why, c.why) << what;
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(window), static_cast<size_t>(c.window_size)), c.window) << what;
    EXPECT_EQ(window[c.window_size], 0xEE) << what << ": written past the window";
    if (c.size >= 0) {
      unsigned char digest[zq::kDigestSize];
      DigestOf(c.rest, digest);
      EXPECT_EQ(memcmp(look.digest, digest, sizeof digest), 0) << what;
    }
  }
  EXPECT_EQ(Read(kTheirs), kTheirContent);
}

// A move or a removal changes a regular file of the game folder, and never
// goes through a link: the file a link leads to stays as it was. A file
// another program holds, or the player made read-only, stays as it was too.
TEST_F(WindowsHost, MovesAndRemovalsNeverGoThroughALink) {
  if (!LayGame()) GTEST_SKIP() << "no symbolic links here";
  struct Case {
    const char* from;  // null: a removal of `path`
    const char* path;
    const char* from_content;  // as laid: "<none>", "<folder>", "<link>" (to the outside file) or a content
    const char* path_content;
    DWORD held_sharing;  // the holder's sharing of `path`, ~0u when no one holds it
    bool read_only;      // `path` is read-only
    Why why;
    const char* from_after;
    const char* path_after;
  } cases[] = {
      {nullptr, "game\\added.dat", "", "added", ~0u, false, kWhyNone, "", "<none>"},
      {nullptr, "game\\missing.dat", "", "<none>", ~0u, false, kWhyFailed, "", "<none>"},
      {nullptr, "game\\folder.dat", "", "<folder>", ~0u, false, kWhyFailed, "", "<folder>"},
      {nullptr, "game\\link.dat", "", "<link>", ~0u, false, kWhyFailed, "", "theirs: 0123456789"},
      {nullptr, "game\\held.dat", "", "held", FILE_SHARE_READ, false, kWhyHeld, "", "held"},
      {nullptr, "game\\kept.dat", "", "kept", ~0u, true, kWhyDenied, "", "kept"},
      {"game\\a.dat.bak", "game\\a.dat", "player's", "patched", ~0u, false, kWhyNone, "<none>", "player's"},
      {"game\\b.dat.bak", "game\\link.dat", "player's", "<link>", ~0u, false, kWhyFailed, "player's",
       "theirs: 0123456789"},
      {"game\\link.dat", "game\\c.dat", "<link>", "patched", ~0u, false, kWhyFailed, "theirs: 0123456789",
       "patched"},
      {"game\\d.dat.bak", "game\\d.dat", "player's", "patched", FILE_SHARE_READ, false, kWhyHeld, "player's",
       "patched"},
      {"game\\e.dat.bak", "game\\e.dat", "player's", "patched", ~0u, true, kWhyDenied, "player's", "patched"},
      {"game\\f.dat.bak", "game\\f.dat", "<none>", "patched", ~0u, false, kWhyFailed, "<none>", "patched"},
  };
  for (const Case& c : cases) {
    std::string what = std::string(c.from != nullptr ? c.from : "-") + " > " + c.path;
    if (c.from != nullptr && std::string(c.from_content) != "<link>") Make(c.from, c.from_content);
    if (std::string(c.path_content) != "<link>") Make(c.path, c.path_content);
    SetReadOnly(c.path, c.read_only);
    Why why;
    {
      std::unique_ptr<Holder> holder;
      if (c.held_sharing != ~0u) holder = std::make_unique<Holder>(c.path, c.held_sharing, 3000);
      why = c.from != nullptr ? MoveOver(c.from, c.path) : RemoveFile(c.path);
    }
    SetReadOnly(c.path, false);
    EXPECT_EQ(why, c.why) << what;
    if (c.from != nullptr) {
      EXPECT_EQ(Shown(c.from), c.from_after) << what;
    }
    EXPECT_EQ(Shown(c.path), c.path_after) << what;
    EXPECT_EQ(Read(kTheirs), kTheirContent) << what;
  }
  EXPECT_TRUE(Flush());
}

// However long its path, a link is told as one (where Wine gives no final
// path that long, by the names the system keeps for the file and its folder)
// and never removed through; a file there is told as a file.
TEST_F(WindowsHost, ALinkWithALongPathIsStillALink) {
  if (!LayGame()) GTEST_SKIP() << "no symbolic links here";
  std::string folder = "game";
  for (int i = 0; i < 5; ++i) {
    folder += "\\" + std::string(60, static_cast<char>('a' + i));
    ASSERT_TRUE(MakeDirectory(folder.c_str())) << folder;
  }
  std::string link = folder + "\\" + std::string(200, 'l') + ".dat";
  std::string file = folder + "\\" + std::string(200, 'f') + ".dat";
  ASSERT_TRUE(MakeLink(kTheirs, link));
  Make(file, "mine");
  Look look;
  LookAt(link.c_str(), 0, nullptr, 0, &look);
  EXPECT_EQ(look.kind, kLink);
  EXPECT_NE(RemoveFile(link.c_str()), kWhyNone);
  EXPECT_EQ(Read(kTheirs), kTheirContent);
  LookAt(file.c_str(), 0, nullptr, 0, &look);
  EXPECT_EQ(look.kind, kFile);
  EXPECT_EQ(look.size, 4);
}

// A file of the patch's own is made, written at an offset and cut right
// after, and read back whole; a link or a folder at its name is refused,
// and what a link leads to is neither written nor made.
TEST_F(WindowsHost, DurableWritesAndWholeReads) {
  if (!LayGame()) GTEST_SKIP() << "no symbolic links here";
  // A link to a file that then goes: a link that leads nowhere.
  Write("outside\\nowhere.dat", "");
  ASSERT_TRUE(MakeLink("outside\\nowhere.dat", "game\\dangling.dat"));
  ASSERT_TRUE(DeleteFileW(Long("outside\\nowhere.dat").c_str()));
  zq::disk::BeginRun();
  ASSERT_TRUE(CreateDirectoryW(Long("game\\folder.zq").c_str(), nullptr));
  zq::disk::BeginRun();
  struct Case {
    const char* path;
    const char* before;  // "<none>", or a content; links and the folder are laid above
    long long offset;
    std::string data;
    Why why;
    Kind kind;  // what ReadWhole then finds
    std::string after;
  } cases[] = {
      {"game\\new.zq", "<none>", 0, "record", kWhyNone, kFile, "record"},
      {"game\\old.zq", "0123456789", 3, "XY", kWhyNone, kFile, "012XY"},
      {"game\\short.zq", "01", 4, "XY", kWhyNone, kFile, std::string("01\0\0XY", 6)},
      {"game\\link.dat", "<link>", 0, "record", kWhyFailed, kLink, ""},
      // Wine does not show a link that leads nowhere: nothing is found there.
      {"game\\dangling.dat", "<link>", 0, "record", kWhyFailed, kLink, ""},
      {"game\\folder.zq", "<folder>", 0, "record", kWhyFailed, kOther, ""},
  };
  for (const Case& c : cases) {
    if (std::string(c.before) != "<link>" && std::string(c.before) != "<folder>") Make(c.path, c.before);
    EXPECT_EQ(WriteDurably(c.path, c.offset, reinterpret_cast<const unsigned char*>(c.data.data()),
                           static_cast<int>(c.data.size())),
              c.why)
        << c.path;
    unsigned char out[32];
    zq::disk::Look look;
    long long got = ReadWhole(c.path, out, sizeof out, &look);
    bool unseen = c.kind == kLink && !unix_dir_.empty() && std::string(c.path) == "game\\dangling.dat";
    EXPECT_EQ(look.kind, unseen ? kNothing : c.kind) << c.path;
    if (c.kind == kFile) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(got < 0 ? 0 : got)), c.after) << c.path;
      // Longer than what it is read into: told, not cut.
      EXPECT_EQ(ReadWhole(c.path, out, static_cast<long long>(c.after.size()) - 1, &look), -1) << c.path;
      EXPECT_EQ(look.kind, kFile) << c.path;
    } else {
      EXPECT_EQ(got, -1) << c.path;
    }
  }
  EXPECT_EQ(Read(kTheirs), kTheirContent);
  EXPECT_FALSE(Exists("outside\\nowhere.dat"));
}

// A name in the working directory told by how it begins and ends, letter
// case ignored.
TEST_F(WindowsHost, NamesToldByTheirEnds) {
  Write("Zel.Record.TMP", "");
  ASSERT_TRUE(CreateDirectoryW(Long("sub").c_str(), nullptr));
  zq::disk::BeginRun();
  Write("sub\\quor.tmp", "");
  struct Case {
    const char* prefix;
    const char* suffix;
    bool like;
  } cases[] = {
      {"zel.", ".tmp", true},     {"ZEL.RECORD", ".Tmp", true}, {"", "record.tmp", true},
      {"zel.", ".bak", false},    {"quor", ".tmp", false},      {"zel.record.tmp.", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasNameLike(c.prefix, c.suffix), c.like) << c.prefix << "*" << c.suffix;
}

// How one file's change ends, from what is at its name and its backup's.
TEST_F(WindowsHost, ReplaceOutcomes) {
  struct Case {
    const char* path;
    const char* before;  // the file's content, "<none>" for no file, "<folder>" for a folder
    const char* older;   // its older backup, likewise
    bool with_backup;    // false: this run already saved it
    Change outcome;
    const char* after;
    const char* backup;  // afterwards
  } cases[] = {
      {"absent.dat", "<none>", "<none>", true, kChangedNoBackup, "new", "<none>"},
      {"plain.dat", "installed", "older backup", true, kChangedWithBackup, "new", "installed"},
      {"same size.dat", "old", "older backup", true, kChangedWithBackup, "new", "old"},
      // A second run: neither saved nor written, the backup still the original.
      {"already.dat", "new", "original", true, kAlreadyNew, "new", "original"},
      {"twice.dat", "first entry", "original", false, kChangedNoBackup, "new", "original"},
      {"folder.dat", "<folder>", "<none>", true, kUnchanged, "<folder>", "<none>"},
      {"backup folder.dat", "installed", "<folder>", true, kUnchanged, "installed", "<folder>"},
  };
  for (const Case& c : cases) {
    std::string backup = std::string(c.path) + ".bak";
    Make(c.path, c.before);
    Make(backup, c.older);
    EXPECT_EQ(Replace(c.path, "new", c.with_backup), c.outcome) << c.path;
    EXPECT_EQ(Shown(c.path), c.after) << c.path;
    EXPECT_EQ(Shown(backup), c.backup) << c.path;
  }
}

// A link at a name shows another name's content: a file to replace is
// replaced as a link, its backup a copy of what it showed, and the map is
// corrected as a copy that takes the link's place; what a link points to
// stays untouched, as on Linux.
TEST_F(WindowsHost, ALinkAtANameIsReplacedItself) {
  if (!LayGame()) GTEST_SKIP() << "no symbolic links here";
  ASSERT_TRUE(MakeLink(kTheirs, "game\\map.dat"));
  EXPECT_EQ(Replace("game\\link.dat", "new"), kChangedWithBackup);
  EXPECT_EQ(Read("game\\link.dat"), "new");
  EXPECT_EQ(Read("game\\link.dat.bak"), kTheirContent);
  Look look;
  LookAt("game\\link.dat", 0, nullptr, 0, &look);
  EXPECT_EQ(look.kind, kFile);
  const unsigned char block[] = {'X'};
  EXPECT_EQ(zq::UpdateMap("game\\map.dat", "game\\map.dat.bak", 1, block, 1, nullptr), zq::kUpdated);
  std::string corrected = kTheirContent;
  corrected[1] = 'X';
  EXPECT_EQ(Read("game\\map.dat"), corrected);
  EXPECT_EQ(Read("game\\map.dat.bak"), kTheirContent);
  EXPECT_EQ(Read(kTheirs), kTheirContent);
}

// A map reached through a link to the game folder has no other name: it is
// corrected where it lies, the folder's link followed.
TEST_F(WindowsHost, AMapInALinkedGameFolderIsCorrectedWhereItLies) {
  if (!LayGame()) GTEST_SKIP() << "no symbolic links here";
  ASSERT_TRUE(WriteOk("game\\own.bsp", "0123456789"));
  auto file_id = [&] {
    HANDLE h = CreateFileW(Long("game\\own.bsp").c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info = {};
    bool known = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return known ? (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0ull;
  };
  unsigned long long before = file_id();
  ASSERT_NE(before, 0ull);
  const unsigned char block[] = {'X', 'Y', 'Z'};
  EXPECT_EQ(zq::UpdateMap("linked\\own.bsp", "linked\\own.bsp.bak", 5, block, 3, nullptr), zq::kUpdated);
  EXPECT_EQ(Read("game\\own.bsp"), "01234XYZ89");
  EXPECT_EQ(Read("game\\own.bsp.bak"), "0123456789");
  EXPECT_EQ(file_id(), before);
}

// A map whose content has a second name is corrected as a copy that takes
// the map's name, so the other name keeps what it holds. When the copy
// cannot take the name (another program holds the content, letting it be
// read and written but not replaced), the map stays as it was, no copy is
// left, and the other name is untouched all the same.
TEST_F(WindowsHost, AMapSharingItsContentIsCorrectedUnderItsNameAlone) {
  const unsigned char block[] = {'X', 'Y', 'Z'};
  struct Case {
    const char* what;
    bool held;
    zq::Update outcome;
    const char* after;
  } cases[] = {
      {"free", false, zq::kUpdated, "01234XYZ89"},
      {"held without sharing its removal", true, zq::kUpdateFailed, "0123456789"},
  };
  for (const Case& c : cases) {
    Write("outside.bsp", "0123456789");
    ASSERT_TRUE(CreateHardLinkW(Long("map.bsp").c_str(), Long("outside.bsp").c_str(), nullptr)) << c.what;
    zq::disk::BeginRun();
    zq::Update outcome;
    if (c.held) {
      Holder holder("outside.bsp", FILE_SHARE_READ | FILE_SHARE_WRITE, 4000);
      ASSERT_TRUE(holder.held()) << c.what;
      outcome = zq::UpdateMap("map.bsp", "map.bsp.bak", 5, block, 3, nullptr);
    } else {
      outcome = zq::UpdateMap("map.bsp", "map.bsp.bak", 5, block, 3, nullptr);
    }
    EXPECT_EQ(outcome, c.outcome) << c.what;
    EXPECT_EQ(Read("map.bsp"), c.after) << c.what;
    EXPECT_EQ(Read("map.bsp.bak"), "0123456789") << c.what;
    EXPECT_EQ(Read("outside.bsp"), "0123456789") << c.what;
    EXPECT_FALSE(Exists("map.bsp.zq-part")) << c.what;
    for (const char* name : {"map.bsp", "map.bsp.bak", "outside.bsp"}) DeleteFileW(Long(name).c_str());
    zq::disk::BeginRun();
  }
}

// The game or a scanner holds the file in a way that lets it be read and
// copied but not replaced: from the start, sharing everything (the move into
// place is what fails), or from the moment the backup's copy appears, sharing
// only reading. The file stays as it was, and so does its older backup.
TEST_F(WindowsHost, AnOlderBackupStaysWhileItsFileCannotBeReplaced) {
  // Large enough that the copy takes a while, for the second holder to come.
  const std::string installed(16 << 20, 'i');
  struct Case {
    const char* holder;
    DWORD share;
    bool from_the_copy;
  } cases[] = {
      {"shares everything", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
      {"shares reading, once the backup's copy appears", FILE_SHARE_READ, true},
  };
  for (const Case& c : cases) {
    Write("game.dat", installed);
    Write("game.dat.bak", "older backup");
    Change outcome;
    {
      std::function<bool()> ready;
      if (c.from_the_copy) ready = [] { return Exists("game.dat.bak.copy.zq-part"); };
      Holder holder("game.dat", c.share, 3000, ready);
      outcome = Replace("game.dat", "new");
      EXPECT_TRUE(holder.held()) << c.holder;
    }
    EXPECT_EQ(outcome, kUnchanged) << c.holder;
    EXPECT_TRUE(Read("game.dat") == installed) << c.holder;
    EXPECT_TRUE(Read("game.dat.bak") == "older backup") << c.holder;
  }
}

// The new content is in place but its backup cannot take the older one's
// place (the older backup is held): the file goes back to what it was. When
// the file cannot go back either (it is held as soon as it is new), it stays
// new, the older backup stays as it was, and the next run puts what the file
// held in place as its backup.
TEST_F(WindowsHost, ABackupThatCannotTakeItsPlace) {
  struct Case {
    bool file_held_once_new;
    Change outcome;
    const char* after;
  } cases[] = {
      {false, kUnchanged, "installed"},
      {true, kChangedNoBackup, "new"},
  };
  for (const Case& c : cases) {
    Write("game.dat", "installed");
    Write("game.dat.bak", "older backup");
    Change outcome;
    {
      Holder backup_holder("game.dat.bak", FILE_SHARE_READ, 3000);
      std::function<bool()> is_new = [] { return Read("game.dat") == "new"; };
      // Held past both the backup's retries and those of putting it back.
      Holder file_holder("game.dat", FILE_SHARE_READ, c.file_held_once_new ? 5000 : 0,
                         c.file_held_once_new ? is_new : [] { return true; });
      outcome = Replace("game.dat", "new");
      EXPECT_TRUE(backup_holder.held() && file_holder.held());
    }
    EXPECT_EQ(outcome, c.outcome) << c.file_held_once_new;
    EXPECT_EQ(Read("game.dat"), c.after) << c.file_held_once_new;
    EXPECT_EQ(Read("game.dat.bak"), "older backup") << c.file_held_once_new;
    if (c.file_held_once_new) {
      // The next run: the file already new, its backup what it held.
      zq::disk::BeginRun();
      EXPECT_EQ(Replace("game.dat", "new"), kAlreadyNew);
      EXPECT_EQ(Read("game.dat.bak"), "installed");
    }
  }
}

// What a run stopped part-way (killed, a power cut) left beside a file tells
// the next run where it was, whichever host ran it on a disk both use. With
// the file's new content still beside it, the file was never replaced: both
// parts go and the older backup stays. With only the backup's copy, the file
// was replaced: the copy becomes its backup. The Linux host's kept copy is
// complete by its name: it becomes the backup unless the file holds the
// same (it was never replaced); its copy on its way is unfinished.
TEST_F(WindowsHost, LeftoversOfAStoppedRun) {
  struct Case {
    const char* file;  // the file as the stopped run left it
    std::vector<std::pair<std::string, std::string>> laid;  // beside "game.dat": suffix, content
    bool read_only;    // the file can no longer be replaced
    Change outcome;
    const char* after;
    const char* backup;
  } cases[] = {
      {"installed", {{".zq-part", "ne"}, {".bak.zq-part", "insta"}}, true, kUnchanged, "installed", "older backup"},
      {"installed", {{".zq-part", "new"}, {".bak.zq-part", "installed"}}, false, kChangedWithBackup, "new",
       "installed"},
      {"new", {{".bak.zq-part", "installed"}}, false, kAlreadyNew, "new", "installed"},
      {"new", {{".bak.ready.zq-part", "installed"}}, false, kAlreadyNew, "new", "installed"},
      {"new", {{".BAK.Ready.ZQ-PART", "installed"}}, false, kAlreadyNew, "new", "installed"},
      {"installed", {{".bak.ready.zq-part", "installed"}}, true, kUnchanged, "installed", "older backup"},
      {"installed", {{".zq-part", "new"}, {".bak.ready.zq-part", "installed"}}, true, kUnchanged, "installed",
       "older backup"},
      {"installed", {{".zq-part", "new"}, {".bak.copy.zq-part", "insta"}}, true, kUnchanged, "installed",
       "older backup"},
  };
  for (const Case& c : cases) {
    std::string what = c.file;
    for (const auto& [suffix, content] : c.laid) what += " " + suffix + "=" + content;
    SetReadOnly("game.dat", false);
    Write("game.dat", c.file);
    Write("game.dat.bak", "older backup");
    for (const auto& [suffix, content] : c.laid) Write("game.dat" + suffix, content);
    SetReadOnly("game.dat", c.read_only);
    EXPECT_EQ(Replace("game.dat", "new"), c.outcome) << what;
    EXPECT_EQ(Read("game.dat"), c.after) << what;
    EXPECT_EQ(Read("game.dat.bak"), c.backup) << what;
    EXPECT_TRUE(Parts(L".").empty()) << what;
  }
  SetReadOnly("game.dat", false);
}

// A link at a name of the program's own (put there by hand, or by a tool
// that copied the folder) is never removed nor moved, and what it leads to
// is never touched: its file is left as it is.
TEST_F(WindowsHost, LeftoversThatAreLinksAreLeftAlone) {
  if (!LayGame()) GTEST_SKIP() << "no symbolic links here";
  for (const char* suffix : {".zq-part", ".bak.ready.zq-part", ".bak.zq-part", ".bak.copy.zq-part"}) {
    std::string link = std::string("game\\a.dat") + suffix;
    Write("game\\a.dat", "installed");
    ASSERT_TRUE(MakeLink(kTheirs, link)) << suffix;
    EXPECT_EQ(Replace("game\\a.dat", "new"), kUnchanged) << suffix;
    EXPECT_EQ(Read("game\\a.dat"), "installed") << suffix;
    EXPECT_EQ(Read(kTheirs), kTheirContent) << suffix;
    EXPECT_EQ(Shown(link), "theirs: 0123456789") << suffix;
    // The link itself goes, as the system removes a link.
    if (UnixName(link).empty()) {
      ASSERT_TRUE(DeleteFileW(Long(link).c_str())) << suffix;
      zq::disk::BeginRun();
    } else {
      ASSERT_TRUE(RunUnix({"/bin/rm", "-f", UnixName(link)}, Long(link), false)) << suffix;
    }
  }
}

// A backup part that cannot be removed (another program holds it) while its
// file part says it is unfinished: the file part stays with it, so the next
// run still reads it as unfinished and the older backup is kept.
TEST_F(WindowsHost, AnUnfinishedBackupPartNeverOutlivesItsFilePart) {
  Write("game.dat", "installed");
  Write("game.dat.bak", "older backup");
  Write("game.dat.zq-part", "ne");
  Write("game.dat.bak.zq-part", "insta");
  {
    Holder holder("game.dat.bak.zq-part", FILE_SHARE_READ, 3000);
    EXPECT_EQ(Replace("game.dat", "new"), kUnchanged);
    EXPECT_TRUE(holder.held());
  }
  EXPECT_EQ(Read("game.dat.zq-part"), "ne");
  SetReadOnly("game.dat", true);
  EXPECT_EQ(Replace("game.dat", "new"), kUnchanged);
  SetReadOnly("game.dat", false);
  EXPECT_EQ(Read("game.dat"), "installed");
  EXPECT_EQ(Read("game.dat.bak"), "older backup");
  EXPECT_TRUE(Parts(L".").empty());
}

// A name whose backup name fits the disk's longest name (255 units) is
// replaced even where its neighbours' names, with the part suffix, would not
// fit; one whose backup name does not fit is changed only when it needs no
// backup.
TEST_F(WindowsHost, NamesAsLongAsTheDiskAllows) {
  struct Case {
    size_t length;
    bool exists;
    Change outcome;
  } cases[] = {
      {251, true, kChangedWithBackup},
      {251, false, kChangedNoBackup},
      {252, true, kUnchanged},
      {255, false, kChangedNoBackup},
  };
  for (const Case& c : cases) {
    std::string name(c.length - 4, static_cast<char>('a' + c.length % 26));
    name += c.exists ? ".dat" : ".new";
    if (c.exists) Write(name, "installed");
    EXPECT_EQ(Replace(name, "new"), c.outcome) << c.length;
    EXPECT_EQ(Read(name), c.outcome == kUnchanged ? "installed" : "new") << c.length;
    if (c.outcome == kChangedWithBackup) {
      EXPECT_EQ(Read(name + ".bak"), "installed") << c.length;
    }
  }
  std::string map(247, 'm');
  map += ".bsp";
  Write(map, "0123456789");
  const unsigned char block[] = {'X', 'Y', 'Z'};
  EXPECT_EQ(zq::UpdateMap(map.c_str(), (map + ".bak").c_str(), 5, block, 3, nullptr), zq::kUpdated);
  EXPECT_EQ(Read(map), "01234XYZ89");
  EXPECT_EQ(Read(map + ".bak"), "0123456789");
}

// Delivers Ctrl-C to this process as the system does (the control routine
// on a thread of its own) once `after` exists, `delay_ms` later.
struct Interruption {
  std::string after;
  DWORD delay_ms;
};

DWORD WINAPI Interrupt(void* argument) {
  const Interruption& when = *static_cast<const Interruption*>(argument);
  for (int i = 0; i < 20000 && !Exists(when.after); ++i) Sleep(1);
  Sleep(when.delay_ms);
  FARPROC routine = GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine");
  if (routine == nullptr) return 1;
  HANDLE thread = CreateThread(nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(routine)),
                               reinterpret_cast<void*>(static_cast<DWORD_PTR>(CTRL_C_EVENT)), 0, nullptr);
  if (thread != nullptr) CloseHandle(thread);
  return 0;
}

// Ctrl-C while a batch is placed: the file in hand ends whole, the rest are
// not attempted and untouched, and the process lives on so that the stage
// can report what changed; it ends, as interrupted, at the next host call.
TEST_F(WindowsHost, AnInterruptionStopsABatchAfterTheFileInHand) {
  const int kFiles = 40;
  const std::string content(1 << 20, 'n');
  std::vector<std::string> names, backups;
  for (int i = 0; i < kFiles; ++i) {
    names.push_back("f" + std::to_string(i) + ".dat");
    backups.push_back(names.back() + ".bak");
    Write(names.back(), "original " + std::to_string(i));
  }
  std::vector<Replacement> batch;
  for (int i = 0; i < kFiles; ++i)
    batch.push_back({names[i].c_str(), backups[i].c_str(), nullptr, reinterpret_cast<const unsigned char*>(content.data()),
                     static_cast<int>(content.size()), kUnchanged, false, false, {}, kWhyNone, nullptr, nullptr});
  ConsoleBegin();
  Interruption when = {backups[2], 0};
  HANDLE interrupter = CreateThread(nullptr, 0, Interrupt, &when, 0, nullptr);
  ReplaceFiles(batch.data(), kFiles);
  WaitForSingleObject(interrupter, INFINITE);
  CloseHandle(interrupter);
  int changed = 0, interrupted = 0;
  for (int i = 0; i < kFiles; ++i) {
    std::string original = "original " + std::to_string(i);
    if (batch[i].outcome == kChangedWithBackup) {
      ++changed;
      EXPECT_TRUE(Read(names[i]) == content) << names[i];
      EXPECT_EQ(Read(backups[i]), original) << names[i];
    } else {
      ++interrupted;
      EXPECT_EQ(batch[i].outcome, kInterrupted) << names[i];
      EXPECT_EQ(Read(names[i]), original) << names[i];
      EXPECT_FALSE(Exists(backups[i])) << names[i];
    }
  }
  EXPECT_GE(changed, 3);
  EXPECT_GE(interrupted, 1);
  // No folder is made for files that will not come.
  EXPECT_FALSE(MakeDirectory("later"));
  EXPECT_FALSE(Exists("later"));
  // The run ends at the next host call (here the flush at the stage's end).
  EXPECT_EXIT(Flush(), testing::ExitedWithCode(static_cast<int>(STATUS_CONTROL_C_EXIT)), "");
}

// Ctrl-C while the map waits for the game to let it go: no refusal to report
// (nothing changed), the run ends there and then.
TEST_F(WindowsHost, AnInterruptionWhileTheMapIsWaitedForEndsTheRun) {
  Write("map.bsp", "0123456789");
  const unsigned char block[] = {'X'};
  auto update = [&] {
    ConsoleBegin();
    Holder game("map.bsp", FILE_SHARE_READ, 3000);
    Interruption when = {"map.bsp", 300};
    HANDLE interrupter = CreateThread(nullptr, 0, Interrupt, &when, 0, nullptr);
    zq::UpdateMap("map.bsp", "map.bsp.bak", 5, block, 1, nullptr);
    WaitForSingleObject(interrupter, INFINITE);
  };
  EXPECT_EXIT(update(), testing::ExitedWithCode(static_cast<int>(STATUS_CONTROL_C_EXIT)), "");
  EXPECT_EQ(Read("map.bsp"), "0123456789");
}

// Every check of the map comes before anything is saved or written: a map
// that is refused keeps its older backup exactly as it was.
TEST_F(WindowsHost, UpdateInPlaceOutcomes) {
  const unsigned char block[] = {'X', 'Y', 'Z'};
  zq::Expected map;
  map.size = 10;
  DigestOf("0123456789", map.original);
  DigestOf("01234XYZ89", map.corrected);
  enum Hold { kFree, kHeldSharingAll, kHeldSharingReading };
  struct Case {
    const char* path;
    const char* before;  // "<none>": no file, "<folder>": a folder
    bool read_only;
    Hold hold;
    const char* older;   // its older backup: "<none>", "<folder>" or content
    const zq::Expected* expected;
    zq::Update outcome;
    const char* after;
    const char* backup;  // afterwards
  } cases[] = {
      {"missing.bsp", "<none>", false, kFree, "older", nullptr, zq::kUpdateNoFile, "<none>", "older"},
      {"folder.bsp", "<folder>", false, kFree, "older", nullptr, zq::kUpdateNoFile, "<folder>", "older"},
      {"readonly.bsp", "0123456789", true, kFree, "older", nullptr, zq::kUpdateReadOnly, "0123456789", "older"},
      {"inuse.bsp", "0123456789", false, kHeldSharingReading, "older", nullptr, zq::kUpdateInUse, "0123456789",
       "older"},
      {"short.bsp", "0123", false, kFree, "older", nullptr, zq::kUpdateTooShort, "0123", "older"},
      {"done.bsp", "01234XYZ89", false, kFree, "older", nullptr, zq::kUpdateAlreadyDone, "01234XYZ89", "older"},
      {"map.bsp", "0123456789", false, kFree, "older", nullptr, zq::kUpdated, "01234XYZ89", "0123456789"},
      // The game running, sharing everything: the map is written.
      {"running.bsp", "0123456789", false, kHeldSharingAll, "<none>", nullptr, zq::kUpdated, "01234XYZ89",
       "0123456789"},
      {"nobackup.bsp", "0123456789", false, kFree, "<folder>", nullptr, zq::kUpdateNoBackup, "0123456789",
       "<folder>"},
      // With the map's record: that map, that map corrected, another one.
      {"known.bsp", "0123456789", false, kFree, "older", &map, zq::kUpdated, "01234XYZ89", "0123456789"},
      {"corrected.bsp", "01234XYZ89", false, kFree, "original", &map, zq::kUpdateAlreadyDone, "01234XYZ89",
       "original"},
      {"other.bsp", "abcdefghij", false, kFree, "older", &map, zq::kUpdateOtherVersion, "abcdefghij", "older"},
      {"longer.bsp", "0123456789!", false, kFree, "older", &map, zq::kUpdateOtherVersion, "0123456789!", "older"},
  };
  for (const Case& c : cases) {
    std::string backup = std::string(c.path) + ".bak";
    Make(c.path, c.before);
    Make(backup, c.older);
    // An older backup is read-only: it gives way to a new one all the same,
    // and stays exactly as it was otherwise.
    bool older_file = std::string(c.older) != "<none>" && std::string(c.older) != "<folder>";
    if (older_file) SetReadOnly(backup, true);
    SetReadOnly(c.path, c.read_only);
    zq::Update outcome;
    if (c.hold == kFree) {
      outcome = zq::UpdateMap(c.path, backup.c_str(), 5, block, 3, c.expected);
    } else {
      DWORD share = c.hold == kHeldSharingAll ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                                              : FILE_SHARE_READ;
      Holder holder(c.path, share, 2500);
      ASSERT_TRUE(holder.held()) << c.path;
      outcome = zq::UpdateMap(c.path, backup.c_str(), 5, block, 3, c.expected);
    }
    EXPECT_EQ(outcome, c.outcome) << c.path;
    SetReadOnly(c.path, false);
    EXPECT_EQ(Shown(c.path), c.after) << c.path;
    EXPECT_EQ(Shown(backup), c.backup) << c.path;
    if (c.outcome == zq::kUpdated) {
      EXPECT_EQ(Attributes(backup) & FILE_ATTRIBUTE_READONLY, 0u) << c.path;
    } else if (older_file) {
      EXPECT_NE(Attributes(backup) & FILE_ATTRIBUTE_READONLY, 0u) << c.path;
    }
  }
  EXPECT_TRUE(Flush());
}

}  // namespace
