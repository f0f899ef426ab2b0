// The message catalogue as the build lays it into the executable: a run of
// records, each a 16-bit number, a 16-bit count of UTF-16 code units, then
// the units; all little-endian.
#ifndef ZQ_CATALOGUE_H
#define ZQ_CATALOGUE_H

namespace zq {

/// Copies text `number` of the catalogue `blob` (`size` bytes) into `out` as
/// UTF-8 of at most `out_size - 1` bytes and a NUL, cut before a character
/// that would not fit; the empty text when the number has none. A lone
/// surrogate is kept as its own code. Returns the bytes copied.
int CatalogueText(const unsigned char* blob, int size, int number, char* out, int out_size);

/// Writes `units` UTF-16 units to `out` as CatalogueText does, from the
/// catalogue's little-endian bytes `le`, or else from the units `native`.
int TextOfUnits(const unsigned char* le, const unsigned short* native, int units, char* out, int out_size);
/// Copies catalogue text `number` of the program into `out` as CatalogueText
/// does, from the texts the host hands up (catalogue_texts.cpp).
int LoadText(int number, char* out, int out_size);

}  // namespace zq

#endif
