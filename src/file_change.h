// How a batch of files gets their new contents, decided once for both
// systems: what stands at each name and what that allows, the names written
// beside a file, what reaches the disk before what, and how each change is
// told. The hosts only write, keep, flush and move as told.
#ifndef ZQ_FILE_CHANGE_H
#define ZQ_FILE_CHANGE_H

#include "disk.h"

namespace zq {

/// How the change of one file ended.
enum Change {
  kChangedWithBackup,  // the file is new, its old content is its backup
  kChangedNoBackup,    // there was no file (or no backup was asked for): the new one stands alone
  kAlreadyNew,         // the file already held the new content: left alone, no backup made
  kUnchanged,          // the file and any older backup are exactly as they were
  kInterrupted,        // an interruption came first: not attempted, untouched
};

/// One file to be given a new content, whole.
struct Replacement {
  const char* path;
  const char* backup;  // where the old content goes: `path` + ".bak"; null
                       // when this run already saved it, so that backup stays
  const char* kept;    // where what stands at `backup` goes first, kept (not
                       // the patch's own backup): null when nothing is to be kept
  const unsigned char* data;  // the new content; null when it comes as `pieces`
  int size;
  Change outcome;  // set by ReplaceFiles
  bool differs;    // the caller has just read the file and found other content:
                   // it need not be compared again
  bool looked;     // the caller has just looked at the name: `found` says what
                   // stands there
  disk::Look found;
  host::Why why;  // set by ReplaceFiles with kUnchanged: what stood in the
                  // way as the host said it (kWhyFull: the disk filled up)
  const unsigned char* digest;  // the new content's, when known without
                                // reading it: a file that shows it is new
  const disk::Pieces* pieces;   // with `data` null: where the content comes from
};

/// Gives each file its new content, in order, each file's missing folders
/// made (CreateDir) just before its content is written, so that a disk
/// short of room or of inodes ends as one file after another would leave it.
/// A file that already holds it (same size, same bytes) is left alone. An
/// existing file's content first becomes its backup, replacing an older
/// backup in one step; a file whose backup cannot be made, that cannot be
/// written, or that is not a regular file (a folder, a FIFO, a device, a
/// link to nothing) stays unchanged, and so does its older backup. A
/// symbolic link is replaced itself, its backup a copy of what it showed. A
/// file absent when looked at never replaces one that appeared since. All
/// new contents and kept backups reach the disk before any file changes (a
/// disk that cannot confirm it gets no file changed); no backup shares its
/// storage with its file afterwards. An interruption (Ctrl-C, a closed
/// console, a termination signal) stops it after the file in hand: the rest
/// are kInterrupted, and the run ends at the next Flush, HoldFile or key
/// read, so what changed can be reported first.
void ReplaceFiles(Replacement* files, int count);

}  // namespace zq

#endif
