// What the Windows program carries: the catalogue in its string table (read
// as UTF-8), the payloads as "CUSTOM" resources, and the version record, all
// read through the Win32 calls the program uses, every resource in French.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "archive.h"
#include "file_set.h"
#include "frames.h"
#include "catalogue.h"
#include "platform/platform.h"
#include "messages.h"
#include "resources.h"

namespace {

TEST(WindowsResources, EveryCatalogueTextReadsAsWritten) {
  for (int n = 1; n <= 18; ++n) EXPECT_STREQ(zq::ReadString(n), zq_e2e::kMessage[n]) << n;
  EXPECT_EQ(std::string(zq::ReadString(2)).find("remplac\xc3\xa9s"), 13u);  // é in UTF-8
  for (int n : {0, 99, -1, 70000}) EXPECT_STREQ(zq::ReadString(n), "") << n;
}

// A text that does not fit is cut between two characters, never inside one.
TEST(WindowsResources, ATextCutShortKeepsWholeCharacters) {
  // Message 2: "Les fichiers remplacés vont être ...": 'é' is bytes 20 and 21.
  struct Case {
    int out_size;
    const char* expected;
  } cases[] = {
      {1, ""}, {21, "Les fichiers remplac"}, {22, "Les fichiers remplac"},
      {23, "Les fichiers remplac\xc3\xa9"}, {24, "Les fichiers remplac\xc3\xa9s"},
  };
  for (const Case& c : cases) {
    char out[64];
    memset(out, 'x', sizeof out);
    int n = zq::LoadText(2, out, c.out_size);
    EXPECT_STREQ(out, c.expected) << c.out_size;
    EXPECT_EQ(n, static_cast<int>(strlen(c.expected))) << c.out_size;
  }
  EXPECT_EQ(zq::LoadText(2, nullptr, 0), 0);
}

TEST(WindowsResources, PayloadsAreFoundByNumber) {
  int size = -1;
  ASSERT_NE(zq::OpenResource(100, size), nullptr);
  EXPECT_EQ(size, 129);
  // The shipped set's 34 files, compressed as every build carries them.
  const unsigned char* archive = zq::OpenResource(101, size);
  ASSERT_NE(archive, nullptr);
  zq::FileSet set;
  ASSERT_EQ(zq::OpenFileSet(archive, size, &set), zq::kSetReadable);
  EXPECT_TRUE(set.packed);
  EXPECT_EQ(zq::CheckFrames(set), zq::kSetReadable);
  EXPECT_EQ(set.count, 34);
  size = -1;
  EXPECT_EQ(zq::OpenResource(102, size), nullptr);
  EXPECT_EQ(size, -1);
}

std::string WindowsPath(std::string path) {
  // Under Wine the build's paths are Unix paths: drive Z: is the root.
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

TEST(WindowsResources, TheProgramCarriesItsVersionRecord) {
  std::string program = WindowsPath(ZQ_PROGRAM);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(program.c_str(), &ignored);
  ASSERT_GT(size, 0u) << program;
  std::vector<char> record(size);
  ASSERT_TRUE(GetFileVersionInfoA(program.c_str(), 0, size, record.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  ASSERT_TRUE(VerQueryValueA(record.data(), "\\", reinterpret_cast<void**>(&fixed), &fixed_size));
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(2, 1));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(141, 1));
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(2, 1));
  EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(141, 1));

  const std::pair<const char*, std::string> texts[] = {
      {"FileVersion", "1.2"},      {"ProductName", "zelQuorlamPatch"},
      {"CompanyName", ZQ_COMPANY_NAME}, {"FileDescription", ""},
      {"InternalName", ""},        {"LegalCopyright", ""},
      {"OriginalFilename", ""},    {"ProductVersion", ""},
  };
  for (const auto& t : texts) {
    char* value = nullptr;
    UINT length = 0;
    std::string key = std::string("\\StringFileInfo\\040c04b0\\") + t.first;
    bool found = VerQueryValueA(record.data(), key.c_str(), reinterpret_cast<void**>(&value), &length);
    EXPECT_EQ(found && length > 0 ? std::string(value) : std::string(), t.second) << t.first;
  }
}

// Every resource has the language the version record declares: French
// (France), and that one only.
TEST(WindowsResources, EveryResourceIsFrench) {
  std::string path = WindowsPath(ZQ_PROGRAM);
  std::wstring program(path.begin(), path.end());
  HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  // Types by number: RT_STRING 6, RT_VERSION 16, RT_MANIFEST 24.
  struct Resource {
    const wchar_t* type;
    const wchar_t* name;
    const char* what;
  } resources[] = {
      {MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(1), "strings 0-15"},
      {MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(2), "strings 16-31"},
      {L"CUSTOM", MAKEINTRESOURCEW(100), "correction block"}, {L"CUSTOM", MAKEINTRESOURCEW(101), "archive"},
      {MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1), "version record"},
      {MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1), "manifest"},
  };
  for (const Resource& r : resources) {
    std::vector<WORD> languages;
    EnumResourceLanguagesW(
        module, r.type, r.name,
        [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR list) -> BOOL {
          reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
          return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&languages));
    EXPECT_EQ(languages, std::vector<WORD>{MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH)}) << r.what;
  }
  FreeLibrary(module);
}

}  // namespace
