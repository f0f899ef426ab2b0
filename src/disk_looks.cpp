// Looking at a name and changing it one step at a time, for the take-back
// and for the record of what the patch did. Nothing here follows a link to
// change what it leads to: a name is looked at as it stands, and only a
// regular file at its own name is moved or removed.
#include <string.h>

#include "digest.h"
#include "disk.h"
#include "disk_io.h"
#include "disk_table.h"
#include "interruption.h"
#include "names.h"

namespace zq {
namespace disk {

using host::File;
using host::Stat;

namespace {

void CannotTell(Look* out, Why why) {
  out->kind = kCannotTell;
  out->why = Told(why);
  out->size = -1;
}

// What a name is as the program sees it: a file that lies elsewhere than at
// its own name (shown there by a link of the system below) is a link too.
Kind KindOf(const Stat& st) {
  switch (st.type) {
    case host::kTypeNone:
      return kNothing;
    case host::kTypeFile:
      return st.at_own_name ? kFile : kLink;
    case host::kTypeLink:
      return kLink;
    default:
      return kOther;
  }
}

// The files LookAt keeps open for the batch's WriteNew, so that a file
// replaced is opened once from its look to its change: at most a quarter of
// the files the program may hold open (the unnamed new files take half),
// asked when the first is kept.
const int kMostOpened = 4096;
struct Opened {
  File file;
  Stat st;
};
Opened g_opened[kMostOpened];
int g_opened_count = 0;
int g_opened_allowed = 0;

// Keeps `file` (a regular file at its own name, as `st` says) open; false
// when there is no room for it.
bool KeepOpened(File file, const Stat& st, int* handle) {
  if (g_opened_count == 0) g_opened_allowed = host::OpenFilesAllowed() / 4;
  if (g_opened_count >= kMostOpened || g_opened_count >= g_opened_allowed) return false;
  g_opened[g_opened_count].file = file;
  g_opened[g_opened_count].st = st;
  *handle = g_opened_count++;
  return true;
}

// Whether the name is a regular file at its own name, as it stands now.
Why RegularFileAt(const char* full) {
  Stat st;
  Why why = host::StatOf(full, &st);
  if (why != kWhyNone) return Told(why);
  return KindOf(st) == kFile ? kWhyNone : kWhyFailed;
}

}  // namespace

bool TakeOpened(int opened, File* file, Stat* st) {
  if (opened < 0 || opened >= g_opened_count || g_opened[opened].file < 0) return false;
  *file = g_opened[opened].file;
  *st = g_opened[opened].st;
  g_opened[opened].file = -1;
  return true;
}

void CloseKeptOpen() {
  for (int i = 0; i < g_opened_count; ++i)
    if (g_opened[i].file >= 0) host::Close(g_opened[i].file);
  g_opened_count = 0;
}

void LookAt(const char* path, long long window_offset, unsigned char* window, int window_size, Look* out,
            bool window_only, bool keep_open) {
  out->opened = -1;
  out->kind = kNothing;
  out->why = kWhyNone;
  out->size = -1;
  memset(out->digest, 0, sizeof out->digest);
  if (window_size > 0) memset(window, 0, static_cast<size_t>(window_size));
  DiskPath p = Resolve(path);
  if (p.unsure) return CannotTell(out, kWhyFailed);
  if (KnownAbsent(p)) return;
  // A regular file as its folder's listing has it is opened as it stands,
  // with no look at its name first: that open refuses a link put there
  // since, and what it opened is told by the open file. Any other name is
  // looked at first: only a file is opened, a link through to what it shows.
  Stat st;
  File file;
  Why why = host::kWhyLink;
  bool link = false;
  if (ListedType(p) == host::kTypeFile) why = OpenFile(p.full, host::kOpenRead, &file);
  out->kind = kFile;
  if (why == host::kWhyLink) {
    why = host::StatOf(p.full, &st);
    if (why != kWhyNone) return CannotTell(out, why);
    out->kind = KindOf(st);
    if (out->kind != kFile && out->kind != kLink) return;
    link = out->kind == kLink;
    why = OpenFile(p.full, host::kOpenRead | (link ? host::kOpenFollow : 0), &file);
  }
  if (why != kWhyNone) {
    // A link to nothing, or to what cannot be read, is a link all the same;
    // a file gone since is gone, and a link put there since is a link.
    if (link) return;
    if (why == host::kWhyMissing) {
      out->kind = kNothing;
      return;
    }
    if (why == host::kWhyLink) {
      out->kind = kLink;
      return;
    }
    return CannotTell(out, why);
  }
  why = host::StatOpen(file, &st);
  if (why != kWhyNone) {
    CannotTell(out, why);
  } else if (st.type != host::kTypeFile) {
    if (!link) out->kind = kOther;
  } else if ((why = ReadLooking(file, st.size, window_offset, window, window_size, out->digest, window_only)) !=
             kWhyNone) {
    CannotTell(out, why);
  } else {
    out->size = st.size;
    // Only a file opened as it stands: what a link shows is opened again
    // through it, as it was looked at.
    if (keep_open && !link && out->kind == kFile && KeepOpened(file, st, &out->opened)) return;
  }
  host::Close(file);
}

long long ReadWhole(const char* path, unsigned char* out, long long size, Look* look) {
  look->kind = kNothing;
  look->why = kWhyNone;
  look->size = -1;
  memset(look->digest, 0, sizeof look->digest);
  DiskPath p = Resolve(path);
  if (p.unsure) {
    CannotTell(look, kWhyFailed);
    return -1;
  }
  Stat st;
  Why why = host::StatOf(p.full, &st);
  if (why != kWhyNone) {
    CannotTell(look, why);
    return -1;
  }
  look->kind = KindOf(st);
  if (look->kind != kFile) return -1;
  File file;
  why = OpenFile(p.full, host::kOpenRead, &file);
  if (why != kWhyNone) {
    if (why == host::kWhyMissing) look->kind = kNothing;
    else if (why == host::kWhyLink) look->kind = kLink;
    else CannotTell(look, why);
    return -1;
  }
  long long got = -1;
  why = host::StatOpen(file, &st);
  if (why != kWhyNone) {
    CannotTell(look, why);
  } else if (st.type != host::kTypeFile) {
    look->kind = kOther;
  } else if (st.size > size) {
    look->size = st.size;  // longer than the caller takes
  } else {
    int n = 0;
    why = ReadFully(file, 0, out, static_cast<int>(st.size), &n);
    // A read that ends before the length the file has (a disk that stops
    // answering) has not read the file.
    if (why != kWhyNone || n != st.size) {
      CannotTell(look, why != kWhyNone ? why : kWhyFailed);
    } else {
      got = n;
      look->size = st.size;
      DigestOf(out, static_cast<size_t>(n), look->digest);
    }
  }
  host::Close(file);
  return got;
}

void StandingOf(const char* path, Standing* out) {
  out->kind = kNothing;
  out->why = kWhyNone;
  out->links = 0;
  out->read_only = false;
  DiskPath p = Resolve(path);
  Stat st;
  Why why = p.unsure ? kWhyFailed : host::StatOf(p.full, &st);
  if (why != kWhyNone) {
    out->kind = kCannotTell;
    out->why = Told(why);
    return;
  }
  out->kind = KindOf(st);
  if (out->kind == kFile) {
    out->links = st.links;
    out->read_only = st.read_only;
  }
}

Why MakeWritable(const char* path) {
  DiskPath p = Resolve(path);
  if (p.unsure) return kWhyFailed;
  return Told(host::MakeWritable(p.full));
}

int SameAs(const char* path, const char* other) {
  DiskPath left = Resolve(path);
  DiskPath file = Resolve(other);
  if (left.unsure || file.unsure) return -1;
  Stat kept, st;
  if (host::StatOf(left.full, &kept) != kWhyNone || KindOf(kept) != kFile) return -1;
  File a, b;
  Why why = OpenFile(file.full, host::kOpenRead | host::kOpenFollow, &b);
  if (why == host::kWhyMissing) return 0;
  if (why != kWhyNone) return -1;
  int same = -1;
  if (host::StatOpen(b, &st) == kWhyNone) {
    if (st.type != host::kTypeFile) {
      same = 0;
    } else if (st.disk == kept.disk && st.id == kept.id) {
      same = 1;  // one file under two names
    } else if (OpenFile(left.full, host::kOpenRead, &a) == kWhyNone) {
      same = SameContent(a, b);
      host::Close(a);
    }
  }
  host::Close(b);
  return same;
}

namespace {

enum NameChange { kMoveOver, kMoveAside, kRemove };

// Moves the regular file `from` over the regular file `to` (kMoveOver), to
// the free name `to` (kMoveAside), or removes it (kRemove): only a file at
// its own name, never through a link, in one step that an interruption does
// not cut in two and after which it waits until the change is told.
Why ChangeName(NameChange change, const char* from, const char* to) {
  static DiskPath source, target;
  source = Resolve(from);
  if (change != kRemove) target = Resolve(to);
  DiskPath& changed = change == kRemove ? source : target;
  if (source.unsure || changed.unsure) return kWhyFailed;
  Why why = RegularFileAt(source.full);
  if (why == kWhyNone && change == kMoveOver) {
    why = RegularFileAt(target.full);
    // A read-only file is the player's own wish: it is not replaced.
    Stat st;
    if (why == kWhyNone && host::StatOf(target.full, &st) == kWhyNone && st.read_only) why = kWhyDenied;
  }
  if (why != kWhyNone) return why;
  Hold();
  why = kWhyFailed;
  // A move aside never replaces: a name taken since stays as it is.
  if (NoteDiskChanged(changed.dir))
    why = Told(change == kRemove ? RemoveName(source.full) : MoveName(source.full, target.full, change == kMoveOver));
  if (why == kWhyNone && change == kMoveAside) NoteCreatedIn(target.dir, target.leaf, target.full, false);
  // From the change on, an interruption waits until this file is told.
  Defer();
  Touch();
  ReleaseLater();
  return why;
}

}  // namespace

Why MoveOver(const char* from, const char* path) { return ChangeName(kMoveOver, from, path); }

Why MoveAside(const char* from, const char* to) { return ChangeName(kMoveAside, from, to); }

Why RemoveFile(const char* path) { return ChangeName(kRemove, path, nullptr); }

Kind RemoveFolder(const char* path, Why* why) {
  *why = kWhyFailed;
  DiskPath target = Resolve(path);
  if (target.unsure) return kCannotTell;
  // Looked at first, as it stands: only a folder at its own name is
  // removed, and its disk is noted as changing only while it is there.
  Stat st;
  Why answer = host::StatOf(target.full, &st);
  if (answer != kWhyNone) {
    *why = Told(answer);
    return kCannotTell;
  }
  *why = kWhyNone;
  if (st.type != host::kTypeFolder) return KindOf(st);
  if (!st.at_own_name) return kLink;  // a folder that lies elsewhere
  *why = kWhyFailed;
  if (!NoteDiskChanged(target.dir)) return kCannotTell;
  Hold();
  answer = host::RemoveFolder(target.full);
  Defer();
  Touch();
  ReleaseLater();
  *why = kWhyNone;
  if (answer == kWhyNone) NoteRemovedFolder(target);
  if (answer == kWhyNone || answer == host::kWhyMissing) return kNothing;
  if (answer == host::kWhyNotEmpty || answer == host::kWhyExists) return kOther;
  if (answer == host::kWhyLink) return kLink;
  *why = Told(answer);
  return kCannotTell;
}

Why WriteDurably(const char* path, long long offset, const unsigned char* data, int size, bool before_next_change,
                 bool cut) {
  DiskPath p = Resolve(path);
  if (p.unsure || offset < 0 || size < 0) return kWhyFailed;
  // Open for reading too: some FUSE disks refuse writes through a file
  // open for writing alone.
  const int flags = host::kOpenRead | host::kOpenWrite;
  File file;
  Why why = OpenFile(p.full, flags | host::kOpenNew, &file);
  bool made = why == kWhyNone;
  if (why == host::kWhyExists) why = OpenFile(p.full, flags, &file);
  if (why != kWhyNone) return Told(why);
  Stat st;
  why = host::StatOpen(file, &st);
  if (why == kWhyNone && st.type != host::kTypeFile) why = kWhyFailed;
  if (why == kWhyNone) why = host::Write(file, offset, data, size);
  // What lay beyond (a write cut short) is cut off where the disk can: a
  // reader stops at the first segment that is not whole anyway, and some
  // FUSE disks cannot shorten a file.
  if (why == kWhyNone && cut && st.size > offset + size) (void)host::Truncate(file, offset + size);
  // Where the next change flushes the whole disk first, that flush serves.
  bool later = why == kWhyNone && before_next_change && !FlushEachFile(p.dir);
  if (why == kWhyNone && !later) why = host::Sync(file);
  Why closed = host::Close(file);
  if (why == kWhyNone) why = closed;
  if (made) {
    NoteCreatedIn(p.dir, p.leaf, p.full, false);
    // A new name is on disk once its folder is.
    if (!later && why == kWhyNone) {
      Why flushed = host::FlushFolder(p.dir);
      if (flushed != kWhyNone && flushed != host::kWhyUnsupported) why = kWhyFailed;
    }
  }
  return Told(why);
}

void HonourInterruption() { Honour(); }

bool HasNameLike(const char* prefix, const char* suffix) {
  File listing;
  if (host::OpenListing("", &listing) != kWhyNone) return false;
  char folded_prefix[64], folded_suffix[64], name[kDiskNameSize * 3];
  int prefix_length = FoldCase(prefix, static_cast<int>(strlen(prefix)), folded_prefix, sizeof folded_prefix);
  int suffix_length = FoldCase(suffix, static_cast<int>(strlen(suffix)), folded_suffix, sizeof folded_suffix);
  static char entries[1 << 14];
  bool found = false;
  while (!found && prefix_length >= 0 && suffix_length >= 0) {
    int got = 0;
    if (host::ReadListing(listing, entries, sizeof entries, &got) != kWhyNone || got == 0) break;
    for (int at = 0; !found && at < got;) {
      const char* entry = entries + at + 1;
      int length = static_cast<int>(strlen(entry));
      at += length + 2;
      int n = FoldCase(entry, length, name, sizeof name);
      found = n >= prefix_length + suffix_length &&
              memcmp(name, folded_prefix, static_cast<size_t>(prefix_length)) == 0 &&
              memcmp(name + n - suffix_length, folded_suffix, static_cast<size_t>(suffix_length)) == 0;
    }
  }
  host::Close(listing);
  return found;
}

// ---- One run at a time ----
//
// The lock is the host's lock on the first byte of the lock file: it
// conflicts with another run's, whichever system that run is on, and the
// system lets it go when the process ends, however it ends. The file is
// removed while still locked, so a run that opened it meanwhile finds, once
// it gets the lock, that the name no longer leads to it, and opens the name
// again.

namespace {

File g_lock = -1;

}  // namespace

Why RunLock(const char* name, bool hold) {
  if (!hold) {
    // An interruption meanwhile would remove the name again, maybe another
    // run's new lock.
    Hold();
    if (g_lock >= 0) {
      host::Remove(name);
      host::Close(g_lock);
      g_lock = -1;
      host::RemoveWhenInterrupted(nullptr);
    }
    ReleaseLater();
    return kWhyNone;
  }
  if (g_lock >= 0) return kWhyNone;
  // Each removal by the run before costs one more try; a few in a row mean
  // runs are coming and going: another holds it by now.
  for (int attempt = 0; attempt < 8; ++attempt) {
    File file;
    Why why = host::Open(name, host::kOpenRead | host::kOpenWrite | host::kOpenCreate, &file);
    // A lock file removed while another program still has it open stays,
    // on Windows, a name that refuses every open until that one closes it:
    // a moment later it is gone.
    if (why == kWhyDenied && attempt < 7 && host::Pause(10) >= 0) continue;
    if (why != kWhyNone) return Told(why);
    Stat held, named;
    why = host::StatOpen(file, &held);
    if (why == kWhyNone && held.type != host::kTypeFile) why = kWhyFailed;
    if (why == kWhyNone) why = host::Lock(file);
    if (why == host::kWhyUnsupported) {
      // A disk that keeps no locks: the run goes on alone, and its file goes
      // at the end as a lock's would.
      g_lock = file;
      host::RemoveWhenInterrupted(name);
      return kWhyFailed;
    }
    if (why != kWhyNone) {
      host::Close(file);
      return Told(why);
    }
    if (host::StatOf(name, &named) == kWhyNone && named.type == host::kTypeFile && named.disk == held.disk &&
        named.id == held.id) {
      g_lock = file;
      host::RemoveWhenInterrupted(name);
      return kWhyNone;
    }
    host::Close(file);
  }
  return kWhyHeld;
}

void BeginRun() {
  ForgetNames();
  ForgetDisks();
  ForgetBatch();
  CloseKeptOpen();
  ForgetHeld();
  ForgetHolds();
  g_lock = -1;
}

}  // namespace disk
}  // namespace zq
