// The file-set extraction: the embedded archive unpacked into the installation.
#ifndef ZQ_QUORPATCH_H
#define ZQ_QUORPATCH_H

namespace zq {

/// Writes every entry of the archive below the working directory, with its
/// directories and the backup copy of each file it replaces, reporting each
/// file and the totals.
void apply_quorpatch();

}  // namespace zq

#endif
