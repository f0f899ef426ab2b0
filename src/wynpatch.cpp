#include "wynpatch.h"

#include <string.h>

#include "map_identity.h"
#include "map_update.h"
#include "misc.h"
#include "disk.h"
#include "record.h"
#include "resources.h"
#include "room.h"

namespace zq {

namespace {

// The map's bytes where the block goes, as the look before its change found
// them. Static storage: a block may be large.
const int kWindowMax = 1 << 20;
unsigned char g_window[kWindowMax];

// What the disk short of room needs and has, as the room's count found it.
Shortfall g_shortfall;

bool RoomForCopy(long long bytes) { return RoomForMore(bytes, &g_shortfall); }

// Notes in the record, on disk, what the map holds before it changes: the
// record must cover every change before it is made. Returns the update's
// outcome when the map cannot change (nothing noted), else kUpdated; sets
// `*told` when it has said why itself.
Update RecordMap(const char* target, const char* backup, const unsigned char* block, int size, bool* told,
                 char* kept, int kept_size) {
  kept[0] = '\0';
  int why = host::kWhyNone;
  switch (ReadRecord(&why)) {
    case kRecordFound:
    case kRecordMissing:
    case kRecordEmpty:
      break;
    case kRecordUnreadable:
      if (why == host::kWhyHeld) return kUpdateInUse;
      if (why != host::kWhyFailed) return kUpdateNoBackup;
      // A record that cannot be read whole is as good as damaged.
      [[fallthrough]];
    case kRecordDamaged: {
      char name[kRecordNameSize];
      RecordName(name);
      SayTextOr(kMsgRecordDamaged, kMsgCannotWrite, name);
      *told = true;
      return kUpdateFailed;
    }
  }
  if (size > kWindowMax) return kUpdateNoBackup;
  disk::Look look;
  // A map an earlier run corrected, as a second run finds it, is known by
  // its block alone: the record says what it held.
  bool recorded = FindInRecord(target, static_cast<int>(strlen(target))) != nullptr;
  bool corrected = false;
  if (recorded) {
    disk::LookAt(target, kCorrectionOffset, g_window, size, &look, true);
    corrected = look.kind == disk::kFile && memcmp(g_window, block, static_cast<size_t>(size)) == 0;
  }
  RecordEntry entry = {};
  entry.name = target;
  entry.name_length = static_cast<int>(strlen(target));
  // What the map's change takes: a whole copy as its backup.
  long long map_bytes = 0;
  if (!corrected) {
    disk::LookAt(target, kCorrectionOffset, g_window, size, &look);
    // No file, a folder, a link to nothing, or what cannot be told.
    if (look.kind == disk::kCannotTell || look.size < 0) return MapRefusal(look.kind, look.why);
    if (memcmp(g_window, block, static_cast<size_t>(size)) == 0) {
      // Corrected already: by an earlier run, whose entry stands, or before
      // the patch ever ran.
      corrected = recorded;
      entry.before = kBeforePatchContent;
    } else {
      entry.before = kBeforeFile;
      map_bytes = look.size;
    }
  }
  // The room of the whole run, before its first change.
  int archive_size = 0;
  const unsigned char* archive = OpenResource(101, archive_size);
  if (!RoomForRun(archive, archive_size, target, map_bytes, &g_shortfall))
    return kUpdateNoRoom;
  if (corrected) return kUpdated;
  entry.size = look.size;
  memcpy(entry.digest, look.digest, kDigestSize);
  DigestOf(g_window, static_cast<size_t>(size), entry.window_digest);
  // A backup that is not the patch's own (the player's, another tool's,
  // another patch's) is never written over: it is kept beside itself.
  RecordEntry saved = {};
  bool keep = false;
  if (entry.before == kBeforeFile) {
    disk::Look older;
    disk::LookAt(backup, kCorrectionOffset, g_window, size, &older);
    if (older.kind == disk::kFile && older.size >= 0) {
      saved.before = kBeforeBackup;
      saved.name = backup;
      saved.name_length = static_cast<int>(strlen(backup));
      saved.size = older.size;
      memcpy(saved.digest, older.digest, kDigestSize);
      DigestOf(g_window, static_cast<size_t>(size), saved.window_digest);
      keep = !SavedByPatch(target, entry.name_length, saved.size, saved.digest, saved.window_digest);
      if (keep && !KeptName(backup, kept, kept_size)) return kUpdateNoBackup;
    } else if (older.kind != disk::kNothing) {
      // A link, a folder, or what cannot be told: never written over.
      return kUpdateNoBackup;
    }
  }
  // A disk that refuses the record (mounted read-only, the folder closed to
  // the account) would refuse the map's change the same way.
  int refused = host::kWhyFailed;
  if (AddToRecord(entry) && (!keep || AddToRecord(saved)) && CommitRecord(&refused))
    return kUpdated;
  kept[0] = '\0';
  return refused == host::kWhyDenied ? kUpdateReadOnly : kUpdateNoBackup;
}

}  // namespace

bool apply_wynpatch() {
  const char* target = kCorrectionTarget;
  char backup[sizeof kCorrectionTarget + 4];
  BackupName(target, backup, sizeof backup);
  int size = 0;
  const unsigned char* block = OpenResource(100, size);
  // The map the patch maker made the correction for, when the build says.
  int record_size = 0;
  const unsigned char* record = OpenResource(102, record_size);
  Expected expected;
  bool known = ReadMapIdentity(record, record_size, &expected);

  LineBreaker();
  SayText(kMsgSearching, target);
  if (block == nullptr) {
    // Nothing to write from: the target is left alone and the run cancels.
    Say(kMsgFileNotFound);
    return false;
  }
  // Every check of the map comes before its backup, so a map that is not
  // corrected keeps its older backup as it was. A map that already holds the
  // block (a second run) is left alone, and so is its backup, which still
  // holds the original; it reads as corrected, the same as a first run.
  bool told = false;
  static char kept[sizeof kCorrectionTarget + 64];
  Update outcome = RecordMap(target, backup, block, size > 0 ? size : 0, &told, kept, sizeof kept);
  if (told) return false;
  if (outcome == kUpdated) {
    outcome = UpdateMap(target, backup, kCorrectionOffset, block, size > 0 ? size : 0,
                        known ? &expected : nullptr, kept[0] != '\0' ? kept : nullptr, RoomForCopy);
    // A map refused before its backup needs no record: one this run began
    // goes again. A map whose write failed once its backup was made keeps
    // it: it covers that backup and what stood at its name, kept aside,
    // which the take-back (or the next run) settles.
    if (outcome != kUpdated && outcome != kUpdateAlreadyDone && outcome != kUpdateFailed && RecordBegunThisRun())
      RemoveRecord();
  }
  switch (outcome) {
    case kUpdated:
    case kUpdateAlreadyDone:
      break;
    case kUpdateFailed:
      SayText(kMsgCannotWrite, target);
      return false;
    case kUpdateNoFile:
      Say(kMsgFileNotFound);
      return false;
    case kUpdateOtherVersion:
      SayOr(kMsgOtherVersion, kMsgFileNotFound);
      return false;
    case kUpdateReadOnly:
      SayOr(kMsgReadOnly, kMsgFileNotFound);
      return false;
    case kUpdateInUse:
      SayOr(kMsgInUse, kMsgFileNotFound);
      return false;
    case kUpdateTooShort:
      SayOr(kMsgTooShort, kMsgFileNotFound);
      return false;
    case kUpdateNoBackup:
      SayOr(kMsgNoBackup, kMsgFileNotFound);
      return false;
    case kUpdateNoRoom:
      SayShortOfRoom(g_shortfall);
      return false;
  }

  Say(kMsgFileFound);
  if (size == 1)
    SayNumbers(kMsgOneByteCorrected, kCorrectionOffset, 0, 1);
  else
    SayNumbers(kMsgBytesCorrected, size, kCorrectionOffset, 2);
  Say(kMsgInformation);
  Say(kMsgAdviceCaverns);
  Say(kMsgAdviceSavedGames);
  return true;
}

}  // namespace zq
