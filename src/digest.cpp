#include "digest.h"

// XXH3 in its 128-bit form: well kept, tens of GB/s on one core, so checking
// a map of tens of megabytes costs the run next to nothing. Compiled in from
// the header alone, with no allocation.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace zq {

namespace {

XXH3_state_t state;

}  // namespace

void DigestBegin() { XXH3_128bits_reset(&state); }

void DigestAdd(const void* data, size_t size) { XXH3_128bits_update(&state, data, size); }

void DigestEnd(unsigned char out[kDigestSize]) {
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(&state));
  for (int i = 0; i < kDigestSize; ++i) out[i] = canonical.digest[i];
}

void DigestOf(const void* data, size_t size, unsigned char out[kDigestSize]) {
  DigestBegin();
  DigestAdd(data, size);
  DigestEnd(out);
}

}  // namespace zq
