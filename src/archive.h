// Reading the file-set archive where it lies, and judging its names.
//
// The archive is a signed little-endian 32-bit entry count, then that many
// entries back to back: a name of 8-bit characters, a zero byte, a signed
// little-endian 32-bit size and that many data bytes. The archive ends right
// after the last entry's data. Nothing here reads outside the bytes given.
#ifndef ZQ_ARCHIVE_H
#define ZQ_ARCHIVE_H

namespace zq {

/// The most name bytes an entry may hold and still be written.
const int kLongestEntryName = 2043;

/// The entry count in the first four bytes, or 0 when the archive is shorter.
int ReadEntryCount(const unsigned char* archive, int length);

/// One entry as it lies in the archive. `name` holds at most 2047 bytes and
/// its terminator; `name_length` is the stored length, which may be longer.
struct Entry {
  char name[2048];
  int name_length;
  const unsigned char* data;
  int size;  // bytes of data: 0 for a stored size of 0 or less
};

/// Reads the entry at `*cursor` and moves the cursor past its data; false,
/// with the cursor unmoved, when the entry does not lie wholly within
/// `length` bytes.
bool ReadEntry(const unsigned char* archive, int length, int* cursor,
               Entry* entry);

/// What keeps a stored name from being written, or kNameSafe.
enum NameFault {
  kNameSafe,
  kNameEmpty,
  kNameTooLong,        // more than kLongestEntryName bytes
  kNameAbsolute,       // '\' first, or a ':' (a drive, a stream)
  kNameSlash,          // '/', which Windows would take for '\'
  kNameParent,         // a ".." component
  kNameBadCharacter,   // < > " | ? * or a control character
  kNameDevice,         // CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9
  kNameTrailingDotOrSpace,  // a component ending in '.' or ' '
  kNamePartSuffix,     // the suffix the extraction gives unfinished files
};

/// Judges a stored name (Windows-1252 bytes, '\' between components). A name
/// is refused when it would leave the working directory, or when Windows
/// would not keep it as spelt: it drops a component's trailing dots and
/// spaces, takes a device for a file whose name before the first dot is a
/// device name (any case, trailing spaces ignored, in a folder too), and
/// forbids some characters. Both programs refuse the same names, so an
/// installation ends the same on Linux as on Windows.
NameFault JudgeName(const char* name, int name_length);

/// Whether a stored name may be written below the working directory:
/// JudgeName finds nothing wrong with it.
bool IsSafeName(const char* name, int name_length);

}  // namespace zq

#endif
