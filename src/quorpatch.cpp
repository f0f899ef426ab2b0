#include "quorpatch.h"

#include <string.h>

#include "archive.h"
#include "misc.h"
#include "names.h"
#include "platform/platform.h"
#include "resources.h"

namespace zq {

namespace {

// Files are changed a batch at a time so that one flush to disk serves many
// of them: the host writes a batch's new contents and backups, flushes them,
// then puts them in place; the stage then reports them in archive order.
const int kBatchFiles = 256;
const long long kBatchBytes = 32 << 20;
// The UTF-8 names of one batch: each entry takes its path, its backup name
// and the folded forms of both.
const int kPoolSize = 1 << 20;
const int kRoomForOneEntry = 4 * (kUtf8PathSize + 4);

struct Pending {
  const char* name;  // UTF-8, as shown and as handed to the host
  const char* folded;
  const char* folded_backup;
  int change;  // index in `changes`, or -1 when refused before the disk
};

struct Batch {
  host::Replacement changes[kBatchFiles];
  Pending pending[kBatchFiles];
  int change_count;
  int pending_count;
  long long bytes;
  char pool[kPoolSize];
  int pool_used;
};

// Static storage: the batch is large and the stage runs once.
Batch batch;
Entry entry;

char* Keep(const char* text, int length) {
  char* kept = batch.pool + batch.pool_used;
  memcpy(kept, text, static_cast<size_t>(length));
  kept[length] = '\0';
  batch.pool_used += length + 1;
  return kept;
}

char* KeepFolded(const char* text) {
  char* out = batch.pool + batch.pool_used;
  int length = FoldCase(text, static_cast<int>(strlen(text)), out, kPoolSize - batch.pool_used - 1);
  if (length < 0) length = 0;
  out[length] = '\0';
  batch.pool_used += length + 1;
  return out;
}

// Whether two names are the same file, or one lies inside the other.
bool Overlap(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return (*a == '\0' && (*b == '\0' || *b == '\\')) || (*b == '\0' && *a == '\\');
}

// Whether an entry must wait for the batch to be in place: its file, its
// backup or a directory it needs is a name that a pending entry writes.
// Entries then see exactly what they would see one after another.
bool DependsOnBatch(const char* folded, const char* folded_backup) {
  for (int i = 0; i < batch.pending_count; ++i) {
    const Pending& p = batch.pending[i];
    if (p.change < 0) continue;
    if (Overlap(folded, p.folded) || Overlap(folded, p.folded_backup) ||
        Overlap(folded_backup, p.folded) || Overlap(folded_backup, p.folded_backup))
      return true;
  }
  return false;
}

// Puts the batch in place and reports its entries; returns how many were
// written.
int PlaceBatch() {
  host::ReplaceFiles(batch.changes, batch.change_count);
  int written = 0;
  for (int i = 0; i < batch.pending_count; ++i) {
    const Pending& p = batch.pending[i];
    bool ok = p.change >= 0 && batch.changes[p.change].outcome != host::kUnchanged;
    SayText(ok ? 15 : 16, p.name);
    written += ok;
  }
  batch.change_count = 0;
  batch.pending_count = 0;
  batch.bytes = 0;
  batch.pool_used = 0;
  return written;
}

// Adds one entry to the batch, placing the batch first when the entry
// depends on it or there is no room; returns the files written meanwhile.
int AddEntry(const Entry& e) {
  int written = 0;
  if (batch.pending_count == kBatchFiles || kPoolSize - batch.pool_used < kRoomForOneEntry)
    written += PlaceBatch();

  char name[kUtf8PathSize];
  char backup[kUtf8PathSize + 4];
  bool safe = IsSafeName(e.name, e.name_length) && NameToUtf8(e.name, name, sizeof name) &&
              BackupName(name, backup, sizeof backup);
  if (!safe) {
    // Shown as stored, converted for the screen; nothing touches the disk.
    if (!NameToUtf8(e.name, name, sizeof name)) name[0] = '\0';
    Pending& p = batch.pending[batch.pending_count++];
    p.name = Keep(name, static_cast<int>(strlen(name)));
    p.change = -1;
    return written;
  }

  int mark = batch.pool_used;
  const char* folded = KeepFolded(name);
  const char* folded_backup = KeepFolded(backup);
  if (DependsOnBatch(folded, folded_backup)) {
    batch.pool_used = mark;
    written += PlaceBatch();
    folded = KeepFolded(name);
    folded_backup = KeepFolded(backup);
  }
  Pending& p = batch.pending[batch.pending_count++];
  p.folded = folded;
  p.folded_backup = folded_backup;
  p.name = Keep(name, static_cast<int>(strlen(name)));
  p.change = batch.change_count++;
  host::Replacement& change = batch.changes[p.change];
  change.path = p.name;
  change.backup = Keep(backup, static_cast<int>(strlen(backup)));
  change.data = e.data;
  change.size = e.size;
  change.outcome = host::kUnchanged;
  CreateDir(name);

  batch.bytes += e.size;
  if (batch.bytes >= kBatchBytes) written += PlaceBatch();
  return written;
}

}  // namespace

void apply_quorpatch() {
  int length = 0;
  const unsigned char* archive = OpenResource(101, length);
  if (archive == nullptr) length = 0;
  int extracted = 0;

  LineBreaker();
  int count = ReadEntryCount(archive, length);
  SayNumbers(14, count, 0, 1);
  int cursor = 4;
  for (int index = 1; index <= count; ++index) {
    // An entry that runs past the archive's end is not written, nor is
    // anything after it: the totals show the shortfall.
    if (!ReadEntry(archive, length, &cursor, &entry)) break;
    extracted += AddEntry(entry);
  }
  extracted += PlaceBatch();
  // The totals are the player's word that the files are there: on disk first.
  host::Flush();
  SayNumbers(17, extracted, count, 2);
}

}  // namespace zq
