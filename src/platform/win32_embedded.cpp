// The embedded data on Windows: the executable's own resources, the string
// table holding the catalogue and "CUSTOM" resources the payloads.
#include <windows.h>

#include "platform/platform.h"

namespace zq {
namespace host {

const unsigned char* FindPayload(int number, int* size) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(number), L"CUSTOM");
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(self, found);
  if (loaded == nullptr) return nullptr;
  *size = static_cast<int>(SizeofResource(self, found));
  return static_cast<const unsigned char*>(LockResource(loaded));
}

const unsigned short* RawText(int number, int* length) {
  static_assert(sizeof(wchar_t) == sizeof(unsigned short), "Windows' wide characters are UTF-16 units");
  *length = 0;
  if (number < 0 || number > 0xFFFF) return nullptr;
  // With no buffer, LoadStringW points at the text in the resource itself.
  const wchar_t* text = nullptr;
  int units = LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(number), reinterpret_cast<LPWSTR>(&text), 0);
  if (units <= 0 || text == nullptr) return nullptr;
  *length = units;
  return reinterpret_cast<const unsigned short*>(text);
}

// The system pages the image in and out of memory itself.
void ReleasePayload(const unsigned char*, int) {}

bool ImageWhole() {
  // The image's headers say where each section's bytes lie in the file; a
  // copy cut short holds fewer.
  static wchar_t path[32768];
  const unsigned char* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  DWORD length = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
  WIN32_FILE_ATTRIBUTE_DATA file;
  if (base == nullptr || length == 0 || length >= sizeof path / sizeof path[0] ||
      !GetFileAttributesExW(path, GetFileExInfoStandard, &file))
    return true;  // nothing to compare with
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  unsigned long long image_end = nt->OptionalHeader.SizeOfHeaders;
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
    unsigned long long end = static_cast<unsigned long long>(section[i].PointerToRawData) + section[i].SizeOfRawData;
    if (section[i].SizeOfRawData != 0 && end > image_end) image_end = end;
  }
  unsigned long long size = static_cast<unsigned long long>(file.nFileSizeHigh) << 32 | file.nFileSizeLow;
  return size >= image_end;
}

}  // namespace host
}  // namespace zq
