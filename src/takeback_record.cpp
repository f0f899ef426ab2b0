/*
 * Packs and unpacks a file's size and digest; both directions must keep the same layout.
 */
#include "takeback_record.h"

#include <string.h>

namespace zq {

bool ReadWritten(const Entry& entry, Written* out) {
  if (entry.size != kWrittenSize || entry.data == nullptr) return false;
  out->size = GetInt32(entry.data);
  out->digest = entry.data + 4;
  // A negative size is refused, though `out` is already filled by then.
  return out->size >= 0;
}

void PutWritten(int size, const unsigned char* digest, unsigned char* out) {
  PutInt32(size, out);
  memcpy(out + 4, digest, kDigestSize);
}

}  // namespace zq
