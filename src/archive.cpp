#include "archive.h"

#include <string.h>

#include "leftovers.h"
#include "names.h"

namespace zq {

namespace {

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

// Whether the `length` bytes at `text` spell `word` (upper case) in any case.
bool SameIgnoringCase(const char* text, int length, const char* word) {
  if (length != static_cast<int>(strlen(word))) return false;
  for (int i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != word[i]) return false;
  }
  return true;
}

// Whether Windows opens a device for a component: it looks at what comes
// before the first '.', less trailing spaces, so "nul", "Nul.txt" and
// "com1 .dat" all name one. The superscript digits (Windows-1252 bytes 0xB9,
// 0xB2, 0xB3) count as digits for COM and LPT ports.
bool IsDeviceName(const char* component, int length) {
  int base = 0;
  while (base < length && component[base] != '.') ++base;
  while (base > 0 && component[base - 1] == ' ') --base;
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* device : kDevices)
    if (SameIgnoringCase(component, base, device)) return true;
  if (base != 4) return false;
  if (!SameIgnoringCase(component, 3, "COM") && !SameIgnoringCase(component, 3, "LPT")) return false;
  unsigned char digit = static_cast<unsigned char>(component[3]);
  return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

// Judges one component of a name, between two '\\' (it may be empty).
NameFault JudgeComponent(const char* component, int length) {
  if (length == 2 && component[0] == '.' && component[1] == '.') return kNameParent;
  // Windows drops trailing dots and spaces: "readme." would become "readme".
  if (length > 0 && (component[length - 1] == '.' || component[length - 1] == ' '))
    return kNameTrailingDotOrSpace;
  if (IsDeviceName(component, length)) return kNameDevice;
  return kNameSafe;
}

}  // namespace

int GetInt32(const unsigned char* p) {
  unsigned int value = static_cast<unsigned int>(p[0]) |
                       static_cast<unsigned int>(p[1]) << 8 |
                       static_cast<unsigned int>(p[2]) << 16 |
                       static_cast<unsigned int>(p[3]) << 24;
  return static_cast<int>(value);
}

void PutInt32(int value, unsigned char* out) {
  unsigned int v = static_cast<unsigned int>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

int ReadEntryCount(const unsigned char* archive, int length) {
  if (archive == nullptr || length < kCountSize) return 0;
  return GetInt32(archive);
}

bool ReadEntry(const unsigned char* archive, int length, int* cursor, Entry* entry,
               EntryFault* fault) {
  EntryFault unused;
  if (fault == nullptr) fault = &unused;
  *fault = kEntryNamePastEnd;
  int start = *cursor;
  if (archive == nullptr || start < 0 || start >= length) return false;
  const unsigned char* name = archive + start;
  const void* end = memchr(name, 0, static_cast<size_t>(length - start));
  if (end == nullptr) return false;
  int name_length = static_cast<int>(static_cast<const unsigned char*>(end) - name);
  // Bytes still after the terminator: the size field, then the data.
  int after = length - start - name_length - 1;
  *fault = kEntrySizePastEnd;
  if (after < kSizeFieldSize) return false;
  int stored_size = GetInt32(name + name_length + 1);
  int size = stored_size > 0 ? stored_size : 0;
  *fault = kEntryDataPastEnd;
  if (size > after - kSizeFieldSize) return false;

  int kept = name_length < kLongestStoredName ? name_length : kLongestStoredName;
  memcpy(entry->name, name, static_cast<size_t>(kept));
  entry->name[kept] = '\0';
  entry->name_length = name_length;
  entry->data = name + name_length + 1 + kSizeFieldSize;
  entry->size = size;
  *cursor = start + name_length + 1 + kSizeFieldSize + size;
  *fault = kEntryWhole;
  return true;
}

int PutEntryHeader(const char* name, int name_length, int size, unsigned char* out) {
  memcpy(out, name, static_cast<size_t>(name_length));
  out[name_length] = 0;
  PutInt32(size, out + name_length + 1);
  return name_length + 1 + kSizeFieldSize;
}

NameFault JudgeName(const char* name, int name_length) {
  if (name_length <= 0) return kNameEmpty;
  if (name_length > kLongestEntryName) return kNameTooLong;
  if (name[0] == '\\') return kNameAbsolute;
  for (int i = 0; i < name_length; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == ':') return kNameAbsolute;
    if (c == '/') return kNameSlash;
    if (c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
      return kNameBadCharacter;
  }
  int start = 0;
  for (int i = 0; i <= name_length; ++i) {
    if (i < name_length && name[i] != '\\') continue;
    NameFault fault = JudgeComponent(name + start, i - start);
    if (fault != kNameSafe) return fault;
    // A file's name needs room for its backup's; a folder's, for itself.
    int room = i == name_length ? kLongestName - 4 : kLongestName;
    if (Utf8Length(name + start, i - start) > room) return kNameComponentTooLong;
    start = i + 1;
  }
  // The names the programs keep for their own files: what is on its way,
  // the record of what the patch did, and the folder's lock.
  if (EndsWithIgnoringCase(name, name_length, kPartSuffix) ||
      EndsWithIgnoringCase(name, name_length, kSwapSuffix) ||
      EndsWithIgnoringCase(name, name_length, kRecordSuffix) ||
      EndsWithIgnoringCase(name, name_length, kRunLockSuffix))
    return kNamePartSuffix;
  return kNameSafe;
}

bool IsSafeName(const char* name, int name_length) {
  return JudgeName(name, name_length) == kNameSafe;
}

}  // namespace zq
