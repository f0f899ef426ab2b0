// What the build records of the map a correction was made for (payload 102):
// its size, then the digest of it as shipped and of it with the block
// written, so that a run tells that map, that map already corrected, and
// any other file apart. Without the record, any map long enough is taken.
#ifndef ZQ_MAP_IDENTITY_H
#define ZQ_MAP_IDENTITY_H

#include "map_update.h"

namespace zq {

/// The record's length: a signed little-endian 64-bit size, two digests.
const int kMapIdentitySize = 8 + 2 * 16;

/// Reads a record of `size` bytes into `out`; false when it is not one.
bool ReadMapIdentity(const unsigned char* record, int size, Expected* out);
/// Writes `identity` as a record of kMapIdentitySize bytes.
void PutMapIdentity(const Expected& identity, unsigned char* out);

}  // namespace zq

#endif
