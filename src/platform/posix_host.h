// What the files of the POSIX host share: interrupting signals held while
// files are between states, what is shown on the screen, memory that grows
// without moving, and the installation's names as they are on disk. Not part
// of the seam: only the POSIX host includes it.
//
// The program links no C++ library, so nothing here allocates through it:
// fixed buffers, and memory taken from the system in large ranges.
#ifndef ZQ_PLATFORM_POSIX_HOST_H
#define ZQ_PLATFORM_POSIX_HOST_H

#include <stddef.h>

#include "platform/platform.h"

namespace zq {
namespace host {

/// Makes SIGINT, SIGTERM, SIGHUP and SIGQUIT wait until the matching
/// ReleaseSignals; calls nest.
void HoldSignals();
/// Ends a hold; a signal that came meanwhile is honoured now.
void ReleaseSignals();
/// Whether a signal came during a hold and waits to be honoured.
bool SignalHeld();
/// From now until the next key read, a signal outside a hold also waits for
/// HonourHeldSignal, so that what the run changed is reported first.
void DeferSignals();
/// Ends a hold, leaving a signal that came meanwhile for HonourHeldSignal.
void ReleaseSignalsLater();
/// Honours a signal left waiting, once no hold remains: what was written
/// is shown, then the process ends as the signal says.
void HonourHeldSignal();
/// Shows everything WriteText was given so far.
void ShowWritten();

/// Removes the lock RunLock took, its file first, and lets it go; nothing
/// when none is held. Safe in a signal handler.
void LetGoRunLock();

/// Memory that grows in place: a range of addresses reserved once and made
/// usable as it fills, so nothing in it ever moves. Zero-initialised is
/// empty; Reset keeps the memory for the next use.
struct Arena {
  char* base;
  size_t used;
  size_t usable;
  size_t reserved;
};
/// `size` bytes aligned to 8, or null when the system gives no more.
void* Take(Arena* arena, size_t size);
/// A copy of `text` (`length` bytes) and a terminator, or null.
char* Keep(Arena* arena, const char* text, size_t length);
void Reset(Arena* arena);

/// Room for a path the system can name (PATH_MAX), and for one name in it
/// (NAME_MAX): longer ones it refuses whatever is asked of them.
const int kDiskPathSize = 4096;
const int kDiskNameSize = 256;

/// A path of the installation as it is, or will be, on disk.
struct DiskPath {
  char dir[kDiskPathSize];   // directory on disk, "" for the working directory
  char leaf[kDiskNameSize];  // the last component as it is (or will be) on disk
  char full[kDiskPathSize];
  bool unsure;  // a folder on the way could not be listed, or the path is
                // longer than the system names: the names on disk are not
                // known, so nothing may be made there
  unsigned name;  // the names cache's record of the last component, ~0u for none
};

/// The disk form of `path` ('\' separators): each component an existing
/// name equal to it ignoring case (an exact spelling first), or as given.
DiskPath Resolve(const char* path);
/// Notes a name that this run created, so later look-ups find it without
/// asking the disk; a new directory is known to be empty.
void NoteCreated(const DiskPath& path, bool is_directory);
/// The same for the name `leaf` in the directory `dir` ("" for the working
/// directory), whose path is `full`.
void NoteCreatedIn(const char* dir, const char* leaf, const char* full, bool is_directory);
/// Notes that this run removed the folder `path`: it is no longer known to
/// exist.
void NoteRemovedFolder(const DiskPath& path);
/// True when the name is known not to exist without asking the disk.
bool KnownAbsent(const DiskPath& path);
/// What its folder's listing says stands at the name, as last listed or
/// made: DT_REG, DT_DIR, DT_LNK..., kNoSuchName when the listing has no such
/// name, DT_UNKNOWN when it cannot tell.
const unsigned kNoSuchName = 256;
unsigned ListedType(const DiskPath& path);
/// A number the files host keeps for the directory `dir` (its disk), 0
/// until it sets one; null when no memory is left.
unsigned* DirectoryNote(const char* dir);

/// Notes that what was just written in folder `dir` ("" for the working
/// directory) must be on its disk before the next change: ReplaceFiles and
/// FlushChanges flush it first (the one flush they make already, where it
/// is the same disk). False, and nothing noted, where the disk takes its
/// flushes file by file (FUSE) or failed one: the writer flushes itself.
bool FlushedBeforeNextChange(const char* dir);
/// Notes that the disk of folder `dir` ("" for the working directory) is
/// about to change, so Flush puts it on disk; false when that disk is not
/// found or a flush of it already failed (nothing more may change there).
bool NoteDiskChanged(const char* dir);
/// What stood in the way, as the system's error `error` says.
Why WhyOf(int error);
/// Renames `from` over `to`, which must not exist; false leaves both as
/// they were.
bool RenameNoReplace(const char* from, const char* to);

}  // namespace host
}  // namespace zq

#endif
