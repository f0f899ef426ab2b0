// The archive's names as the disk and the screen want them. Names are stored
// in Windows-1252, the code page of the Windows the patch was made on; the
// program hands the host UTF-8, and matches names ignoring letter case as
// Windows does, accented letters included.
#ifndef ZQ_NAMES_H
#define ZQ_NAMES_H

#include "own_names.h"

namespace zq {


/// Writes the UTF-8 form of code point `c` to `out` (room for 4 bytes);
/// returns how many bytes.
int EncodeUtf8(unsigned long c, char* out);

/// Writes the UTF-8 form of the Windows-1252 text `name` to `out`
/// (`out_size` bytes, terminator included); false, and `out` empty, when it
/// does not fit.
bool NameToUtf8(const char* name, char* out, int out_size);

/// The length in UTF-8 of the Windows-1252 text `name` (`length` bytes, no
/// terminator needed).
int Utf8Length(const char* name, int length);

/// Writes to `out`, with a terminator, the Windows-1252 form of the UTF-8 text
/// `text` (`length` bytes); the inverse of NameToUtf8. Returns the length
/// written, kNoWindows1252 with `*bad_at` set to the offset of the first
/// character that code page cannot hold (bytes that are not UTF-8 and the
/// zero character included: no stored name holds them), or kNoRoom when the
/// result and its terminator need more than `out_size` bytes (`out` then
/// empty).
const int kNoWindows1252 = -1;
const int kNoRoom = -2;
int NameFromUtf8(const char* text, int length, char* out, int out_size, int* bad_at);

/// Writes to `out` the form that all spellings of the UTF-8 text `text`
/// (`length` bytes) share when letter case is ignored as Windows ignores it;
/// bytes that are not UTF-8 stay as they are. Returns the length written, or
/// -1 when it does not fit in `out_size` bytes (no terminator is written).
int FoldCase(const char* text, int length, char* out, int out_size);

/// Rewrites the UTF-8 text `text` in place so that a terminal shows it as
/// text: every control character (C0, DEL and C1, which a terminal may take
/// for the start of a command) becomes '?'. Returns whether anything changed.
bool MakeShowable(char* text);

}  // namespace zq

#endif
