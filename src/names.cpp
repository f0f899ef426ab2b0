#include "names.h"

namespace zq {

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the five the code page leaves undefined
// map to the control characters of the same code, as Windows maps them.
const unsigned short kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes the UTF-8 character at `p` (at most `left` bytes); returns its
// length, or 0 when the bytes there are not UTF-8.
int DecodeUtf8(const unsigned char* p, int left, unsigned long* c) {
  int n;
  unsigned long value;
  if (p[0] < 0x80) {
    *c = p[0];
    return 1;
  } else if (p[0] >= 0xC2 && p[0] < 0xE0) {
    n = 2;
    value = p[0] & 0x1F;
  } else if (p[0] >= 0xE0 && p[0] < 0xF0) {
    n = 3;
    value = p[0] & 0x0F;
  } else if (p[0] >= 0xF0 && p[0] < 0xF5) {
    n = 4;
    value = p[0] & 0x07;
  } else {
    // Continuation bytes, 0xC0 and 0xC1 (which could only begin an overlong form) and 0xF5 upwards
    // begin no character.
    return 0;
  }
  if (left < n) return 0;
  for (int i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    value = value << 6 | (p[i] & 0x3F);
  }
  // Indexed by length: the least code point that needs that many bytes. A smaller value is an
  // overlong form, as E0 80 AF is for '/', and is refused so that a character has one spelling.
  static const unsigned long kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[n] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return 0;
  *c = value;
  return n;
}

// The lower-case partner of a capital letter, as Windows pairs them for
// names: Latin (with Latin-1 and Latin Extended-A), Greek and Cyrillic.
unsigned long Lower(unsigned long c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0xC0) return c;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no partner.
  if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
  if (c == 0x178) return 0xFF;
  // Capitals are even here and the small letter follows, so setting the low bit leaves small
  // letters alone: 0x152 and 0x153 both give 0x153.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
  // In these two runs the capitals are odd instead: 0x17D gives 0x17E.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

}  // namespace

int EncodeUtf8(unsigned long c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | c >> 6);
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    // The euro sign, 0x20AC, gives E2 82 AC: its top 4 bits, then 6 and 6.
    out[0] = static_cast<char>(0xE0 | c >> 12);
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | c >> 18);
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

int Utf8Length(const char* name, int length) {
  int total = 0;
  char bytes[4];
  for (int i = 0; i < length; ++i) {
    unsigned char b = static_cast<unsigned char>(name[i]);
    // Encodes into a scratch buffer just to count, by the same mapping as NameToUtf8, so the two
    // agree on a name without zero bytes.
    total += EncodeUtf8(b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : b, bytes);
  }
  return total;
}

bool NameToUtf8(const char* name, char* out, int out_size) {
  int written = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    unsigned long c = *p >= 0x80 && *p < 0xA0 ? kHighControls[*p - 0x80] : *p;
    char bytes[4];
    int n = EncodeUtf8(c, bytes);
    // One byte is held back for the terminator. Characters already written are dropped by emptying
    // `out`, so a caller never sees a shortened name.
    if (written + n > out_size - 1) {
      if (out_size > 0) out[0] = '\0';
      return false;
    }
    for (int i = 0; i < n; ++i) out[written++] = bytes[i];
  }
  // An empty name skips the loop, so a buffer without room for the terminator is caught here.
  if (out_size <= 0) return false;
  out[written] = '\0';
  return true;
}

int NameFromUtf8(const char* text, int length, char* out, int out_size, int* bad_at) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  int written = 0;
  for (int i = 0; i < length;) {
    unsigned long c;
    int n = DecodeUtf8(p + i, length - i, &c);
    int byte = -1;
    // `c` is set only when `n` is not 0, so `n` must be tested first.
    if (n > 0 && c != 0) {
      // 0x80 to 0x9F are left out of the direct match: byte 0x80 means the euro sign, not U+0080.
      if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) byte = static_cast<int>(c);
      // The rest come from the 0x80 to 0x9F row, the five undefined bytes
      // included, so that every name read from an archive packs back alike.
      for (int k = 0; byte < 0 && k < 32; ++k)
        if (kHighControls[k] == c) byte = 0x80 + k;
    }
    if (byte < 0) {
      *bad_at = i;
      return kNoWindows1252;
    }
    if (written + 1 > out_size - 1) {
      if (out_size > 0) out[0] = '\0';
      return kNoRoom;
    }
    out[written++] = static_cast<char>(byte);
    i += n;
  }
  if (out_size <= 0) return kNoRoom;
  out[written] = '\0';
  return written;
}

int FoldCase(const char* text, int length, char* out, int out_size) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  int written = 0;
  for (int i = 0; i < length;) {
    // Most names are ASCII: a byte folds alone, as Lower folds it.
    if (p[i] < 0x80) {
      if (written + 1 > out_size) return -1;
      out[written++] = static_cast<char>(p[i] >= 'A' && p[i] <= 'Z' ? p[i] + 32 : p[i]);
      ++i;
      continue;
    }
    unsigned long c;
    int n = DecodeUtf8(p + i, length - i, &c);
    char bytes[4];
    int m;
    if (n == 0) {
      bytes[0] = static_cast<char>(p[i]);
      m = 1;
      n = 1;
    } else {
      m = EncodeUtf8(Lower(c), bytes);
    }
    if (written + m > out_size) return -1;
    for (int k = 0; k < m; ++k) out[written++] = bytes[k];
    i += n;
  }
  return written;
}

bool MakeShowable(char* text) {
  bool changed = false;
  char* out = text;
  for (const char* p = text; *p != '\0';) {
    unsigned char c = static_cast<unsigned char>(*p);
    // Readable even at the last character, where it is the terminator.
    unsigned char next = static_cast<unsigned char>(p[1]);
    // A C1 control takes two bytes in UTF-8, C2 and then 80 to 9F. Both become a single '?', so
    // the text can only shrink and `out` never passes `p`.
    bool c1 = c == 0xC2 && next >= 0x80 && next < 0xA0;
    if (c < 0x20 || c == 0x7F || c1) {
      *out++ = '?';
      p += c1 ? 2 : 1;
      changed = true;
    } else {
      *out++ = *p++;
    }
  }
  *out = '\0';
  return changed;
}

}  // namespace zq
