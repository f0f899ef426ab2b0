// What the Windows program carries: the catalogue in its string table, the
// payloads as "CUSTOM" resources, and the version record, all read through
// the Win32 calls the program uses.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "archive.h"
#include "messages.h"
#include "resources.h"

namespace {

// A UTF-8 text as LoadStringA delivers it: in the ANSI code page.
std::string InAnsiCodePage(const std::string& utf8) {
  int wide_length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::vector<wchar_t> wide(static_cast<size_t>(wide_length));
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), wide_length);
  int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
  std::vector<char> narrow(static_cast<size_t>(length));
  WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, narrow.data(), length, nullptr, nullptr);
  return narrow.data();
}

TEST(WindowsResources, EveryCatalogueTextReadsAsWritten) {
  for (int n = 1; n <= 18; ++n)
    EXPECT_EQ(std::string(zq::ReadString(n)), InAnsiCodePage(zq_e2e::kMessage[n])) << n;
  EXPECT_EQ(std::string(zq::ReadString(2)).find("remplac\xe9s"), 13u);  // é in code page 1252
  for (int n : {0, 19}) EXPECT_STREQ(zq::ReadString(n), "") << n;
}

TEST(WindowsResources, PayloadsAreFoundByNumber) {
  int size = -1;
  ASSERT_NE(zq::OpenResource(100, size), nullptr);
  EXPECT_EQ(size, 129);
  const unsigned char* archive = zq::OpenResource(101, size);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(size, 1696000);
  EXPECT_EQ(zq::ReadEntryCount(archive, size), 34);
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

}  // namespace
