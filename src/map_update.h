// How the map gets its correction: every check before anything changes, a
// backup that is a true copy on disk first, then the block written where the
// map lies, or, when the map's content has other names too, a corrected copy
// that takes its name. Decided here once; the hosts only hold, read, write,
// copy and move as told.
#ifndef ZQ_MAP_UPDATE_H
#define ZQ_MAP_UPDATE_H

#include "disk.h"

namespace zq {

/// The file a correction was made for, as the patch maker's build recorded
/// it: its size, and digests (DigestOf) of it before and after the block.
struct Expected {
  long long size;
  unsigned char original[16];
  unsigned char corrected[16];
};

/// How the update of the map ended.
enum Update {
  kUpdated,             // saved as its backup, then written and on disk
  kUpdateAlreadyDone,   // the block was there already: neither saved nor written
  kUpdateNoFile,        // missing, or not a regular file: untouched
  kUpdateReadOnly,      // there, but not open to writing: untouched
  kUpdateInUse,         // held by another program that shares no writing: untouched
  kUpdateTooShort,      // shorter than `offset` + `size`: untouched
  kUpdateOtherVersion,  // not the file `expected` describes: untouched
  kUpdateNoBackup,      // its backup could not be made: untouched, older backup kept
  kUpdateFailed,        // a write failed, or the disk did not confirm the backup made: the map as it was
  kUpdateNoRoom,        // its disk has no room for its corrected copy: untouched
};

/// Whether the disk has room for `bytes` more than the run counted already.
typedef bool (*RoomFor)(long long bytes);

/// What a map that is not a regular file to be held (`kind`: missing, a
/// folder, a link to nothing, or what cannot be told, and `why`) is told as.
Update MapRefusal(disk::Kind kind, host::Why why);

/// Checks the existing file `path` (a regular file, open to writing, long
/// enough, and when `expected` is given, that file or that file corrected),
/// then saves it as `backup` (replacing an older one in one step, on disk)
/// and writes the `size` bytes of `data` at `offset`, on disk before it
/// returns, never making the file longer. A file whose bytes at `offset`
/// already are the block is left alone, and so is its backup. With `kept`,
/// what stands at `backup` (not the patch's own) is moved there first, and
/// back should the backup not take its place. A file whose content has
/// other names is corrected as a copy: `room`, when given, is asked first
/// for the room of that copy.
Update UpdateMap(const char* path, const char* backup, long long offset, const unsigned char* data, int size,
                 const Expected* expected, const char* kept = nullptr, RoomFor room = nullptr);

}  // namespace zq

#endif
