// Decoding the frames of a compressed file set (file_set.h), in memory
// set aside once: a frame of small files whole, a large file's frame a
// piece at a time, so that memory stays the same whatever the set holds.
#ifndef ZQ_FRAMES_H
#define ZQ_FRAMES_H

#include "file_set.h"

namespace zq {

/// The most a piece of a large file holds.
const int kPieceBytes = 256 << 10;

/// Checks each frame of a compressed set as the decoder will read it: its
/// header, its window, what it says it decodes to and where it ends.
/// kSetReadable for a plain set.
SetFault CheckFrames(const FileSet& set);

/// The set whose frames the calls below decode (a copy of its head).
void UseFileSet(const FileSet& set);

/// Starts handing out the `size` bytes at `offset` of what frame `frame`
/// decodes to: a frame of small files is decoded whole once (and again only
/// after another's), a large file's a piece at a time as it is asked for.
/// False when it cannot be had.
bool BeginContent(int frame, int offset, int size);

/// The next piece of the content begun: its length, its bytes (valid until
/// the next call) in `*piece`; 0 once the content is whole, or at a fault
/// (a byte damaged since the frames were checked, a read error of the
/// disk), after which it gives nothing more.
int NextPiece(const unsigned char** piece);

/// How many frames were decoded since the program started, wholly or in
/// part: a run again that finds every file new decodes none.
int FramesDecoded();

}  // namespace zq

#endif
