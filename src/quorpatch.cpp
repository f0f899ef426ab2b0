#include "quorpatch.h"

#include <string.h>

#include "archive.h"
#include "file_change.h"
#include "file_set.h"
#include "frames.h"
#include "misc.h"
#include "names.h"
#include "disk.h"
#include "record.h"
#include "resources.h"
#include "settling.h"

namespace zq {

namespace {

// Files are changed a batch at a time so that one flush to disk serves many
// of them: the host writes a batch's new contents and backups, flushes them,
// then puts them in place; the stage then reports them in archive order.
// A batch of 6 MiB keeps the player's screen going on a slow disk and the
// memory of a batch's names and record entries small; larger ones save a
// few flushes (5% of a run of 20,000 small files), no more.
const int kBatchFiles = 4096;
const long long kBatchBytes = 6 << 20;
// The UTF-8 names of one batch: each entry keeps its path, its backup name
// and, when they differ, the path as shown.
const int kPoolSize = 1 << 20;
const int kRoomForOneEntry = 4 * (kUtf8PathSize + 32);

// What a pending entry's change is when it has none in the batch.
const int kRefused = -1;   // refused before the disk, or not covered by the record
const int kFoundNew = -2;  // found holding its new content already: left alone
const int kDiskFilled = -3;    // not covered by the record, its disk full

struct Pending {
  const char* shown;  // UTF-8, with control characters made harmless
  int change;         // index in `changes`; kRefused before the disk; kFoundNew
  unsigned long long name_hash;  // of the folded name, for `changed`
};

// Names that pending entries write (their files and backups) and the folders
// those lie in, as hashes of their folded forms: an entry that meets one must
// wait for the batch. Two names that happen to share a hash cost a flush.
// A table is never more than half full: a batch that would fill it more is
// placed first.
const int kSeenSlots = 1 << 15;
struct Seen {
  unsigned long long hash[kSeenSlots];
  unsigned generation[kSeenSlots];  // a slot of an older batch counts as empty
  int used;                         // slots of this batch
};

struct Batch {
  Replacement changes[kBatchFiles];
  disk::Pieces pieces[kBatchFiles];  // of changes whose content is compressed
  Pending pending[kBatchFiles];
  int change_count;
  int pending_count;
  long long bytes;
  char pool[kPoolSize];
  int pool_used;
  Seen written, folders;
  unsigned generation;
};

// Static storage: the batch is large and the stage runs once.
Batch batch = {};
SetEntry entry;

// Names this run has changed, as a filter of their folded forms: the same
// name met again later in the archive replaces the file again but keeps the
// backup the first change made, which holds what the player had. A name the
// filter may hold is confirmed against the archive's earlier entries, so a
// name only seems changed when an entry before it has that name.
const int kChangedBits = 1 << 22;
unsigned char changed[kChangedBits / 8];
// Whether a bit of `changed` was set since it was last cleared: a filter
// never set is not cleared, so that its pages are never brought in.
bool changed_set = false;

FileSet set = {};

int ChangedBit(unsigned long long h, int i) {
  unsigned long long step = (h >> 32) | 1;
  return static_cast<int>((h + static_cast<unsigned long long>(i) * step) & (kChangedBits - 1));
}

void NoteChanged(unsigned long long h) {
  for (int i = 0; i < 3; ++i) {
    int bit = ChangedBit(h, i);
    changed[bit >> 3] = static_cast<unsigned char>(changed[bit >> 3] | (1 << (bit & 7)));
    changed_set = true;
  }
}

bool MayHaveChanged(unsigned long long h) {
  for (int i = 0; i < 3; ++i) {
    int bit = ChangedBit(h, i);
    if (!(changed[bit >> 3] & (1 << (bit & 7)))) return false;
  }
  return true;
}

// Whether an entry before the one at `end` has the folded name `folded`.
bool NamedEarlier(const char* folded, int length, int end) {
  static SetEntry earlier;
  static char name[kUtf8PathSize];
  static char other[kUtf8PathSize];
  int cursor = FirstEntry(set);
  while (cursor < end && NextEntry(set, &cursor, &earlier)) {
    const Entry& e = earlier.entry;
    if (!IsSafeName(e.name, e.name_length) || !NameToUtf8(e.name, name, sizeof name)) continue;
    int n = FoldCase(name, static_cast<int>(strlen(name)), other, sizeof other);
    if (n == length && memcmp(other, folded, static_cast<size_t>(length)) == 0) return true;
  }
  return false;
}

const char* Keep(const char* text) {
  size_t length = strlen(text);
  char* kept = batch.pool + batch.pool_used;
  memcpy(kept, text, length + 1);
  batch.pool_used += static_cast<int>(length) + 1;
  return kept;
}

unsigned Slot(const Seen& seen, unsigned long long h) {
  unsigned slot = static_cast<unsigned>(h) & (kSeenSlots - 1);
  while (seen.generation[slot] == batch.generation && seen.hash[slot] != h)
    slot = (slot + 1) & (kSeenSlots - 1);
  return slot;
}

bool Has(const Seen& seen, unsigned long long h) {
  return seen.generation[Slot(seen, h)] == batch.generation;
}

void Note(Seen& seen, unsigned long long h) {
  unsigned slot = Slot(seen, h);
  if (seen.generation[slot] == batch.generation) return;
  seen.generation[slot] = batch.generation;
  seen.hash[slot] = h;
  ++seen.used;
}

int Separators(const char* text, int length) {
  int count = 0;
  for (int k = 1; k < length; ++k) count += text[k] == '\\';
  return count;
}

// Whether noting this entry's names would fill a table past half.
bool SeenTablesFull(const char* folded, int length) {
  return batch.written.used + 2 > kSeenSlots / 2 ||
         batch.folders.used + Separators(folded, length) > kSeenSlots / 2;
}

// Whether an entry must wait for the batch to be in place: its file or its
// backup is a name that a pending entry writes, or a folder one lies in, or
// a folder it needs is such a name. Entries then see exactly what they would
// see one after another. `folded` is the folded backup name.
bool DependsOnBatch(const char* folded, int length) {
  for (int k = 1; k < length; ++k)
    if (folded[k] == '\\' && Has(batch.written, HashOf(folded, k))) return true;
  unsigned long long names[2] = {HashOf(folded, length - 4), HashOf(folded, length)};
  for (unsigned long long h : names)
    if (Has(batch.written, h) || Has(batch.folders, h)) return true;
  return false;
}

void NoteWritten(const char* folded, int length) {
  Note(batch.written, HashOf(folded, length - 4));
  Note(batch.written, HashOf(folded, length));
  for (int k = 1; k < length; ++k)
    if (folded[k] == '\\') Note(batch.folders, HashOf(folded, k));
}

// Whether `size` bytes at `data` have the digest `digest`: read a megabyte
// at a time, each let go once digested, as the check of the program does.
bool DigestIs(const unsigned char* data, int size, const unsigned char* digest) {
  unsigned char found[kDigestSize];
  DigestBegin();
  for (int done = 0; done < size;) {
    int chunk = size - done < (1 << 20) ? size - done : (1 << 20);
    DigestAdd(data + done, static_cast<size_t>(chunk));
    // Whole megabytes only: the rest goes once the file is written, and a
    // release costs more than a small file's digest.
    if (chunk == (1 << 20)) host::ReleasePayload(data + done, chunk);
    done += chunk;
  }
  DigestEnd(found);
  return memcmp(found, digest, kDigestSize) == 0;
}

// Whether the file `look` found holds the new content of `change`: told
// by the content's digest where the set lists it, else by digesting the
// content where it lies.
bool ShowsNew(const Replacement& change, const disk::Look& look) {
  if (look.size != change.size) return false;
  if (change.digest != nullptr) return memcmp(change.digest, look.digest, kDigestSize) == 0;
  return DigestIs(change.data, change.size, look.digest);
}

// Whether the record's disk said it was full while this batch was recorded.
bool record_full = false;

// Puts the segment in hand on disk, at once or with the batch's own flush;
// clears `*on_disk` when it may not be there, noting a full disk.
void Commit(bool at_once, bool* on_disk) {
  int why = host::kWhyNone;
  if (CommitRecord(&why, !at_once)) return;
  *on_disk = false;
  if (why == host::kWhyFull) record_full = true;
}

// Adds `entry` to the record's segment in hand, which goes to disk first
// when full (`*on_disk` false when it could not; at once when it names
// folders the batch makes, which are made before the batch's flush); false
// when it is not in.
bool Add(const RecordEntry& entry, bool* on_disk, bool names_folders) {
  if (AddToRecord(entry)) return true;
  Commit(names_folders, on_disk);
  return AddToRecord(entry);
}

// What stands at the backup's name of a file about to be replaced: 0 when
// there is nothing to keep (no file, or a backup the patch made itself),
// 1 when it is to be kept (its entry in `*out`, its kept name in `kept`),
// -1 when it cannot be kept (a link, a folder, what cannot be told or
// named): the file is then left as it is.
int BackupToKeep(const char* path, const char* backup, RecordEntry* out, char* kept, int kept_size) {
  // A stopped run's leftovers first: the backup may be what they leave. And
  // before this run's entry of the file: a swap's leftover is told by the
  // entries of the runs before, which an entry of this run would hide.
  if (!SettleLeftovers(path, backup)) return -1;
  disk::Look saved;
  disk::LookAt(backup, 0, nullptr, 0, &saved);
  if (saved.kind == disk::kNothing) return 0;
  if (saved.kind != disk::kFile || saved.size < 0) return -1;
  if (SavedByPatch(path, static_cast<int>(strlen(path)), saved.size, saved.digest, nullptr)) return 0;
  if (!KeptName(backup, kept, kept_size)) return -1;
  *out = {};
  out->before = kBeforeBackup;
  out->name = backup;
  out->name_length = static_cast<int>(strlen(backup));
  out->size = saved.size;
  memcpy(out->digest, saved.digest, kDigestSize);
  return 1;
}

// The folders the run has met, as hashes of their folded paths: those that
// stood (or could not be told) and those the record says the run makes, so
// that each is looked at once however many files it holds. Two folders that
// shared a hash would leave the second unrecorded: it would stay after the
// take-back, and nothing of the player's is lost. A table half full takes no
// more: a folder met then is looked at again for each file (and recorded
// again while missing, which the take-back reads as once).
const int kFolderSlots = 1 << 17;
enum Met : unsigned char { kMetNot, kMetStands, kMetMade };
struct Folders {
  unsigned long long hash[kFolderSlots];
  unsigned char met[kFolderSlots];
  int used;
} folders;

void ForgetFolders() {
  memset(folders.met, kMetNot, sizeof folders.met);
  folders.used = 0;
}

unsigned FolderSlot(unsigned long long h) {
  unsigned slot = static_cast<unsigned>(h) & (kFolderSlots - 1);
  while (folders.met[slot] != kMetNot && folders.hash[slot] != h) slot = (slot + 1) & (kFolderSlots - 1);
  return slot;
}

// Adds to the record the folders above `path`, a file not there yet, that
// are missing, outermost first, before the batch makes them (CreateDir): a
// folder the patch makes is named in the record before it is made. Whether
// one is there is asked of the names the host has at hand (a listing it
// made anyway, on Linux); one it cannot tell is not the run's to make. False
// when an entry cannot be added: the file then stays as it is, its folders
// unmade. `*makes` is set once an entry is added, and `*on_disk` cleared
// when a segment committed meanwhile may not be on disk.
bool RecordFolders(const char* path, bool* makes, bool* on_disk) {
  static char folder[kUtf8PathSize], folded[kUtf8PathSize], spelt[kUtf8PathSize];
  int length = static_cast<int>(strlen(path));
  bool above_made = false;
  for (int cut = 1; cut < length; ++cut) {
    if (path[cut] != '\\') continue;
    int n = FoldCase(path, cut, folded, sizeof folded);
    if (n < 0) return true;
    unsigned long long h = HashOf(folded, n);
    unsigned slot = FolderSlot(h);
    Met met = static_cast<Met>(folders.met[slot]);
    if (met == kMetNot) {
      memcpy(folder, path, static_cast<size_t>(cut));
      folder[cut] = '\0';
      met = kMetStands;
      // Below a folder the run makes, nothing stands yet.
      if (above_made || disk::SpellingOf(folder, 0, spelt, sizeof spelt) == 0) {
        RecordEntry entry = {};
        entry.before = kBeforeNoFolder;
        entry.name = folder;
        entry.name_length = cut;
        if (!Add(entry, on_disk, *makes)) return false;
        *makes = true;
        met = kMetMade;
      }
      if (folders.used < kFolderSlots / 2) {
        folders.hash[slot] = h;
        folders.met[slot] = met;
        ++folders.used;
      }
    }
    above_made = met == kMetMade;
  }
  return true;
}

// Notes in the record, on disk, what each file of the batch holds before it
// changes: nothing changes that the record does not cover. A file that
// cannot be looked at, or whose entry cannot be written, is left out of the
// batch (reported as not written). A name this run changed already has its
// entry from that change.
void RecordBatch() {
  static bool recorded[kBatchFiles];
  static bool found_new[kBatchFiles];
  bool on_disk = true;
  bool makes_folders = false;
  record_full = false;
  for (int i = 0; i < batch.change_count; ++i) {
    Replacement& change = batch.changes[i];
    found_new[i] = false;
    recorded[i] = change.backup == nullptr;
    if (recorded[i]) continue;
    disk::Look look;
    // Kept open for its change: the file is not opened again to be replaced.
    disk::LookAt(change.path, 0, nullptr, 0, &look, false, true);
    change.looked = true;
    change.found = look;
    RecordEntry entry = {};
    entry.name = change.path;
    entry.name_length = static_cast<int>(strlen(change.path));
    if (look.kind == disk::kNothing) {
      entry.before = kBeforeNothing;
    } else if ((look.kind == disk::kFile || look.kind == disk::kLink) && look.size >= 0) {
      entry.before = kBeforeFile;
      entry.size = look.size;
      memcpy(entry.digest, look.digest, kDigestSize);
      change.differs = look.kind == disk::kFile;
      if (ShowsNew(change, look)) {
        change.differs = false;
        // Not read again: its pages may go with those before it.
        if (change.data != nullptr) host::ReleasePayload(change.data, change.size);
        // Already new (a second run, or the player's own copy): left alone,
        // and not read again to be compared, once what a stopped run left
        // beside it is settled (its old content becomes its backup).
        found_new[i] = SettleLeftovers(change.path, change.backup);
        // An earlier run's entry of it stands: it says what the player had.
        recorded[i] = FindInRecord(entry.name, entry.name_length) != nullptr;
        if (recorded[i]) continue;
        entry.before = kBeforePatchContent;
      }
    } else {
      continue;  // a folder, a device, a link to nothing, or not known: it stays
    }
    if (entry.before == kBeforeFile) {
      // A backup that is not the patch's own (the player's, another tool's,
      // another patch's) is never written over: it is kept beside itself.
      static char kept[kUtf8PathSize + 64];
      RecordEntry saved;
      int keep = BackupToKeep(change.path, change.backup, &saved, kept, sizeof kept);
      if (keep < 0 || (keep > 0 && !Add(saved, &on_disk, makes_folders))) continue;
      if (keep > 0) change.kept = Keep(kept);
    }
    if (look.kind == disk::kNothing && !RecordFolders(change.path, &makes_folders, &on_disk)) continue;
    if (!Add(entry, &on_disk, makes_folders)) continue;
    recorded[i] = true;
  }
  // On disk before any of the batch's new contents is written, not with the
  // batch's flush: a new content written beside its file to swap names
  // with it then always has its file's entry on disk, so a swap's leftover
  // the record says nothing of is never this patch's, and stays.
  Commit(true, &on_disk);
  // Entries that may not be on disk cover nothing: their files stay, and
  // the folders they name are looked at again.
  static bool lost[kBatchFiles];
  for (int i = 0; i < batch.change_count; ++i) {
    lost[i] = !on_disk && recorded[i] && batch.changes[i].backup != nullptr;
    if (lost[i]) recorded[i] = false;
  }
  if (!on_disk) ForgetFolders();
  // What is left out moves up over it, and each entry follows its change.
  static int moved_to[kBatchFiles];
  int kept = 0;
  for (int i = 0; i < batch.change_count; ++i) {
    moved_to[i] = !recorded[i] ? (lost[i] && record_full ? kDiskFilled : kRefused) : found_new[i] ? kFoundNew : kept;
    if (moved_to[i] >= 0) batch.changes[kept++] = batch.changes[i];
  }
  batch.change_count = kept;
  for (int i = 0; i < batch.pending_count; ++i)
    if (batch.pending[i].change >= 0) batch.pending[i].change = moved_to[batch.pending[i].change];
}

// Puts the batch in place and reports its entries; returns how many were
// written.
int PlaceBatch() {
  RecordBatch();
  ReplaceFiles(batch.changes, batch.change_count);
  // The files looked at that the batch did not change (already new, left
  // out) were kept open for it all the same.
  disk::CloseKeptOpen();
  int written = 0;
  for (int i = 0; i < batch.pending_count; ++i) {
    const Pending& p = batch.pending[i];
    Change outcome = p.change >= 0           ? batch.changes[p.change].outcome
                     : p.change == kFoundNew ? kAlreadyNew
                                             : kUnchanged;
    // The run is ending: only what was done is told.
    if (outcome == kInterrupted) continue;
    bool ok = outcome != kUnchanged;
    bool full = p.change == kDiskFilled || (p.change >= 0 && batch.changes[p.change].why == host::kWhyFull);
    if (ok)
      SayText(kMsgExtracted, p.shown);
    else if (full)
      SayTextOr(kMsgDiskFull, kMsgCannotWrite, p.shown);
    else
      SayText(kMsgCannotWrite, p.shown);
    written += ok;
    if (outcome == kChangedWithBackup || outcome == kChangedNoBackup) NoteChanged(p.name_hash);
  }
  batch.change_count = 0;
  batch.pending_count = 0;
  batch.bytes = 0;
  batch.pool_used = 0;
  batch.written.used = 0;
  batch.folders.used = 0;
  ++batch.generation;
  return written;
}

// Adds one entry to the batch, placing the batch first when the entry
// depends on it or there is no room; returns the files written meanwhile.
// `start` is where the entry begins in the archive.
int AddEntry(const SetEntry& listed, int start) {
  const Entry& e = listed.entry;
  int written = 0;
  if (batch.pending_count == kBatchFiles || kPoolSize - batch.pool_used < kRoomForOneEntry)
    written += PlaceBatch();

  char name[kUtf8PathSize];
  char backup[kUtf8PathSize + 4];
  char folded[kUtf8PathSize + 4];
  int folded_length = -1;
  if (IsSafeName(e.name, e.name_length) && NameToUtf8(e.name, name, sizeof name) &&
      BackupName(name, backup, sizeof backup))
    folded_length = FoldCase(backup, static_cast<int>(strlen(backup)), folded, sizeof folded);
  if (folded_length < 0) {
    // Shown as stored, converted for the screen; nothing touches the disk.
    if (!NameToUtf8(e.name, name, sizeof name)) name[0] = '\0';
    MakeShowable(name);
    Pending& p = batch.pending[batch.pending_count++];
    p.shown = Keep(name);
    p.change = kRefused;
    p.name_hash = 0;
    return written;
  }
  if (DependsOnBatch(folded, folded_length) || SeenTablesFull(folded, folded_length))
    written += PlaceBatch();
  NoteWritten(folded, folded_length);
  // Known only once the batch that held an earlier entry of this name is in
  // place, which DependsOnBatch saw to.
  unsigned long long name_hash = HashOf(folded, folded_length - 4);
  bool changed_before = MayHaveChanged(name_hash) && NamedEarlier(folded, folded_length - 4, start);

  Pending& p = batch.pending[batch.pending_count++];
  const char* path = Keep(name);
  p.shown = MakeShowable(name) ? Keep(name) : path;
  p.change = batch.change_count++;
  p.name_hash = name_hash;
  Replacement& change = batch.changes[p.change];
  change.path = path;
  change.backup = changed_before ? nullptr : Keep(backup);
  change.kept = nullptr;
  change.data = e.data;
  change.size = e.size;
  change.digest = listed.digest;
  change.pieces = nullptr;
  if (listed.frame >= 0) {
    // Decoded only if it is written, as it is written.
    batch.pieces[p.change] = {BeginContent, NextPiece, listed.frame, listed.offset};
    change.pieces = &batch.pieces[p.change];
  }
  change.outcome = kUnchanged;
  change.why = host::kWhyNone;
  change.differs = false;
  change.looked = false;

  batch.bytes += e.size;
  if (batch.bytes >= kBatchBytes) written += PlaceBatch();
  return written;
}

}  // namespace

void apply_quorpatch() {
  int length = 0;
  const unsigned char* bytes = OpenResource(101, length);
  if (bytes == nullptr) length = 0;
  // A compressed set that does not hold together (the program's check
  // refuses it first) has nothing written from it.
  bool readable = OpenFileSet(bytes, length, &set) == kSetReadable;
  UseFileSet(set);
  int extracted = 0;
  // What an earlier call noted reads as empty.
  ++batch.generation;
  batch.written.used = 0;
  batch.folders.used = 0;
  if (changed_set) memset(changed, 0, sizeof changed);
  changed_set = false;
  ForgetFolders();

  // What earlier runs recorded: a file found already new keeps the entry
  // that says what the player had. A record that cannot be read covers
  // nothing more, so no file changes.
  int why = 0;
  ReadRecord(&why);

  LineBreaker();
  int count = set.count;
  SayNumbers(kMsgExtractingCount, count, 0, 1);
  int cursor = FirstEntry(set);
  for (int index = 1; readable && index <= count; ++index) {
    // An entry that runs past the archive's end is not written, nor is
    // anything after it: the totals show the shortfall.
    int start = cursor;
    if (!NextEntry(set, &cursor, &entry)) break;
    extracted += AddEntry(entry, start);
  }
  extracted += PlaceBatch();
  // The totals are the player's word that the files are there: on disk
  // first. A disk that cannot confirm it has confirmed none of them.
  if (!disk::Flush()) {
    SayOr(kMsgNotOnDisk, 0);
    extracted = 0;
  }
  SayNumbers(kMsgTotals, extracted, count, 2);
}

}  // namespace zq
