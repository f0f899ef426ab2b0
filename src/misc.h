// The separator line and the file-name routines that the patch stages share.
#ifndef ZQ_MISC_H
#define ZQ_MISC_H

#include "own_names.h"

namespace zq {


/// Prints a line break, 50 '-' and a line break.
void LineBreaker();

/// Builds `path` + kBackupSuffix, the name of a file's backup copy, in `out`
/// (`out_size` bytes); false, and `out` left empty, when it does not fit.
bool BackupName(const char* path, char* out, int out_size);

/// Attempts to create every directory above `path`, outermost first: one
/// attempt for each '\' at an index of 1 or more. Silent; a path too long for
/// the host's form of any name is left alone.
void CreateDir(char* path);

}  // namespace zq

#endif
