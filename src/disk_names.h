// The installation's names as they are on disk, for every system.
//
// Paths arrive with '\' separators from an installation made on a system
// that ignores letter case, so each component is matched against what is on
// disk ignoring case as Windows does, accented letters too. This is the one
// cache of what is on disk: each folder is listed once (host::OpenListing),
// every name the run makes is noted here, and the names of ours that stopped
// runs left are noted as the listings meet them.
#ifndef ZQ_DISK_NAMES_H
#define ZQ_DISK_NAMES_H

#include <stddef.h>

#include "platform/platform.h"

namespace zq {
namespace disk {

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
/// Lets go of the arena's memory as it is, without touching it: the next
/// Take reserves anew.
void Drop(Arena* arena);
/// Forgets every folder, name and leftover the cache holds.
void ForgetNames();

/// Room for a path the disk can name, and for one name in it.
const int kDiskPathSize = 4096;
const int kDiskNameSize = 256;

/// A path of the installation as it is, or will be, on disk ('\'
/// separators, as the hosts take it).
struct DiskPath {
  char dir[kDiskPathSize];   // its folder on disk, "" for the working directory
  char leaf[kDiskNameSize];  // the last component as it is (or will be) on disk
  char full[kDiskPathSize];
  bool unsure;    // a folder on the way could not be listed, or the path is
                  // longer than a disk names: the names on disk are not
                  // known, so nothing may be made there
  unsigned name;  // the cache's record of the last component, ~0u for none
};

/// The disk form of `path`: each component an existing name equal to it
/// ignoring case (an exact spelling first), or as given.
DiskPath Resolve(const char* path);
/// Notes a name that this run made, so later look-ups find it without
/// asking the disk; a new folder is known to be empty.
void NoteCreated(const DiskPath& path, bool is_folder);
/// The same for the name `leaf` in the folder `dir`, whose path is `full`.
void NoteCreatedIn(const char* dir, const char* leaf, const char* full, bool is_folder);
/// Notes that this run removed the folder `path`.
void NoteRemovedFolder(const DiskPath& path);
/// What its folder's listing says stands at the name, as last listed or
/// made: a host::Type (kTypeNone where the listing did not say), or
/// kNotListed when the listing has no such name, or kUnlisted when the
/// folder's names are not at hand.
const int kNotListed = -1;
const int kUnlisted = -2;
int ListedType(const DiskPath& path);
/// True when the folder's listing is at hand and has no such name.
bool KnownAbsent(const DiskPath& path);
/// A number kept for the folder `dir` (its disk, for disk_table), 0 until
/// set; null when no memory is left.
unsigned* FolderNote(const char* dir);

/// Writes to `out` (`out_size` bytes) the `n`th (from 0) name on disk that
/// equals `path`'s last name ignoring letter case, as `path` with that
/// spelling for its last name: 1 when there may be one (the caller looks),
/// 0 past the last, -1 when the names there cannot be told. The `n`th stays
/// the `n`th for the rest of the run, a name gone since included.
int SpellingOf(const char* path, int n, char* out, int out_size);
/// Hands over, one a call, the path of a name of ours (leftovers.h) that the
/// folder listings met since the last call; false when none is left.
bool LeftoverMet(char* out, int out_size);
/// Makes the one folder `path`; false when something of that name exists
/// (in any letter case), its parent is missing, or it cannot be made.
bool MakeDirectory(const char* path);

}  // namespace disk
}  // namespace zq

#endif
