// The fixed-offset correction: the correction block written over one file.
#ifndef ZQ_WYNPATCH_H
#define ZQ_WYNPATCH_H

namespace zq {

/// The map the correction block is written into; the packer keeps it, and
/// its backup, out of every file set.
const char kCorrectionTarget[] = "Quorlam\\maps\\sp_dax_3.bsp";
/// Where the correction block goes in the target file.
const int kCorrectionOffset = 9260772;

/// Backs the target file up and writes the correction block into it at
/// kCorrectionOffset, reporting as it goes. True when the block is in place;
/// false, with the target as it was, when the run must not go on.
bool apply_wynpatch();

}  // namespace zq

#endif
