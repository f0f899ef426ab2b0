#include "archive.h"

#include <string.h>

#include "platform/platform.h"

namespace zq {

namespace {

int ReadInt32(const unsigned char* p) {
  unsigned int value = static_cast<unsigned int>(p[0]) |
                       static_cast<unsigned int>(p[1]) << 8 |
                       static_cast<unsigned int>(p[2]) << 16 |
                       static_cast<unsigned int>(p[3]) << 24;
  return static_cast<int>(value);
}

bool EndsWithIgnoringCase(const char* text, int length, const char* suffix) {
  int suffix_length = static_cast<int>(strlen(suffix));
  if (length < suffix_length) return false;
  const char* tail = text + length - suffix_length;
  for (int i = 0; i < suffix_length; ++i) {
    char a = tail[i], b = suffix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace

int ReadEntryCount(const unsigned char* archive, int length) {
  if (archive == nullptr || length < 4) return 0;
  return ReadInt32(archive);
}

bool ReadEntry(const unsigned char* archive, int length, int* cursor,
               Entry* entry) {
  int start = *cursor;
  if (archive == nullptr || start < 0 || start >= length) return false;
  const unsigned char* name = archive + start;
  const void* end = memchr(name, 0, static_cast<size_t>(length - start));
  if (end == nullptr) return false;
  int name_length = static_cast<int>(static_cast<const unsigned char*>(end) - name);
  // Bytes still after the terminator; the size field needs four of them.
  int after = length - start - name_length - 1;
  if (after < 4) return false;
  int stored_size = ReadInt32(name + name_length + 1);
  int size = stored_size > 0 ? stored_size : 0;
  if (size > after - 4) return false;

  int kept = name_length < 2047 ? name_length : 2047;
  memcpy(entry->name, name, static_cast<size_t>(kept));
  entry->name[kept] = '\0';
  entry->name_length = name_length;
  entry->data = name + name_length + 1 + 4;
  entry->size = size;
  *cursor = start + name_length + 1 + 4 + size;
  return true;
}

bool IsSafeName(const char* name, int name_length) {
  if (name_length <= 0 || name_length > kLongestEntryName) return false;
  if (name[0] == '\\') return false;
  int component_start = 0;
  for (int i = 0; i <= name_length; ++i) {
    char c = i < name_length ? name[i] : '\\';
    if (c == '/' || c == ':') return false;
    if (c != '\\') continue;
    if (i - component_start == 2 && name[component_start] == '.' &&
        name[component_start + 1] == '.')
      return false;
    component_start = i + 1;
  }
  return !EndsWithIgnoringCase(name, name_length, host::kPartSuffix);
}

}  // namespace zq
