#include "catalogue.h"

#include <string.h>

namespace zq {

namespace {

int Unit(const unsigned char* p) { return p[0] | p[1] << 8; }

int EncodeUtf8(unsigned long c, unsigned char* bytes) {
  if (c < 0x80) {
    bytes[0] = static_cast<unsigned char>(c);
    return 1;
  }
  if (c < 0x800) {
    bytes[0] = static_cast<unsigned char>(0xC0 | c >> 6);
    bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    bytes[0] = static_cast<unsigned char>(0xE0 | c >> 12);
    bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<unsigned char>(0xF0 | c >> 18);
  bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
  bytes[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  bytes[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace

int CatalogueText(const unsigned char* blob, int size, int number, char* out, int out_size) {
  if (out_size <= 0) return 0;
  out[0] = '\0';
  const unsigned char* p = blob;
  const unsigned char* end = blob + size;
  while (end - p >= 4) {
    int id = Unit(p);
    int units = Unit(p + 2);
    p += 4;
    if (end - p < 2 * units) return 0;
    if (id != number) {
      p += 2 * units;
      continue;
    }
    int written = 0;
    for (int i = 0; i < units; ++i) {
      unsigned long c = static_cast<unsigned long>(Unit(p + 2 * i));
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
        unsigned long low = static_cast<unsigned long>(Unit(p + 2 * i + 2));
        if (low >= 0xDC00 && low < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
      unsigned char bytes[4];
      int n = EncodeUtf8(c, bytes);
      if (written + n > out_size - 1) break;
      memcpy(out + written, bytes, static_cast<size_t>(n));
      written += n;
    }
    out[written] = '\0';
    return written;
  }
  return 0;
}

}  // namespace zq
