// What the take-back program knows of the files the patch writes: the
// record (payload 103) is an archive of the same format whose entries have
// the names the patch writes, each once (the last entry of a name, matched
// ignoring case), and as data the size and digest of what the patch wrote
// there, so the program carries a few dozen bytes per file, not the files.
#ifndef ZQ_TAKEBACK_RECORD_H
#define ZQ_TAKEBACK_RECORD_H

#include "archive.h"
#include "digest.h"

namespace zq {

/// Bytes of a record entry's data: the size (the format's integer), then
/// the digest.
const int kWrittenSize = 4 + kDigestSize;

/// What the patch writes under one name.
struct Written {
  int size;
  const unsigned char* digest;  // kDigestSize bytes, inside the record
};

/// Reads a record entry's data; false when it is not kWrittenSize bytes.
bool ReadWritten(const Entry& entry, Written* out);
/// Writes the data of a record entry for `size` bytes of digest `digest`
/// to `out` (kWrittenSize bytes).
void PutWritten(int size, const unsigned char* digest, unsigned char* out);

}  // namespace zq

#endif
