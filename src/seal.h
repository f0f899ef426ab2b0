// The seal (payload 104): what the build recorded of everything a program
// embeds, so that a program changed or cut short on its way to the player
// refuses to change anything. Not a defence against someone forging a
// program, only against a damaged one.
#ifndef ZQ_SEAL_H
#define ZQ_SEAL_H

#include "digest.h"

namespace zq {

const int kSealPayload = 104;
/// The patch identity, then the content digest.
const int kSealSize = 2 * kDigestSize;

/// Where the payloads and the catalogue's texts come from: the host's
/// FindPayload and LoadText in a program, the build's files in the tool.
typedef const unsigned char* (*PayloadSource)(int number, int* size);
typedef int (*TextSource)(int number, char* out, int out_size);
/// What lets the system drop payload bytes once digested (the host's
/// ReleasePayload), so a check of a large archive keeps none of it in memory.
typedef void (*PayloadRelease)(const unsigned char* data, int size);

/// The patch identity, the same in both programs of a pair: the digest of
/// the correction block followed by the take-back record.
void PatchIdentity(const unsigned char* block, int block_size, const unsigned char* record,
                   int record_size, unsigned char out[kDigestSize]);

/// The content digest of a program whose seal begins with `identity`, from
/// its payloads and its catalogue's texts as it loads them (into a buffer
/// the size of the message buffer).
void ContentDigest(const unsigned char identity[kDigestSize], PayloadSource payloads, TextSource texts,
                   unsigned char out[kDigestSize], PayloadRelease release = nullptr);

/// Whether the program carries a seal and its content digest is that of
/// `payloads` and `texts`.
bool SealHolds(PayloadSource payloads, TextSource texts, PayloadRelease release = nullptr);

}  // namespace zq

#endif
