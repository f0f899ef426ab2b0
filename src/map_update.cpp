#include "map_update.h"

#include <string.h>

#include "digest.h"
#include "leftovers.h"
#include "platform/platform.h"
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
    host::Why why = host::ReadHeld(at, g_chunk, chunk);
    if (why != host::kWhyNone) return why;
    DigestAdd(g_chunk, static_cast<size_t>(chunk));
    at += chunk;
  }
  DigestEnd(out);
  return host::kWhyNone;
}

// The checks of the held map, in order; kUpdated when it is to be written.
// Leaves the bytes where the block goes in g_before.
Update Check(const host::Held& held, long long offset, const unsigned char* data, int size,
             const Expected* expected) {
  if (held.size < offset + size) return kUpdateTooShort;
  host::Why why = host::ReadHeld(offset, g_before, size);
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
// a complete one.
bool SaveBackup(const char* path, const char* backup, const char* kept) {
  if (!SettleLeftovers(path, backup)) return false;
  if (host::CopyHeld(backup, kCopySuffix, 0, nullptr, 0) != host::kWhyNone) return false;
  // What stood at the backup's name, not the patch's own, is kept aside
  // first; the copy is complete by then.
  bool aside = kept != nullptr;
  if ((aside && host::MoveAside(backup, kept) != host::kWhyNone) ||
      host::Place(backup, kCopySuffix, backup) != host::kWhyNone) {
    host::RemoveOwn(backup, kCopySuffix);
    if (aside) host::MoveAside(kept, backup);
    host::FlushChanges();
    return false;
  }
  return host::FlushChanges();
}

// Puts the whole map back from its backup, as a copy that takes its name.
void PutBackWhole(const char* path, const char* backup) {
  host::Held held;
  host::HoldFile(backup, true, &held);
  bool copied = held.kind == host::kFile && host::CopyHeld(path, kPartSuffix, 0, nullptr, 0) == host::kWhyNone;
  if (held.kind == host::kFile) host::LetGo();
  if (copied && host::Place(path, kPartSuffix, path) != host::kWhyNone) host::RemoveOwn(path, kPartSuffix);
  host::FlushChanges();
}

}  // namespace

Update MapRefusal(host::Kind kind, host::Why why) {
  if (kind != host::kCannotTell) return kUpdateNoFile;
  switch (why) {
    case host::kWhyHeld:
      return kUpdateInUse;
    case host::kWhyDenied:
      return kUpdateReadOnly;
    case host::kWhyNone:
    case host::kWhyFailed:
    case host::kWhyFull:
      break;
  }
  return kUpdateNoFile;
}

Update UpdateMap(const char* path, const char* backup, long long offset, const unsigned char* data, int size,
                 const Expected* expected, const char* kept, RoomFor room) {
  if (offset < 0 || size < 0 || size > kWindowMax || (size > 0 && data == nullptr)) return kUpdateTooShort;
  // Held from the checks to the write, no one else writing meanwhile.
  host::Held held;
  host::HoldFile(path, false, &held);
  if (held.kind != host::kFile) return MapRefusal(held.kind, held.why);
  // Every check before the backup: a map that is not corrected keeps its
  // older backup as it was.
  Update result = Check(held, offset, data, size, expected);
  // A shared map's corrected copy needs the room of a second copy of it.
  if (result == kUpdated && held.shared && room != nullptr && !room(held.size)) result = kUpdateNoRoom;
  if (result == kUpdated && !SaveBackup(path, backup, kept)) result = kUpdateNoBackup;
  if (result != kUpdated) {
    host::LetGo();
    return result;
  }
  if (held.shared) {
    // Corrected as a copy that takes the name, the link itself and not what
    // it leads to: the other names keep what they hold, and a failure
    // leaves the map as it was. Let go first: an open second link would
    // keep the name from being replaced.
    bool copied = host::CopyHeld(path, kPartSuffix, offset, data, size) == host::kWhyNone;
    host::LetGo();
    bool placed = copied && host::Place(path, kPartSuffix, path) == host::kWhyNone;
    if (copied && !placed) host::RemoveOwn(path, kPartSuffix);
    return placed && host::FlushChanges() ? kUpdated : kUpdateFailed;
  }
  if (host::WriteHeld(offset, data, size) == host::kWhyNone) {
    host::LetGo();
    return kUpdated;
  }
  // Back as it was: the bytes it held where the block went, or else the
  // whole file from its backup.
  bool restored = host::WriteHeld(offset, g_before, size) == host::kWhyNone;
  host::LetGo();
  if (!restored) PutBackWhole(path, backup);
  return kUpdateFailed;
}

}  // namespace zq
