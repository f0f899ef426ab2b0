// The file held for its change (the map): opened once, checked, saved and
// written through the same open file, so what was checked is what is
// written; and the moves of the program's own files beside it.
#include <string.h>

#include "disk.h"
#include "disk_io.h"
#include "disk_table.h"
#include "interruption.h"

namespace zq {
namespace disk {

using host::File;
using host::Stat;

namespace {

struct HeldFile {
  bool held;
  File file;
  DiskPath path;
  bool cut_short;  // a wait for another program was cut short by an interruption
};
// All zeros, so that it costs the program's file nothing.
HeldFile g_held;

// The path of the program's own file `name` + `suffix`, beside `name` on disk.
bool OwnName(const char* name, const char* suffix, char* out, int out_size) {
  static DiskPath resolved;
  resolved = Resolve(name);
  return !resolved.unsure && BesideName(resolved.dir, resolved.leaf, suffix, out, out_size);
}

}  // namespace

void ForgetHeld() {
  g_held.held = false;
  g_held.cut_short = false;
}

void HoldFile(const char* path, bool read_only, Held* out) {
  Honour();
  out->kind = kNothing;
  out->why = kWhyNone;
  out->size = -1;
  out->shared = false;
  g_held.cut_short = false;
  DiskPath& target = g_held.path;
  target = Resolve(path);
  if (target.unsure) {
    out->kind = kCannotTell;
    out->why = kWhyFailed;
    return;
  }
  if (DiskOfFolder(target.dir) == nullptr) return;  // no such folder
  Stat st;
  Why why = host::StatOf(target.full, &st);
  if (why != kWhyNone) {
    out->kind = kCannotTell;
    out->why = Told(why);
    return;
  }
  if (st.type == host::kTypeNone) return;
  if (st.type != host::kTypeFile && st.type != host::kTypeLink) {
    out->kind = kOther;
    return;
  }
  // Only a regular file is opened (through a link at the name, to read what
  // it shows), and no other program writes it while it is held.
  File file = -1;
  const int flags = host::kOpenRead | (read_only ? 0 : host::kOpenWrite) | host::kOpenFollow | host::kOpenDenyWriters;
  why = OpenFile(target.full, flags, &file, &g_held.cut_short);
  if (why != kWhyNone) {
    // Refused only because an interruption cut the wait short: no refusal.
    if (g_held.cut_short && !Touched()) host::EndInterrupted();
    if (why == host::kWhyMissing) {
      // A link to nothing is something at the name all the same.
      if (st.type == host::kTypeLink) out->kind = kOther;
      return;
    }
    out->kind = kCannotTell;
    out->why = Told(why);
    return;
  }
  why = host::StatOpen(file, &st);
  if (why != kWhyNone || st.type != host::kTypeFile) {
    out->kind = why != kWhyNone ? kCannotTell : kOther;
    out->why = Told(why);
    host::Close(file);
    return;
  }
  // A file marked read-only is the player's wish, whatever the account may
  // do: it is held to read only.
  if (!read_only && st.read_only) {
    host::Close(file);
    out->kind = kCannotTell;
    out->why = kWhyDenied;
    return;
  }
  Hold();
  g_held.held = true;
  g_held.file = file;
  out->kind = kFile;
  out->size = st.size;
  // Its content under another name too: the name is a link, the content
  // has other links (a second installation, a mod manager's deployment), or
  // it lies elsewhere: written where it lies, it changes there too.
  out->shared = st.links > 1 || !st.at_own_name;
}

Why ReadHeld(long long offset, unsigned char* out, int size) {
  if (!g_held.held) return kWhyFailed;
  int got = 0;
  Why why = ReadFully(g_held.file, offset, out, size, &got);
  if (why != kWhyNone) return Told(why);
  return got == size ? kWhyNone : kWhyFailed;  // shorter than it was
}

Why WriteHeld(long long offset, const unsigned char* data, int size) {
  if (!g_held.held) return kWhyFailed;
  if (!NoteDiskChanged(g_held.path.dir)) return kWhyFailed;
  // From the first byte on, an interruption waits until the change is told.
  Defer();
  Touch();
  Why why = host::Write(g_held.file, offset, data, size);
  if (why == kWhyNone) why = host::Sync(g_held.file);
  return Told(why);
}

Why CopyHeld(const char* name, const char* suffix, long long offset, const unsigned char* data, int size) {
  static char copy[kDiskPathSize];
  if (!g_held.held || !OwnName(name, suffix, copy, sizeof copy)) return kWhyFailed;
  File out;
  Why why = CreateOwn(copy, &out);
  if (why != kWhyNone) return Told(why);
  long long length = 0;
  why = CopyContent(g_held.file, out, &length);
  if (why == kWhyNone) why = host::CopyAttributes(g_held.file, out);
  if (why == kWhyNone) why = host::Write(out, offset, data, size);
  if (why == kWhyNone) why = host::Sync(out);
  Why closed = host::Close(out);
  if (why == kWhyNone) why = closed;
  if (why == kWhyNone) return kWhyNone;
  host::Remove(copy);
  return Told(why);
}

void LetGo() {
  if (g_held.held) {
    host::Close(g_held.file);
    g_held.held = false;
    ReleaseLater();
  }
  // A refusal only because an interruption cut a wait short is no refusal:
  // nothing changed, so the run ends here.
  if (g_held.cut_short && !Touched()) host::EndInterrupted();
}

Why Place(const char* name, const char* suffix, const char* path) {
  static char own[kDiskPathSize];
  if (!OwnName(name, suffix, own, sizeof own)) return kWhyFailed;
  DiskPath target = Resolve(path);
  if (target.unsure) return kWhyFailed;
  // A folder in the way stays, and so does the file.
  Stat st;
  bool absent = KnownAbsent(target);
  bool looked = !absent && host::StatOf(target.full, &st) == kWhyNone;
  bool there = looked && st.type != host::kTypeNone;
  if (there && st.type == host::kTypeFolder) return kWhyFailed;
  // Only a file whose content has other names can be a second link of the
  // content moved: one absent, or with no other name, cannot.
  bool may_share = !absent && (!looked || (there && st.links > 1));
  Hold();
  Why why = kWhyFailed;
  if (NoteDiskChanged(target.dir)) {
    why = MoveName(own, target.full, true);
    // Where the system refuses to replace a read-only file, the older file
    // (the program's own, or the player's file going to its backup) has the
    // mark taken off first.
    if (why == kWhyDenied && there && st.read_only && host::MakeWritable(target.full) == kWhyNone)
      why = host::Rename(own, target.full, true);
  }
  if (why == kWhyNone) {
    Touch();
    NoteCreated(target, false);
    // Moved over a second link of the same content, the move is taken as
    // done already and leaves the name it came from: drop that.
    Stat left;
    if (may_share && host::StatOf(own, &left) == kWhyNone && left.type == host::kTypeFile) host::Remove(own);
  }
  Defer();
  ReleaseLater();
  return Told(why);
}

Why RemoveOwn(const char* name, const char* suffix) {
  static char own[kDiskPathSize];
  if (!OwnName(name, suffix, own, sizeof own)) return kWhyFailed;
  Why why = host::Remove(own);
  return why == kWhyNone || why == host::kWhyMissing ? kWhyNone : Told(why);
}

bool FlushChanges() { return FlushDisks(true, false); }

bool Flush() {
  bool ok = FlushDisks(true, false);
  host::ShowWritten();
  Honour();
  return ok;
}


}  // namespace disk
}  // namespace zq
