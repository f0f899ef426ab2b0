// The separator line and the two file routines that the patch stages share.
#ifndef ZQ_MISC_H
#define ZQ_MISC_H

namespace zq {

/// Longest path that gets a backup copy: its name plus ".bak" and the
/// terminator fill 2048 bytes.
const int kLongestBackedUpPath = 2043;

/// Prints a line break, 50 '-' and a line break.
void LineBreaker();

enum BackupOutcome { kBackupMade, kNothingToBackUp, kBackupFailed };
/// Saves the file `path` under `path` + ".bak", replacing an older copy.
/// kNothingToBackUp when there is no such file; kBackupFailed when the file
/// may exist but its copy was not made (a path over the limit included).
BackupOutcome Backup(char* path);

/// As Backup, for a file that the caller then replaces whole (never rewrites
/// in place), which lets the host keep the old bytes rather than copy them.
BackupOutcome BackupBeforeReplace(char* path);

/// Builds `path` + ".bak" in `out` (2048 bytes); false, and `out` left empty,
/// when it does not fit.
bool BackupName(const char* path, char* out);

/// Attempts to create every directory above `path`, outermost first: one
/// attempt for each '\' at an index of 1 or more. Silent; paths over 2047
/// bytes are left alone.
void CreateDir(char* path);

}  // namespace zq

#endif
