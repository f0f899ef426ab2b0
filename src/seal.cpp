#include "seal.h"

#include <string.h>

#include "resources.h"

// The content digest is the digest (digest.h, XXH3-128) of this stream,
// every number a little-endian 32-bit integer:
//   - the seal's first 16 bytes, the patch identity, so a changed identity
//     shows too;
//   - for each payload 100, 101, 102 and 103 in that order: its number, its
//     size and its bytes, or its number and kAbsent when the program does
//     not carry it (an empty payload other than the block counts as absent,
//     as the Linux build cannot tell the two apart);
//   - for each catalogue text 1 to 99 that is not empty, as the program
//     loads it (UTF-8, at most what the message buffer holds): its number,
//     its length and its bytes.
// zq-pack seal computes the same stream from the build's files through
// ContentDigest, so the two cannot drift apart.

namespace zq {

namespace {

const int kFirstPayload = 100;
const int kLastPayload = 103;
const int kLastText = 99;
const unsigned kAbsent = 0xFFFFFFFFu;
const int kChunk = 1 << 20;

void AddNumber(unsigned value) {
  unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  DigestAdd(bytes, sizeof bytes);
}

// One text at a time, as large as the message buffer every text is shown
// from: a text the program would cut is digested cut.
char text[sizeof buffer];

}  // namespace

void PatchIdentity(const unsigned char* block, int block_size, const unsigned char* record,
                   int record_size, unsigned char out[kDigestSize]) {
  DigestBegin();
  DigestAdd(block, static_cast<size_t>(block_size));
  DigestAdd(record, static_cast<size_t>(record_size));
  DigestEnd(out);
}

void ContentDigest(const unsigned char identity[kDigestSize], PayloadSource payloads, TextSource texts,
                   unsigned char out[kDigestSize], PayloadRelease release) {
  DigestBegin();
  DigestAdd(identity, kDigestSize);
  for (int number = kFirstPayload; number <= kLastPayload; ++number) {
    int size = 0;
    const unsigned char* bytes = payloads(number, &size);
    AddNumber(static_cast<unsigned>(number));
    if (bytes == nullptr || size < 0 || (size == 0 && number != kFirstPayload)) {
      AddNumber(kAbsent);
      continue;
    }
    AddNumber(static_cast<unsigned>(size));
    // A megabyte at a time, each let go once digested: the extraction reads
    // the archive again as it goes, and a large one must not stay in memory
    // meanwhile.
    for (int at = 0; at < size;) {
      int chunk = size - at < kChunk ? size - at : kChunk;
      DigestAdd(bytes + at, static_cast<size_t>(chunk));
      if (release != nullptr) release(bytes + at, chunk);
      at += chunk;
    }
  }
  for (int number = 1; number <= kLastText; ++number) {
    int length = texts(number, text, static_cast<int>(sizeof text));
    if (length <= 0) continue;
    AddNumber(static_cast<unsigned>(number));
    AddNumber(static_cast<unsigned>(length));
    DigestAdd(text, static_cast<size_t>(length));
  }
  DigestEnd(out);
}

bool SealHolds(PayloadSource payloads, TextSource texts, PayloadRelease release) {
  int size = 0;
  const unsigned char* seal = payloads(kSealPayload, &size);
  if (seal == nullptr || size != kSealSize) return false;
  unsigned char digest[kDigestSize];
  ContentDigest(seal, payloads, texts, digest, release);
  return memcmp(digest, seal + kDigestSize, kDigestSize) == 0;
}

}  // namespace zq
