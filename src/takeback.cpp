#include "takeback.h"

#include <string.h>

#include "archive.h"
#include "misc.h"
#include "names.h"
#include "disk.h"
#include "record.h"
#include "resources.h"
#include "settling.h"
#include "takeback_record.h"
#include "wynpatch.h"

namespace zq {

namespace {

// Static storage: an entry holds a name buffer of its own.
Entry entry;

// How one name ended.
enum Verdict {
  kPutBack,           // the player's file is back from its backup
  kRemoved,           // the patch had made it: gone
  kAsBefore,          // nothing to do: as the player had it
  kChangedSince,      // not what the patch left there: left
  kBackupNotFitting,  // what the patch left, but its backup is gone or changed: left
  kNotRecorded,       // the record does not name it: left
  kHeld,              // held by another program: left
  kDenied,            // not open to this account: left
  kFailed,            // could not be looked at or changed: left
};

Verdict FromWhy(int why) {
  switch (why) {
    case host::kWhyHeld:
      return kHeld;
    case host::kWhyDenied:
      return kDenied;
    default:
      return kFailed;
  }
}

Verdict Done(host::Why why, Verdict done) { return why == host::kWhyNone ? done : FromWhy(why); }

// Tells how one name ended; returns whether it is now as before the patch.
bool Report(Verdict verdict, const char* shown) {
  switch (verdict) {
    case kPutBack:
      SayText(kMsgPutBack, shown);
      return true;
    case kRemoved:
      SayText(kMsgRemovedNew, shown);
      return true;
    case kAsBefore:
      SayText(kMsgAsBefore, shown);
      return true;
    case kChangedSince:
      SayText(kMsgChangedSince, shown);
      break;
    case kBackupNotFitting:
      SayTextOr(kMsgBackupNotFitting, kMsgChangedSince, shown);
      break;
    case kNotRecorded:
      SayTextOr(kMsgNotRecorded, kMsgChangedSince, shown);
      break;
    case kHeld:
      SayTextOr(kMsgHeld, kMsgCannotTakeBack, shown);
      break;
    case kDenied:
      SayTextOr(kMsgDenied, kMsgCannotTakeBack, shown);
      break;
    case kFailed:
      SayText(kMsgCannotTakeBack, shown);
      break;
  }
  return false;
}

bool SameDigest(const unsigned char* a, const unsigned char* b) { return memcmp(a, b, kDigestSize) == 0; }

// Whether a look found a regular file of `size` bytes whose content outside
// the window has the digest `digest`.
bool Holds(const disk::Look& look, long long size, const unsigned char* digest) {
  return look.kind == disk::kFile && look.size == size && SameDigest(look.digest, digest);
}

bool WindowHas(const unsigned char* window, int size, const unsigned char* digest) {
  unsigned char found[kDigestSize];
  DigestOf(window, static_cast<size_t>(size), found);
  return SameDigest(found, digest);
}

// The bytes at the map's window, as a look read them.
const int kWindowMax = 1 << 20;
unsigned char g_window[kWindowMax];

// Takes back one name: `written` is what the patch writes there (`size`
// bytes of digest `digest`) or, for the map, its correction `block` of
// `block_size` bytes at `offset`.
struct PatchWrote {
  long long size;
  const unsigned char* digest;
  const unsigned char* block;  // the map's correction, or null for a file
  int block_size;
  long long offset;
};

// Puts back under `backup`, once it is free, what stood there before the
// patch first replaced its file and was kept beside it: `done` when that
// is done or there is nothing to do, else why not (the name is not yet as
// before: a later run finishes it).
Verdict RestoreKept(const char* backup, const PatchWrote& w, Verdict done) {
  const RecordEntry* e = FindInRecord(backup, static_cast<int>(strlen(backup)));
  char kept[kUtf8PathSize + 64];
  if (e == nullptr || e->before != kBeforeBackup || !KeptName(backup, kept, sizeof kept)) return done;
  disk::Look look;
  disk::LookAt(kept, w.offset, g_window, w.block_size, &look);
  // Never moved aside (the run stopped first), or put back already.
  if (look.kind == disk::kNothing) return done;
  if (look.kind == disk::kCannotTell) return FromWhy(look.why);
  if (!Holds(look, e->size, e->digest) || (w.block != nullptr && !WindowHas(g_window, w.block_size, e->window_digest)))
    return kFailed;
  // Never over what stands at the name since (it is the player's).
  return Done(disk::MoveAside(kept, backup), done);
}

// The name holds what the player had: its backup, when it holds what the
// record says stood at the name before some run of the patch changed it
// (made by the patch, whichever run), is the patch's own, and goes; then
// what stood at the backup's name before the patch is put back.
Verdict DropOwnBackup(const char* name, const char* backup, const PatchWrote& w) {
  disk::Look saved;
  disk::LookAt(backup, w.offset, g_window, w.block_size, &saved);
  if (saved.kind == disk::kCannotTell) return FromWhy(saved.why);
  if (saved.kind == disk::kFile) {
    unsigned char window_digest[kDigestSize];
    if (w.block != nullptr) DigestOf(g_window, static_cast<size_t>(w.block_size), window_digest);
    if (!SavedByPatch(name, static_cast<int>(strlen(name)), saved.size, saved.digest,
                      w.block != nullptr ? window_digest : nullptr))
      return kAsBefore;
    host::Why removed = disk::RemoveFile(backup);
    if (removed != host::kWhyNone) return FromWhy(removed);
  }
  return RestoreKept(backup, w, kAsBefore);
}

Verdict TakeBackName(const char* name, const char* backup, const PatchWrote& w) {
  if (!SettleLeftovers(name, backup)) return kFailed;
  const RecordEntry* record = FindInRecord(name, static_cast<int>(strlen(name)));
  // What the record keeps of a backup's name says nothing of a file there.
  if (record != nullptr && record->before == kBeforeBackup) record = nullptr;
  disk::Look file;
  disk::LookAt(name, w.offset, g_window, w.block_size, &file);
  if (file.kind == disk::kCannotTell) return FromWhy(file.why);
  if (record == nullptr) {
    // The record covers every change before it is made: a name it does not
    // name was never changed, unless it holds what the patch writes, which
    // tells of entries the record has lost (it is then left, and so is the
    // record).
    bool patch_content = w.block == nullptr
                             ? Holds(file, w.size, w.digest)
                             : file.kind == disk::kFile &&
                                   memcmp(g_window, w.block, static_cast<size_t>(w.block_size)) == 0;
    return patch_content ? kNotRecorded : kAsBefore;
  }
  switch (record->before) {
    case kBeforePatchContent:
      // The player's own content before the patch: theirs to keep.
      return kAsBefore;
    case kBeforeNothing: {
      if (file.kind == disk::kNothing) return kAsBefore;
      if (w.block != nullptr || !Holds(file, w.size, w.digest)) return kChangedSince;
      return Done(disk::RemoveFile(name), kRemoved);
    }
    case kBeforeFile:
    case kBeforeBackup:
      break;
    case kBeforeNoFolder:
      return kAsBefore;  // a folder's entry: never found for a file
  }
  // What the player had is there already: the patch never got to it, or
  // an earlier take-back put it back. A backup the patch made of it (a
  // run stopped before the change it was made for) goes.
  bool window_as_before = w.block == nullptr || WindowHas(g_window, w.block_size, record->window_digest);
  if (Holds(file, record->size, record->digest) && window_as_before) return DropOwnBackup(name, backup, w);
  bool patched = w.block == nullptr
                     ? Holds(file, w.size, w.digest)
                     : Holds(file, record->size, record->digest) &&
                           memcmp(g_window, w.block, static_cast<size_t>(w.block_size)) == 0;
  if (!patched) return kChangedSince;
  disk::Look saved;
  disk::LookAt(backup, w.offset, g_window, w.block_size, &saved);
  if (saved.kind == disk::kCannotTell) return FromWhy(saved.why);
  bool fits = Holds(saved, record->size, record->digest) &&
              (w.block == nullptr || WindowHas(g_window, w.block_size, record->window_digest));
  if (!fits) return kBackupNotFitting;
  host::Why moved = disk::MoveOver(backup, name);
  if (moved != host::kWhyNone) return FromWhy(moved);
  return RestoreKept(backup, w, kPutBack);
}

// Takes one name of the take-back record back; returns whether it is now
// as before, and sets `*settled` false when what the record says of it
// still matters (the record must stay).
bool TakeBackEntry(const Entry& e, bool* settled) {
  char name[kUtf8PathSize];
  char backup[kUtf8PathSize + 4];
  Written written;
  // The patch never writes a name it refuses: such a record entry (a build
  // that skipped its checks) is told, and nothing touches the disk.
  if (!ReadWritten(e, &written) || !IsSafeName(e.name, e.name_length) ||
      !NameToUtf8(e.name, name, sizeof name) || !BackupName(name, backup, sizeof backup)) {
    if (!NameToUtf8(e.name, name, sizeof name)) name[0] = '\0';
    MakeShowable(name);
    SayText(kMsgCannotTakeBack, name);
    return false;
  }
  PatchWrote w = {written.size, written.digest, nullptr, 0, 0};
  Verdict verdict = TakeBackName(name, backup, w);
  MakeShowable(name);
  bool as_before = Report(verdict, name);
  if (!as_before) *settled = false;
  return as_before;
}

// Takes back the folder of the record's entry `e`, which the patch made:
// removed when empty, left when it holds anything else (the player's files,
// a backup, another patch's) or when anything but a folder stands there.
// Returns false, having told why, when it could not be removed for another
// reason: the record then stays for a later take-back.
bool TakeBackFolder(const RecordEntry& e) {
  char stored[kUtf8PathSize];
  char name[kUtf8PathSize];
  int bad_at = 0;
  int length = NameFromUtf8(e.name, e.name_length, stored, sizeof stored, &bad_at);
  // Only a folder the patch could have made: nothing else touches the disk.
  if (length <= 0 || !IsSafeName(stored, length) || !NameToUtf8(stored, name, sizeof name)) return true;
  host::Why why = host::kWhyNone;
  if (disk::RemoveFolder(name, &why) != disk::kCannotTell) return true;
  MakeShowable(name);
  Report(FromWhy(why), name);
  return false;
}

// Takes back the folders the patch made, once their files are gone, deepest
// first: a folder's own folders have longer names. False when one that
// could be removed stays.
bool TakeBackFolders() {
  bool settled = true;
  for (int below = kUtf8PathSize;;) {
    int longest = 0;
    for (int n = 0; const RecordEntry* e = RecordEntryAt(n); ++n)
      if (e->before == kBeforeNoFolder && e->name_length < below && e->name_length > longest)
        longest = e->name_length;
    if (longest == 0) return settled;
    for (int n = 0; const RecordEntry* e = RecordEntryAt(n); ++n)
      if (e->before == kBeforeNoFolder && e->name_length == longest && !TakeBackFolder(*e)) settled = false;
    below = longest;
  }
}

// Says why the take-back cannot start here; false when it can.
bool CannotStart() {
  int why = host::kWhyNone;
  char name[kRecordNameSize];
  RecordName(name);
  switch (ReadRecord(&why)) {
    case kRecordFound:
      return false;
    case kRecordEmpty:
      // Begun by a patch stopped before its first change: it describes
      // nothing, and goes.
      if (RemoveRecord()) disk::Flush();
      SayOr(kMsgNoRecord, kMsgTakeBackCancelled);
      return true;
    case kRecordMissing:
      // Run from the wrong folder, or after the record was taken back.
      if (disk::HasNameLike(kRecordPrefix, kRecordSuffix))
        SayOr(kMsgOtherRecord, kMsgTakeBackCancelled);
      else
        SayOr(kMsgNoRecord, kMsgTakeBackCancelled);
      return true;
    case kRecordDamaged:
      SayTextOr(kMsgRecordDamaged, kMsgTakeBackCancelled, name);
      return true;
    case kRecordUnreadable:
      // A record that cannot be read whole is as good as damaged; one the
      // game or the account keeps closed says what to do.
      if (why == host::kWhyFailed)
        SayTextOr(kMsgRecordDamaged, kMsgTakeBackCancelled, name);
      else
        Report(FromWhy(why), name);
      return true;
  }
  return true;
}

}  // namespace

void take_back_patch() {
  int length = 0;
  const unsigned char* record = OpenResource(103, length);
  if (record == nullptr) length = 0;
  int block_size = 0;
  const unsigned char* block = OpenResource(100, block_size);

  LineBreaker();
  // Nothing is taken back without the record of what the patch did here.
  if (CannotStart()) return;
  int count = ReadEntryCount(record, length);
  if (count < 0) count = 0;
  // The files, then the map, as many lines as the count says.
  SayNumbers(kMsgTakingBackCount, count + 1, 0, 1);
  int as_before = 0;
  bool settled = true;
  int cursor = kCountSize;
  for (int index = 1; index <= count; ++index) {
    if (!ReadEntry(record, length, &cursor, &entry)) break;
    as_before += TakeBackEntry(entry, &settled);
  }

  const char* map = kCorrectionTarget;
  char map_backup[sizeof kCorrectionTarget + 4];
  BackupName(map, map_backup, sizeof map_backup);
  if (block == nullptr || block_size > kWindowMax) {
    SayText(kMsgCannotTakeBack, map);
    settled = false;
  } else {
    PatchWrote w = {0, nullptr, block, block_size, kCorrectionOffset};
    Verdict verdict = TakeBackName(map, map_backup, w);
    bool back = Report(verdict, map);
    as_before += back;
    if (!back) settled = false;
  }
  // The folders last, each empty once its files are gone; they are not
  // counted: the totals count names.
  if (!TakeBackFolders()) settled = false;
  // As in the patch: the totals are the player's word that it is all on
  // disk. Only then has the record served: a later take-back finds nothing
  // to do, and a later patch starts afresh.
  if (!disk::Flush()) {
    SayOr(kMsgTakeBackNotOnDisk, 0);
    as_before = 0;
  } else if (settled && RemoveRecord()) {
    disk::Flush();
  }
  SayNumbers(kMsgTakeBackTotals, as_before, count + 1, 2);
}

}  // namespace zq
