// The embedded data on Windows: the executable's own resources, the string
// table holding the catalogue and "CUSTOM" resources the payloads.
#include <string.h>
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

int LoadText(int number, char* out, int out_size) {
  if (out == nullptr || out_size <= 0) return 0;
  out[0] = '\0';
  if (number < 0 || number > 0xFFFF) return 0;
  // With no buffer, LoadStringW points at the text in the resource itself.
  const wchar_t* text = nullptr;
  int length = LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(number),
                           reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return 0;
  int written = 0;
  for (int i = 0; i < length;) {
    unsigned long c = text[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < length && text[i] >= 0xDC00 && text[i] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;  // half a character
    char bytes[4];
    int n;
    if (c < 0x80) {
      bytes[0] = static_cast<char>(c);
      n = 1;
    } else if (c < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | c >> 6);
      bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
      n = 2;
    } else if (c < 0x10000) {
      bytes[0] = static_cast<char>(0xE0 | c >> 12);
      bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
      n = 3;
    } else {
      bytes[0] = static_cast<char>(0xF0 | c >> 18);
      bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
      n = 4;
    }
    if (written + n > out_size - 1) break;  // never half a character
    memcpy(out + written, bytes, static_cast<size_t>(n));
    written += n;
  }
  out[written] = '\0';
  return written;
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
