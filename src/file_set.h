// The files the patcher carries, as one list whatever their packing: the
// plain archive (archive.h), or the same files compressed.
//
// A compressed file set starts with kPackedMagic, which read as the plain
// archive's entry count is negative: a program that knows only the plain
// archive writes nothing from it. All integers are the archive's own
// (signed, little-endian, 32 bits).
//
//   magic           4 bytes  kPackedMagic
//   version         4        kPackedVersion: a program refuses any other
//   entry count     4        as the plain archive's, shown to the player
//   frame count     4
//   listing bytes   4        the size of the listing below
//   frames          8 each   compressed size, then decoded size
//   listing                  one record an entry, in the order of writing:
//                            name, zero byte, size, digest (kDigestSize
//                            bytes, of the file's content), frame, offset
//                            of the content in what the frame decodes to
//   frame bytes              each frame one compressed frame, back to back,
//                            in the order of the frames above; the set ends
//                            right after the last one
//
// A frame decodes either to the contents of several small files back to
// back (at most kGroupBytes), decoded at once, or to the content of one
// large file, written as it is decoded. Whether a file there holds its new
// content is told by its size and digest, so nothing need be decoded for a
// file already new.
#ifndef ZQ_FILE_SET_H
#define ZQ_FILE_SET_H

#include "archive.h"
#include "digest.h"

namespace zq {

/// The first four bytes of a compressed file set.
const unsigned char kPackedMagic[4] = {'Z', 'Q', 'z', 0xFD};
/// The version of the compressed layout written and read here.
const int kPackedVersion = 1;
/// Bytes before the frames' sizes.
const int kPackedHead = 20;
/// The most a frame of small files decodes to; a larger frame holds one
/// file, decoded a piece at a time.
const int kGroupBytes = 4 << 20;
/// The largest window a frame may ask for: what the decoder is given.
const int kLongestWindowLog = 23;
/// Bytes of a listing record after its name's zero byte.
const int kListedSize = 4 + kDigestSize + 4 + 4;

/// What keeps a file set from being read.
enum SetFault {
  kSetReadable,
  kSetNewer,     // a compressed set of another version
  kSetDamaged,   // its layout does not hold together
  kSetTooLarge,  // a frame asks for a window over 2^kLongestWindowLog bytes
};

/// A file set where it lies.
struct FileSet {
  const unsigned char* bytes;
  int length;
  bool packed;    // compressed
  int count;      // entries, as the set says
  int frames;     // compressed: frames
  int listing;    // compressed: where the listing starts
  int listing_end;
  int first_frame;  // compressed: where the first frame's bytes start
};

/// One file of the set, as listed.
struct SetEntry {
  Entry entry;  // its name and size; `data` where it lies in a plain set,
                // null in a compressed one
  const unsigned char* digest;  // compressed: the digest of its content
  int frame;    // compressed: the frame that holds it, else -1
  int offset;   // compressed: where it starts in what the frame decodes to
};

/// Where a frame lies and what it decodes to.
struct Frame {
  const unsigned char* bytes;
  int size;
  int decoded;
};

/// Reads the head of the set at `bytes`; a plain archive is always
/// readable (its entries are judged one at a time as they are read). A
/// compressed set must hold together wholly: every frame within the set,
/// every entry within its frame's decoded bytes, a large frame holding one
/// entry alone.
SetFault OpenFileSet(const unsigned char* bytes, int length, FileSet* set);

/// Where the first entry's record starts.
int FirstEntry(const FileSet& set);

/// Reads the entry at `*cursor` and moves past it; false, the cursor
/// unmoved, when it does not lie wholly within the set.
bool NextEntry(const FileSet& set, int* cursor, SetEntry* out);

/// Frame `index` of a compressed set (read by OpenFileSet, so known sound).
Frame FrameAt(const FileSet& set, int index);

}  // namespace zq

#endif
