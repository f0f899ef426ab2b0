// A batch's new contents and kept backups (file_change.cpp decides the
// steps): each new content is written beside its file, or without a name
// for a file not there yet where the disk can do that, so no unfinished file
// is ever seen; each old content is kept by swapping names with the new one
// where the disk swaps two names in one step, else as a second link where
// the disk keeps links, else as a copy. Then one flush of each disk they went to (or,
// where a disk cannot flush all at once, each file flushed as it was
// written), then the moves into place.
#include <string.h>

#include "disk.h"
#include "disk_io.h"
#include "disk_table.h"
#include "interruption.h"
#include "leftovers.h"

namespace zq {
namespace disk {

using host::File;
using host::Stat;

namespace {

// One slot of the batch in hand: where its new content lies until placed.
// Its names are kept in the batch's memory.
struct Slot {
  Disk* disk;
  const char* dir;
  const char* leaf;
  const char* full;
  File unnamed;      // a new file's content, not named yet
  const char* part;  // or its named neighbour (null: none)
  bool swap;         // `part` is the file's kSwapSuffix name, to swap with it
  bool refused;      // the disk refused the swap: `part` waits to be moved
  const char* swapped;  // once swapped: that name, holding the old content
  host::Type was;    // what stood at the name when it was written (replacing)
  unsigned long long was_id;
};

// The batch in hand; its memory serves every batch in turn.
Arena g_batch;
Slot* g_slots = nullptr;
int g_slot_count = 0;
int g_unnamed_open = 0;
// How many may be: half of the files the program may hold open, asked once
// a batch.
int g_unnamed_allowed = 0;

void CloseUnnamed(Slot& s) {
  if (s.unnamed < 0) return;
  host::Close(s.unnamed);
  s.unnamed = -1;
  --g_unnamed_open;
}

// Writes `size` bytes of `data` at the start of `file`, a megabyte at a
// time, each released once written: a large file costs no more memory than
// a small one. With `data` null, the bytes are the pieces `pieces` hands
// out, which must come to `size` exactly.
Why WriteReleasing(File file, const unsigned char* data, int size, const Pieces* pieces) {
  if (data == nullptr) {
    if (pieces == nullptr) return size == 0 ? kWhyNone : kWhyFailed;
    if (!pieces->begin(pieces->source, pieces->at, size)) return kWhyFailed;
    long long done = 0;
    const unsigned char* piece = nullptr;
    for (int n; (n = pieces->next(&piece)) > 0; done += n) {
      if (done + n > size) return kWhyFailed;
      Why why = host::Write(file, done, piece, n);
      if (why != kWhyNone) return why;
    }
    return done == size ? kWhyNone : kWhyFailed;
  }
  for (int done = 0; done < size;) {
    int chunk = size - done < (1 << 20) ? size - done : (1 << 20);
    Why why = host::Write(file, done, data + done, chunk);
    host::ReleasePayload(data + done, chunk);
    if (why != kWhyNone) return why;
    done += chunk;
  }
  return kWhyNone;
}

// Opens the file at the slot's name that the new content replaces, to give
// the new one its owner and permissions, and notes what stands at the name
// (a link or the file): only that is replaced when the new content is
// placed. Only a regular file is replaced (what a link shows), and only one
// the account may change and the player has not marked read-only. `opened`
// is the file as LookAt opened it at its name, kept open since (or -1).
Why OpenReplaced(Slot& s, int opened, File* like) {
  // A file at its own name is opened as it stands, never through a link:
  // what was opened is then what stood at the name, its identity the one
  // PlaceNew holds the name to, with no look at the name of its own. A link
  // there (or a file shown by one) is refused by that open, then looked at
  // and opened through. The file its look kept open was opened so.
  Stat st;
  bool as_it_stands = TakeOpened(opened, like, &st);
  Why why = kWhyNone;
  if (!as_it_stands) {
    why = OpenFile(s.full, host::kOpenRead, like);
    as_it_stands = why == kWhyNone;
    if (why == host::kWhyLink) why = OpenFile(s.full, host::kOpenRead | host::kOpenFollow, like);
    if (why != kWhyNone) return why;
    why = host::StatOpen(*like, &st);
  }
  if (why == kWhyNone && st.type != host::kTypeFile) why = kWhyFailed;
  if (why == kWhyNone && st.read_only) why = kWhyDenied;
  if (why == kWhyNone) why = host::MayWrite(s.full);
  Stat at = st;
  if (why == kWhyNone && !as_it_stands) why = host::StatOf(s.full, &at);
  if (why == kWhyNone && at.type != host::kTypeFile && at.type != host::kTypeLink) why = kWhyFailed;
  if (why == kWhyNone) {
    s.was = at.type;
    s.was_id = at.id;
    return kWhyNone;
  }
  host::Close(*like);
  *like = -1;
  return why;
}

}  // namespace

bool BeginBatch(int count) {
  Honour();
  Defer();
  Hold();
  Reset(&g_batch);
  g_slot_count = count > 0 ? count : 0;
  g_unnamed_allowed = host::OpenFilesAllowed() / 2;
  g_slots = static_cast<Slot*>(Take(&g_batch, sizeof(Slot) * static_cast<size_t>(g_slot_count)));
  if (g_slots == nullptr) {
    g_slot_count = 0;
    ReleaseLater();
    return false;
  }
  for (int i = 0; i < g_slot_count; ++i) {
    memset(&g_slots[i], 0, sizeof g_slots[i]);
    g_slots[i].unnamed = -1;
  }
  return true;
}

bool Interrupted() { return Came(); }

bool Holds(const char* path, const unsigned char* data, int size, const unsigned char* digest) {
  if (data == nullptr) {
    // Content not at hand: told by its digest, the file read once.
    Look look;
    if (digest == nullptr) return false;
    LookAt(path, 0, nullptr, 0, &look);
    return (look.kind == kFile || look.kind == kLink) && look.size == size &&
           memcmp(look.digest, digest, kDigestSize) == 0;
  }
  DiskPath p = Resolve(path);
  File file;
  if (p.unsure || OpenFile(p.full, host::kOpenRead | host::kOpenFollow, &file) != kWhyNone) return false;
  Stat st;
  bool same = host::StatOpen(file, &st) == kWhyNone && st.type == host::kTypeFile && st.size == size;
  // Read only as far as the first difference.
  for (int at = 0; same && at < size;) {
    int n = 0;
    int want = size - at < kChunkSize ? size - at : kChunkSize;
    same = host::Read(file, at, g_chunk, want, &n) == kWhyNone && n > 0 && SameBytes(g_chunk, data + at, n);
    // The payload read so far need not stay in memory, as when it is written.
    if (same) host::ReleasePayload(data + at, n);
    at += n;
  }
  host::Close(file);
  return same;
}

Why WriteNew(int slot, const char* path, const unsigned char* data, int size, bool replacing,
             const Pieces* pieces, int opened, bool by_swap) {
  if (slot < 0 || slot >= g_slot_count || size < 0) return kWhyFailed;
  Slot& s = g_slots[slot];
  DiskPath target = Resolve(path);
  if (target.unsure) return kWhyFailed;
  size_t full_length = strlen(target.full);
  s.dir = Keep(&g_batch, target.dir, strlen(target.dir));
  s.full = Keep(&g_batch, target.full, full_length);
  if (s.dir == nullptr || s.full == nullptr) return kWhyFailed;
  s.leaf = s.full + full_length - strlen(target.leaf);
  s.disk = DiskOfFolder(s.dir);
  if (s.disk == nullptr) return kWhyFailed;  // no such folder
  File like = -1;
  if (replacing) {
    Why why = OpenReplaced(s, opened, &like);
    if (why != kWhyNone) return Told(why);
  }
  File file = -1;
  bool unnamed = false;
  // The unnamed files stay open until placed: they take at most half of
  // the files the program may hold open, the rest left for the other
  // opens of the batch (the file replaced, the part, a listing, the record).
  if (!replacing && s.disk->facts.unnamed_files && g_unnamed_open < g_unnamed_allowed) {
    // Named once complete: no unfinished file is ever seen, nor left behind
    // by a run that is killed. A disk that refuses after all gets a part.
    unnamed = host::Open(s.dir, host::kOpenUnnamed | host::kOpenRead | host::kOpenWrite, &file) == kWhyNone;
  }
  Why why = kWhyNone;
  // Swapped with the file it replaces, where the disk swaps names: the old
  // content is then kept with no name of its own made for it. What stands at
  // that name already (a stopped run's old content, which settling could
  // not tell) is never removed: the file stays.
  s.swap = replacing && by_swap && s.disk->facts.exchanges && s.was == host::kTypeFile;
  if (!unnamed) {
    static char part[kDiskPathSize];
    if (!BesideName(s.dir, s.leaf, s.swap ? kSwapSuffix : kPartSuffix, part, sizeof part) ||
        (s.part = Keep(&g_batch, part, strlen(part))) == nullptr) {
      why = kWhyFailed;
    } else if ((why = s.swap ? OpenFile(s.part, host::kOpenRead | host::kOpenWrite | host::kOpenNew, &file)
                             : CreateOwn(s.part, &file)) != kWhyNone) {
      s.part = nullptr;
    }
  }
  if (why == kWhyNone) why = WriteReleasing(file, data, size, pieces);
  if (why == kWhyNone && replacing) why = host::CopyAttributes(like, file);
  if (like >= 0) host::Close(like);
  if (why == kWhyNone && FlushEachFile(s.dir)) why = host::Sync(file);
  if (unnamed) {
    s.unnamed = file;
    ++g_unnamed_open;
  } else if (file >= 0) {
    Why closed = host::Close(file);
    if (why == kWhyNone) why = closed;
  }
  if (why != kWhyNone) return Told(why);
  s.disk->changed = true;
  return kWhyNone;
}

Why KeepOld(const char* path, bool link, const char* name, const char* copying, const char* kept) {
  DiskPath target = Resolve(path);
  DiskPath backup = Resolve(name);
  if (target.unsure || backup.unsure) return kWhyFailed;
  Disk* disk = DiskOfFolder(target.dir);
  if (disk == nullptr || !NoteDiskChanged(backup.dir)) return kWhyFailed;
  // A folder in the backup's place stays, and so does the file.
  Stat st;
  if (!KnownAbsent(backup) && host::StatOf(backup.full, &st) == kWhyNone && st.type == host::kTypeFolder)
    return kWhyFailed;
  static char ready[kDiskPathSize], part[kDiskPathSize];
  if (!BesideName(backup.dir, backup.leaf, kept, ready, sizeof ready)) return kWhyFailed;
  if (disk->facts.links && !link) {
    Why why = host::Link(target.full, ready);
    if (why == kWhyNone) return kWhyNone;
    if (why == host::kWhyMissing || why == host::kWhyExists) return Told(why);
    // No link here after all (another disk, a disk that says one thing
    // and does another): a copy.
  }
  if (!BesideName(backup.dir, backup.leaf, copying, part, sizeof part)) return kWhyFailed;
  // Read with no one writing meanwhile: the backup is what was checked.
  File in, out;
  Why why = OpenFile(target.full, host::kOpenRead | host::kOpenFollow | host::kOpenDenyWriters, &in);
  if (why != kWhyNone) return Told(why);
  why = host::StatOpen(in, &st);
  if (why == kWhyNone && st.type != host::kTypeFile) why = kWhyFailed;
  if (why == kWhyNone && (why = CreateOwn(part, &out)) == kWhyNone) {
    long long length = 0;
    why = CopyContent(in, out, &length);
    if (why == kWhyNone) why = host::CopyAttributes(in, out);
    if (why == kWhyNone && FlushEachFile(backup.dir)) why = host::Sync(out);
    Why closed = host::Close(out);
    if (why == kWhyNone) why = closed;
    if (why != kWhyNone) host::Remove(part);
  }
  host::Close(in);
  if (why != kWhyNone) return Told(why);
  // Named kept only once complete.
  why = host::Rename(part, ready, false);
  if (why == kWhyNone) return kWhyNone;
  host::Remove(part);
  return Told(why);
}

bool FlushBatch() { return FlushDisks(false, true); }

Why PlaceNew(int slot, const char* path, bool replacing) {
  (void)path;  // the slot keeps its name as it was resolved when written
  if (slot < 0 || slot >= g_slot_count) return kWhyFailed;
  Slot& s = g_slots[slot];
  if (s.full == nullptr || s.disk == nullptr || s.disk->failed) return kWhyFailed;
  // The move itself reaches the disk at the next flush, the run's last one
  // included.
  if (!NoteDiskChanged(s.dir)) return kWhyFailed;
  Why why;
  if (s.unnamed >= 0) {
    // Named only while the name is free: a file that appeared since stays.
    why = host::NameFile(s.unnamed, s.full);
    CloseUnnamed(s);
  } else if (s.part != nullptr) {
    // A name that became something else since it was looked at (a link
    // planted there, another file) stays as it is.
    Stat at;
    if (replacing && (host::StatOf(s.full, &at) != kWhyNone || at.type != s.was || at.id != s.was_id)) {
      host::Remove(s.part);
      s.part = nullptr;
      return kWhyFailed;
    }
    if (s.swap) {
      // The names swapped: the file is new, its old content under the
      // name the new one had, until it becomes the backup.
      why = host::Exchange(s.part, s.full);
      if (why == host::kWhyUnsupported) {
        // A disk that said it could, and cannot after all: its old contents
        // are kept otherwise from now on, this one's too, its new content
        // moved over it once that is done (SwapRefused).
        s.disk->facts.exchanges = false;
        s.swap = false;
        s.refused = true;
        return kWhyFailed;
      }
      if (why == kWhyNone) s.swapped = s.part;
    } else {
      why = MoveName(s.part, s.full, replacing);
    }
    if (why != kWhyNone) host::Remove(s.part);
    s.part = nullptr;
  } else {
    return kWhyFailed;
  }
  if (why != kWhyNone) return Told(why);
  Touch();
  if (!replacing) NoteCreatedIn(s.dir, s.leaf, s.full, false);
  return kWhyNone;
}

bool Swapped(int slot) { return slot >= 0 && slot < g_slot_count && g_slots[slot].swap; }

bool SwapRefused(int slot) { return slot >= 0 && slot < g_slot_count && g_slots[slot].refused; }

Why UnplaceNew(int slot) {
  if (slot < 0 || slot >= g_slot_count || g_slots[slot].swapped == nullptr) return kWhyFailed;
  Slot& s = g_slots[slot];
  Why why = host::Exchange(s.swapped, s.full);
  if (why != kWhyNone) return Told(why);
  // Its name holds the new content again, which DropNew lets go.
  s.part = s.swapped;
  s.swapped = nullptr;
  return kWhyNone;
}

void DropNew(int slot, const char*) {
  if (slot < 0 || slot >= g_slot_count) return;
  Slot& s = g_slots[slot];
  CloseUnnamed(s);
  if (s.part != nullptr) host::Remove(s.part);
  s.part = nullptr;
}

void ForgetBatch() {
  Drop(&g_batch);
  g_slots = nullptr;
  g_slot_count = 0;
  g_unnamed_open = 0;
}

void EndBatch() {
  for (int i = 0; i < g_slot_count; ++i) DropNew(i, nullptr);
  g_slot_count = 0;
  g_slots = nullptr;
  // An interruption that came meanwhile ends the run once the stage has
  // told what changed.
  ReleaseLater();
}

// ---- Room ----

int DiskHolding(const char* path) {
  DiskPath p = Resolve(path);
  if (p.unsure) return -1;
  Disk* disk = DiskOfFolder(p.dir);
  if (disk != nullptr) return NumberOf(disk);
  // A folder not made yet lies on the disk of its own folder, and keeps that
  // disk's number, so its files ask nothing more.
  static char folder[kDiskPathSize];
  const char* cut = strrchr(path, '\\');
  if (cut == nullptr || cut - path >= static_cast<long>(sizeof folder)) return -1;
  memmove(folder, path, static_cast<size_t>(cut - path));
  folder[cut - path] = '\0';
  int found = DiskHolding(folder);
  unsigned* note = found >= 0 ? FolderNote(p.dir) : nullptr;
  if (note != nullptr) *note = static_cast<unsigned>(found) + 1;
  return found;
}

int RoomToKeep(const char* path, long long* bytes) {
  *bytes = 0;
  DiskPath p = Resolve(path);
  if (p.unsure) return -1;
  int listed = ListedType(p);
  if (listed == kNotListed) return 0;
  Disk* disk = DiskOfFolder(p.dir);
  if (disk == nullptr) return 0;  // no such folder
  // A regular file, as listed, is kept as a second link: nothing to ask.
  if (disk->facts.links && listed == host::kTypeFile) return 1;
  Stat st;
  if (host::StatOf(p.full, &st) != kWhyNone) return -1;
  if (st.type == host::kTypeNone) return 0;
  bool link = st.type == host::kTypeLink || (st.type == host::kTypeFile && !st.at_own_name);
  if (st.type == host::kTypeLink) {
    // What a link shows is kept as a copy.
    File file;
    if (OpenFile(p.full, host::kOpenRead | host::kOpenFollow, &file) != kWhyNone) return 2;
    bool shown = host::StatOpen(file, &st) == kWhyNone;
    host::Close(file);
    if (!shown) return 2;
  }
  if (st.type != host::kTypeFile) return 2;
  *bytes = disk->facts.links && !link ? 0 : st.size;
  return 1;
}

bool DiskRoom(int disk, long long* free_bytes, long long* block_size) {
  Disk* d = DiskNumbered(disk);
  return d != nullptr && host::DiskRoom(d->folder, free_bytes, block_size) == kWhyNone;
}


}  // namespace disk
}  // namespace zq
