// Digests that recognise a file's content: a version of the game's map, or
// whether a file holds what the patch wrote. Not a defence against someone
// forging a file, only against the wrong file.
#ifndef ZQ_DIGEST_H
#define ZQ_DIGEST_H

#include <stddef.h>

namespace zq {

const int kDigestSize = 16;

/// Starts a digest; bytes then come in order through DigestAdd. One digest
/// at a time.
void DigestBegin();
/// Adds `size` bytes to the digest begun.
void DigestAdd(const void* data, size_t size);
/// Ends the digest and writes it to `out`.
void DigestEnd(unsigned char out[kDigestSize]);
/// The digest of the `size` bytes at `data` alone, in `out`.
void DigestOf(const void* data, size_t size, unsigned char out[kDigestSize]);

/// A short hash of `length` bytes of text, for tables and names cut to fit
/// (FNV-1a, 64 bits): quick, and the same on every system.
inline unsigned long long HashOf(const char* text, int length) {
  unsigned long long h = 14695981039346656037ull;
  for (int i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
  return h;
}

}  // namespace zq

#endif
