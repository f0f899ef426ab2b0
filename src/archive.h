// Reading the file-set archive where it lies, and judging its names.
//
// The archive is a signed little-endian 32-bit entry count, then that many
// entries back to back: a name of 8-bit characters, a zero byte, a signed
// little-endian 32-bit size and that many data bytes. The archive ends right
// after the last entry's data. Nothing here reads outside the bytes given.
#ifndef ZQ_ARCHIVE_H
#define ZQ_ARCHIVE_H

#include "own_names.h"

namespace zq {

/// Bytes of the entry count that opens the archive; the first entry follows.
const int kCountSize = 4;
/// Bytes of an entry's size field, right after its name's terminator.
const int kSizeFieldSize = 4;

/// The format's integer at `p`: signed, little-endian, 32 bits.
int GetInt32(const unsigned char* p);
/// Writes `value` as the format's integer at `out` (4 bytes).
void PutInt32(int value, unsigned char* out);

/// The entry count in the first four bytes, or 0 when the archive is shorter.
int ReadEntryCount(const unsigned char* archive, int length);

/// One entry as it lies in the archive. `name` holds at most
/// kLongestStoredName bytes and its terminator; `name_length` is the stored
/// length, which may be longer.
struct Entry {
  char name[kNameBufferSize];
  int name_length;
  const unsigned char* data;
  int size;  // bytes of data: 0 for a stored size of 0 or less
};

/// Where an entry runs past the archive's end.
enum EntryFault { kEntryWhole, kEntryNamePastEnd, kEntrySizePastEnd, kEntryDataPastEnd };

/// Reads the entry at `*cursor` and moves the cursor past its data; false,
/// with the cursor unmoved and `*fault` (when given) saying where, when the
/// entry does not lie wholly within `length` bytes.
bool ReadEntry(const unsigned char* archive, int length, int* cursor, Entry* entry,
               EntryFault* fault = nullptr);

/// Writes what comes before an entry's data to `out`: its name, the
/// terminator and the size field; returns how many bytes (`name_length` + 5).
int PutEntryHeader(const char* name, int name_length, int size, unsigned char* out);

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
  kNamePartSuffix,     // kPartSuffix, kRecordSuffix or kRunLockSuffix (own_names.h): the programs' own
  kNameComponentTooLong,  // a folder over kLongestName, or a file whose backup would be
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
