#include "file_change.h"

#include <string.h>

#include "leftovers.h"
#include "misc.h"
#include "names.h"
#include "settling.h"

namespace zq {

namespace {

// What one file of the batch has on its way: with kSwapping, its new
// content is to swap names with it, which keeps its old content.
enum Pending { kNotReady, kNewFile, kReplacing, kSwapping };

// Makes the folders above `path`, as one file after another would.
void MakeFolders(const char* path) {
  static char folders[kUtf8PathSize];
  size_t length = strlen(path);
  if (length >= sizeof folders) return;
  memcpy(folders, path, length + 1);
  CreateDir(folders);
}

// Writes the new content of file `i` beside it and, for a file that is
// there, keeps its old content beside its backup's name: nothing of the
// player's changes yet. Returns what is on its way.
Pending Prepare(Replacement& r, int i) {
  MakeFolders(r.path);
  // What a stopped run left beside it is settled before the file is.
  if (!SettleLeftovers(r.path, r.backup)) return kNotReady;
  disk::Look look = r.found;
  if (!r.looked) disk::LookAt(r.path, 0, nullptr, 0, &look, true);
  bool replacing = false;
  switch (look.kind) {
    case disk::kNothing:
      break;
    case disk::kFile:
    case disk::kLink:
      // A link to nothing, or to what is not a regular file, stays.
      if (look.size < 0) return kNotReady;
      replacing = true;
      break;
    case disk::kOther:
    case disk::kCannotTell:
      return kNotReady;
  }
  if (replacing && !r.differs && look.size == r.size && disk::Holds(r.path, r.data, r.size, r.digest)) {
    // Already new (a second run): the file and its backup stay as they are.
    r.outcome = kAlreadyNew;
    return kNotReady;
  }
  // The old content of a file at its own name is kept by swapping names
  // with the new one where the disk can: then no name of its own is made
  // for it. What a link shows is kept as a copy.
  bool link = look.kind == disk::kLink;
  bool by_swap = replacing && !link && r.backup != nullptr;
  r.why = disk::WriteNew(i, r.path, r.data, r.size, replacing, r.pieces, r.looked ? r.found.opened : -1, by_swap);
  if (r.why != host::kWhyNone) {
    disk::DropNew(i, r.path);
    return kNotReady;
  }
  if (disk::Swapped(i)) return kSwapping;
  // Its old content, complete, beside the backup's name: a copy on its way
  // has a name of its own, which says unfinished to every program whatever
  // stands beside it.
  if (replacing && r.backup != nullptr)
    r.why = disk::KeepOld(r.path, link, r.backup, kCopySuffix, kKeptSuffix);
  if (r.why != host::kWhyNone) {
    disk::DropNew(i, r.path);
    return kNotReady;
  }
  return replacing ? kReplacing : kNewFile;
}

// Lets what file `i` has on its way go.
void Discard(const Replacement& r, Pending pending, int i) {
  if (pending == kNotReady) return;
  disk::DropNew(i, r.path);
  if (pending == kReplacing && r.backup != nullptr) disk::RemoveOwn(r.backup, kKeptSuffix);
}

// Puts file `i` in place: its new content over it, then its old content
// over the older backup, which is given up only once the file is new.
Change Place(Replacement& r, Pending pending, int i) {
  if (pending == kNewFile) {
    // A file absent when looked at never replaces one that appeared since.
    r.why = disk::PlaceNew(i, r.path, false);
    if (r.why == host::kWhyNone) return kChangedNoBackup;
    disk::DropNew(i, r.path);
    return kUnchanged;
  }
  // What stood at the backup's name (not the patch's own) goes aside
  // first, kept, while the file is still as it was: a stop after it leaves
  // the file old and what stood there under its kept name, both recorded.
  bool aside = r.backup != nullptr && r.kept != nullptr;
  if (aside && (r.why = disk::MoveAside(r.backup, r.kept)) != host::kWhyNone) {
    Discard(r, pending, i);
    return kUnchanged;
  }
  r.why = disk::PlaceNew(i, r.path, true);
  if (r.why != host::kWhyNone && pending == kSwapping && disk::SwapRefused(i)) {
    // A disk that cannot swap names after all: the old content is kept as
    // elsewhere, on disk before the file changes, then the new content is
    // moved over the file.
    r.why = disk::KeepOld(r.path, false, r.backup, kCopySuffix, kKeptSuffix);
    if (r.why == host::kWhyNone) {
      pending = kReplacing;
      r.why = disk::FlushChanges() ? disk::PlaceNew(i, r.path, true) : host::kWhyFailed;
    }
  }
  if (r.why != host::kWhyNone) {
    Discard(r, pending, i);
    if (aside) disk::MoveAside(r.kept, r.backup);
    return kUnchanged;
  }
  if (pending == kSwapping) {
    // The file is new, its old content under the name the new one had:
    // that becomes the backup, over the older one.
    r.why = disk::Place(r.path, kSwapSuffix, r.backup);
    if (r.why == host::kWhyNone) return kChangedWithBackup;
    // The file back as it was, its older backup kept. Should that fail too,
    // the file is new and its old content waits beside it, where the next
    // run makes it the backup.
    if (disk::UnplaceNew(i) == host::kWhyNone) {
      disk::DropNew(i, r.path);
      if (aside) disk::MoveAside(r.kept, r.backup);
      return kUnchanged;
    }
    return kChangedNoBackup;
  }
  if (r.backup == nullptr) return kChangedNoBackup;  // this run made it
  r.why = disk::Place(r.backup, kKeptSuffix, r.backup);
  if (r.why == host::kWhyNone) return kChangedWithBackup;
  // The file back as it was, its older backup kept. Should that fail too,
  // the file is new and its old content waits beside the backup's name,
  // where the next run makes it the backup.
  if (disk::Place(r.backup, kKeptSuffix, r.path) == host::kWhyNone) {
    if (aside) disk::MoveAside(r.kept, r.backup);
    return kUnchanged;
  }
  return kChangedNoBackup;
}

}  // namespace

void ReplaceFiles(Replacement* files, int count) {
  static Pending pending[1 << 16];
  for (int i = 0; i < count; ++i) {
    files[i].outcome = kUnchanged;
    files[i].why = host::kWhyNone;
  }
  if (count <= 0) return;
  if (count > static_cast<int>(sizeof pending / sizeof pending[0]) || !disk::BeginBatch(count)) {
    // No room for the batch: none of it is attempted.
    return;
  }
  int prepared = 0;
  for (; prepared < count && !disk::Interrupted(); ++prepared) pending[prepared] = Prepare(files[prepared], prepared);
  // Every new content and kept backup is on disk before any file changes,
  // so a power cut leaves each file old, or new with its backup beside it.
  // A disk that cannot confirm that gets none of the batch's files changed.
  bool confirmed = disk::FlushBatch();
  for (int i = 0; i < count; ++i) {
    Replacement& r = files[i];
    if (i >= prepared || disk::Interrupted()) {
      // Interrupted: what is not yet placed stays as it was.
      if (i < prepared) Discard(r, pending[i], i);
      if (r.outcome != kAlreadyNew || i >= prepared) r.outcome = kInterrupted;
      continue;
    }
    if (pending[i] == kNotReady) continue;
    r.outcome = confirmed ? Place(r, pending[i], i) : kUnchanged;
    if (!confirmed) Discard(r, pending[i], i);
  }
  // A signal that came meanwhile ends the run once the stage has told what
  // changed.
  disk::EndBatch();
}

}  // namespace zq
