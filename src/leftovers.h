// What a stopped run leaves beside a file, whichever system ran it, and what
// the next run does with it. A file's new content, and its old content, are
// written under names ending in kPartSuffix before they are moved into
// place, and each disk may be used from both systems in turn (NTFS, exFAT),
// so every program reads every program's names as they were meant, those of
// programs handed out earlier too.
//
// The names beside a file FILE whose backup is FILE.bak:
//   FILE.zq-part              its new content on its way (and the map's
//                             corrected copy, or its copy put back):
//                             unfinished;
//   FILE.bak.ready.zq-part    a copy (or second link) of FILE's old content,
//                             named so only once complete;
//   FILE.bak.copy.zq-part     a copy on its way to that name, or to the
//                             backup itself;
//   FILE.bak.zq-part          earlier Windows programs' copy of FILE's old
//                             content, written after FILE.zq-part and
//                             complete once flushed: FILE was replaced when
//                             it stands alone, never when FILE.zq-part
//                             stands too;
//   anything else ending in kPartSuffix: unfinished;
//   FILE.zq-swap              FILE's new content, to swap names with FILE
//                             in one step, then FILE's old content on its
//                             way to the backup: which of the two it holds
//                             is told by the record's digest of what stood
//                             at FILE before (SettleSwap).
#ifndef ZQ_LEFTOVERS_H
#define ZQ_LEFTOVERS_H

#include "own_names.h"

namespace zq {


/// What a name of ours stands for.
enum LeftoverKind {
  kNotLeftover,   // no name of ours
  kFilePart,      // FILE.zq-part, or any other name of ours: unfinished
  kBackupPart,    // FILE.bak.zq-part
  kKeptOriginal,  // FILE.bak.ready.zq-part
  kSwapped,       // FILE.zq-swap
};

/// A name of ours read: its kind, and the length of the name of the file it
/// belongs to, which begins it. That file's backup is its name and
/// kBackupSuffix, in any letter case.
struct LeftoverName {
  LeftoverKind kind;
  int file_length;
  bool cut;  // it may be a name cut to fit (see LeafBeside), the file's name
             // and suffixes before ours then not all in it: only the
             // settling of its own file, which forms it, can tell whose it is
};

/// Reads the name `name` (UTF-8, `length` bytes) found in a folder, its
/// suffixes matched ignoring letter case as Windows ignores it.
LeftoverName ReadLeftoverName(const char* name, int length);

/// How a leftover is settled.
enum Settling {
  kRemoveLeftover,  // unfinished, or holding just what its file holds
  kMakeBackup,      // its file's old content, complete: it becomes the backup
  kLeaveLeftover,   // what it holds cannot be told: it stays, and so does its file
};

/// Settles a leftover of kind `kind`, given whether its file's own part
/// (FILE.zq-part, in any letter case) stands beside it and whether it holds
/// the same bytes as its file (false when the file is missing).
Settling SettleLeftover(LeftoverKind kind, bool file_part_beside, bool same_as_file);

/// Settles a FILE.zq-swap, given whether the record says what stood at FILE
/// before the patch replaced it (`recorded`), and whether the leftover and
/// FILE hold that (a missing FILE holds nothing): the old content, once
/// swapped out, becomes the backup; the new content, not yet swapped in, or
/// a copy of what FILE holds, goes; anything else stays. The entry is on
/// disk before the new content is written: with none, the leftover is
/// another patch's.
Settling SettleSwap(bool recorded, bool swap_holds_before, bool file_holds_before);


/// Writes to `out` (`out_size` bytes, terminator included) the name beside
/// the name `leaf` (`length` bytes, UTF-8) with `suffix`, one of ours: the
/// two joined, or, where that would be longer than kLongestName, the name
/// cut (never inside a character) and marked with a digest of all of its
/// spellings, so that the neighbour of any name a disk holds fits beside
/// it, and every program on either system forms the same one. Returns its
/// length, or -1 when it does not fit.
int LeafBeside(const char* leaf, int length, const char* suffix, char* out, int out_size);
/// The same for the last name of `path` ('\' separators): the path beside it.
bool PathBeside(const char* path, const char* suffix, char* out, int out_size);

}  // namespace zq

#endif
