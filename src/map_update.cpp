#include "map_update.h"

#include <string.h>

#include "digest.h"
#include "leftovers.h"
#include "disk.h"
#include "settling.h"

namespace zq {

namespace {

// The map's bytes where the block goes, as they were before it: what a
// failed write is undone with. Static storage: a block may be large.
const int kWindowMax = 1 << 20;
unsigned char g_before[kWindowMax];
unsigned char g_chunk[1 << 16];

// A read of the held map that failed, as the player is told it: a part of
// the file another program locked cannot be read, and a file that cannot be
// read cannot be saved either.
Update Unreadable(host::Why why) { return why == host::kWhyHeld ? kUpdateInUse : kUpdateNoBackup; }

// The digest (DigestBegin) of the whole held file, `size` bytes long.
host::Why DigestHeld(long long size, unsigned char* out) {
  DigestBegin();
  for (long long at = 0; at < size;) {
    int chunk = size - at < static_cast<long long>(sizeof g_chunk) ? static_cast<int>(size - at)
                                                                   : static_cast<int>(sizeof g_chunk);
    host::Why why = disk::ReadHeld(at, g_chunk, chunk);
    if (why != host::kWhyNone) return why;
    DigestAdd(g_chunk, static_cast<size_t>(chunk));
    at += chunk;
  }
  DigestEnd(out);
  return host::kWhyNone;
}

// The checks of the held map, in order; kUpdated when it is to be written.
// Leaves the bytes where the block goes in g_before.
Update Check(const disk::Held& held, long long offset, const unsigned char* data, int size,
             const Expected* expected) {
  if (held.size < offset + size) return kUpdateTooShort;
  host::Why why = disk::ReadHeld(offset, g_before, size);
  if (why != host::kWhyNone) return Unreadable(why);
  if (expected == nullptr)
    return memcmp(g_before, data, static_cast<size_t>(size)) == 0 ? kUpdateAlreadyDone : kUpdated;
  if (held.size != expected->size) return kUpdateOtherVersion;
  unsigned char digest[kDigestSize];
  why = DigestHeld(held.size, digest);
  if (why != host::kWhyNone) return Unreadable(why);
  if (memcmp(digest, expected->corrected, kDigestSize) == 0) return kUpdateAlreadyDone;
  if (memcmp(digest, expected->original, kDigestSize) != 0) return kUpdateOtherVersion;
  return kUpdated;
}

// Saves the held file as `backup`: what stopped runs left beside it settled
// first, then a complete copy beside the backup's name that takes it in one
// step, on disk before the map changes. An older backup is given up only for
// a complete one. kUpdated once on disk; kUpdateNoBackup when the names are
// as they were, or only the new backup went unconfirmed; kUpdateFailed when
// the older backup was kept aside and the disk did not confirm it or it
// could not be put back: the record that covers it must stay.
Update SaveBackup(const char* path, const char* backup, const char* kept) {
  if (!SettleLeftovers(path, backup)) return kUpdateNoBackup;
  if (disk::CopyHeld(backup, kCopySuffix, 0, nullptr, 0) != host::kWhyNone) return kUpdateNoBackup;
  // What stood at the backup's name, not the patch's own, is kept aside
  // first; the copy is complete by then.
  bool aside = kept != nullptr;
  bool moved = aside && disk::MoveAside(backup, kept) == host::kWhyNone;
  if ((aside && !moved) || disk::Place(backup, kCopySuffix, backup) != host::kWhyNone) {
    disk::RemoveOwn(backup, kCopySuffix);
    bool back = !moved || disk::MoveAside(kept, backup) == host::kWhyNone;
    bool flushed = disk::FlushChanges();
    return back && (flushed || !moved) ? kUpdateNoBackup : kUpdateFailed;
  }
  if (disk::FlushChanges()) return kUpdated;
  // Not confirmed: with the older backup kept aside, the record that says
  // where must stay; else the map is as it was, and only its backup failed.
  return moved ? kUpdateFailed : kUpdateNoBackup;
}

// Puts the whole map back from its backup, as a copy that takes its name.
void PutBackWhole(const char* path, const char* backup) {
  disk::Held held;
  disk::HoldFile(backup, true, &held);
  bool copied = held.kind == disk::kFile && disk::CopyHeld(path, kPartSuffix, 0, nullptr, 0) == host::kWhyNone;
  if (held.kind == disk::kFile) disk::LetGo();
  if (copied && disk::Place(path, kPartSuffix, path) != host::kWhyNone) disk::RemoveOwn(path, kPartSuffix);
  disk::FlushChanges();
}

}  // namespace

Update MapRefusal(disk::Kind kind, host::Why why) {
  if (kind != disk::kCannotTell) return kUpdateNoFile;
  switch (why) {
    case host::kWhyHeld:
      return kUpdateInUse;
    case host::kWhyDenied:
      return kUpdateReadOnly;
    default:
      break;
  }
  return kUpdateNoFile;
}

Update UpdateMap(const char* path, const char* backup, long long offset, const unsigned char* data, int size,
                 const Expected* expected, const char* kept, RoomFor room) {
  if (offset < 0 || size < 0 || size > kWindowMax || (size > 0 && data == nullptr)) return kUpdateTooShort;
  // Held from the checks to the write, no one else writing meanwhile.
  disk::Held held;
  disk::HoldFile(path, false, &held);
  if (held.kind != disk::kFile) return MapRefusal(held.kind, held.why);
  // Every check before the backup: a map that is not corrected keeps its
  // older backup as it was.
  Update result = Check(held, offset, data, size, expected);
  // A shared map's corrected copy needs the room of a second copy of it.
  if (result == kUpdated && held.shared && room != nullptr && !room(held.size)) result = kUpdateNoRoom;
  if (result == kUpdated) result = SaveBackup(path, backup, kept);
  if (result != kUpdated) {
    disk::LetGo();
    return result;
  }
  if (held.shared) {
    // Corrected as a copy that takes the name, the link itself and not what
    // it leads to: the other names keep what they hold, and a failure
    // leaves the map as it was. Let go first: an open second link would
    // keep the name from being replaced.
    bool copied = disk::CopyHeld(path, kPartSuffix, offset, data, size) == host::kWhyNone;
    disk::LetGo();
    bool placed = copied && disk::Place(path, kPartSuffix, path) == host::kWhyNone;
    if (copied && !placed) disk::RemoveOwn(path, kPartSuffix);
    return placed && disk::FlushChanges() ? kUpdated : kUpdateFailed;
  }
  if (disk::WriteHeld(offset, data, size) == host::kWhyNone) {
    disk::LetGo();
    return kUpdated;
  }
  // Back as it was: the bytes it held where the block went, or else the
  // whole file from its backup.
  bool restored = disk::WriteHeld(offset, g_before, size) == host::kWhyNone;
  disk::LetGo();
  if (!restored) PutBackWhole(path, backup);
  return kUpdateFailed;
}

}  // namespace zq
