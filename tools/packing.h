// The compressed file set (src/file_set.h) as the build tools write and
// read it: an archive's entries in frames, small files together, a large
// one alone, each frame compressed on its own with its checksum.
#ifndef ZQ_TOOLS_PACKING_H
#define ZQ_TOOLS_PACKING_H

#include <string>

namespace zq_pack {

/// The compression level when none is given.
const int kDefaultLevel = 19;

/// Whether `bytes` start as a compressed file set does.
bool IsPacked(const std::string& bytes);

/// The compressed set of the well-formed archive `archive`, each frame at
/// `level` with long matching inside the decoder's window, frames
/// compressed side by side on every core; "" in `*fault` when done, else
/// why not. The same archive and level give the same bytes.
std::string Compress(const std::string& archive, int level, std::string* fault);

/// The archive a compressed set holds, every frame decoded and its
/// checksum and every file's digest checked; "" in `*fault` when done,
/// else what is wrong (the set's layout, a frame, a window the programs
/// refuse, a file whose digest differs).
std::string Expand(const std::string& packed, std::string* fault);

}  // namespace zq_pack

#endif
