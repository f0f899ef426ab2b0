/*
 * Finds a message by walking the records from the start, then turns its UTF-16 units into UTF-8;
 * catalogue bytes and native units share that one conversion loop.
 */
#include "catalogue.h"

#include <string.h>

#include "names.h"

namespace zq {

namespace {

int Unit(const unsigned char* p) { return p[0] | p[1] << 8; }

}  // namespace

int TextOfUnits(const unsigned char* le, const unsigned short* native, int units, char* out, int out_size) {
  int written = 0;
  for (int i = 0; i < units; ++i) {
    unsigned long c = le != nullptr ? static_cast<unsigned long>(Unit(le + 2 * i)) : native[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      unsigned long low = le != nullptr ? static_cast<unsigned long>(Unit(le + 2 * i + 2)) : native[i + 1];
      if (low >= 0xDC00 && low < 0xE000) {
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    char bytes[4];
    int n = EncodeUtf8(c, bytes);
    // Keeps one byte for the NUL, so callers must pass an out_size of at least 1.
    if (written + n > out_size - 1) break;
    memcpy(out + written, bytes, static_cast<size_t>(n));
    written += n;
  }
  out[written] = '\0';
  return written;
}

int CatalogueText(const unsigned char* blob, int size, int number, char* out, int out_size) {
  if (out_size <= 0) return 0;
  out[0] = '\0';
  const unsigned char* p = blob;
  const unsigned char* end = blob + size;
  while (end - p >= 4) {
    int id = Unit(p);
    int units = Unit(p + 2);
    p += 4;
    // A count running past the end stops the search, since no later record can be located.
    if (end - p < 2 * units) return 0;
    if (id != number) {
      p += 2 * units;
      continue;
    }
    return TextOfUnits(p, nullptr, units, out, out_size);
  }
  return 0;
}

}  // namespace zq
