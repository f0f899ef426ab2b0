/*
 * Converts between the fixed-length record and Expected, the size byte by byte so that the
 * machine's own byte order does not matter, then the original digest before the corrected one.
 */
#include "map_identity.h"

#include <string.h>

#include "digest.h"

namespace zq {

static_assert(kDigestSize == sizeof(Expected().original), "one digest size");

bool ReadMapIdentity(const unsigned char* record, int size, Expected* out) {
  if (record == nullptr || size != kMapIdentitySize) return false;
  unsigned long long length = 0;
  // Highest byte first: 02 01 and six zeros give 0x0102, 258.
  for (int i = 7; i >= 0; --i) length = (length << 8) | record[i];
  out->size = static_cast<long long>(length);
  memcpy(out->original, record + 8, kDigestSize);
  memcpy(out->corrected, record + 8 + kDigestSize, kDigestSize);
  // A size with its top bit set is refused, but `out` is already overwritten by then.
  return out->size >= 0;
}

void PutMapIdentity(const Expected& identity, unsigned char* out) {
  unsigned long long length = static_cast<unsigned long long>(identity.size);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(length >> (8 * i));
  memcpy(out + 8, identity.original, kDigestSize);
  memcpy(out + 8 + kDigestSize, identity.corrected, kDigestSize);
}

}  // namespace zq
