/*
 * Retries opens, moves and removals that another program blocks for a moment, and supplies the
 * reading, copying, comparing and naming that the batch and the held file are built on. Reads and
 * writes give explicit offsets, so each loop keeps its own position. The bulk loops pass their
 * data through one shared buffer, so none may run inside another. Failures come back as the
 * system's detailed reasons, which callers inspect before Told narrows them.
 */
#include "disk_io.h"

#include <stdint.h>
#include <string.h>

#include "digest.h"
#include "interruption.h"
#include "leftovers.h"

namespace zq {
namespace disk {

using namespace host;

// Overwritten by each copy, comparison or digest, Holds included: nothing left here survives a
// call to one of them.
unsigned char g_chunk[kChunkSize];

// Missing, exists, link and unsupported all become kWhyFailed here, so a caller that branches on
// one of them, as KeepOld does, must test before calling this.
Why Told(Why why) {
  switch (why) {
    case kWhyNone:
    case kWhyHeld:
    case kWhyDenied:
    case kWhyFailed:
    case kWhyFull:
      return why;
    default:
      return kWhyFailed;
  }
}

namespace {

enum Step { kOpen, kRename, kRemove };

// One step, tried again while another program holds a name for a moment;
// `*cut` says whether an interruption cut the waiting short.
Why Patiently(Step step, const char* a, const char* b, int flags, File* out, bool* cut) {
  Retry retry;
  RetryBegin(&retry);
  Why why;
  do {
    why = step == kOpen ? Open(a, flags, out) : step == kRename ? Rename(a, b, flags != 0) : Remove(a);
  } while (why != kWhyNone && Again(&retry, why));
  if (cut != nullptr) *cut = retry.cut;
  return why;
}

}  // namespace

Why OpenFile(const char* path, int flags, File* out, bool* cut) {
  return Patiently(kOpen, path, nullptr, flags, out, cut);
}

Why MoveName(const char* from, const char* to, bool replace) {
  return Patiently(kRename, from, to, replace ? 1 : 0, nullptr, nullptr);
}

Why RemoveName(const char* path) { return Patiently(kRemove, path, nullptr, 0, nullptr, nullptr); }

// Reaching the end of the file early is no error: `*got` is then below `size`, and the caller must
// compare them, as ReadHeld does.
Why ReadFully(File file, long long offset, unsigned char* out, int size, int* got) {
  *got = 0;
  while (*got < size) {
    int n = 0;
    Why why = Read(file, offset + *got, out + *got, size - *got, &n);
    if (why != kWhyNone) return why;
    if (n == 0) break;
    *got += n;
  }
  return kWhyNone;
}

// Goes on until a read returns nothing, not to a size asked beforehand; `*length` counts only
// chunks fully written, also on failure.
Why CopyContent(File from, File to, long long* length) {
  *length = 0;
  for (;;) {
    int n = 0;
    Why why = Read(from, *length, g_chunk, kChunkSize, &n);
    if (why != kWhyNone) return why;
    if (n == 0) return kWhyNone;
    why = Write(to, *length, g_chunk, n);
    if (why != kWhyNone) return why;
    *length += n;
  }
}

bool SameBytes(const unsigned char* a, const unsigned char* b, long long size) {
  long long at = 0;
  // Of 70 bytes, two rounds compare 64 and memcmp the last 6. The words are copied out because
  // neither pointer need be aligned.
  for (; at + 32 <= size; at += 32) {
    uint64_t x[4], y[4];
    memcpy(x, a + at, sizeof x);
    memcpy(y, b + at, sizeof y);
    if (((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) != 0) return false;
  }
  return memcmp(a + at, b + at, static_cast<size_t>(size - at)) == 0;
}

// 1 when equal, 0 when different, -1 when it cannot be told. Two empty regular files are equal.
int SameContent(File a, File b) {
  Stat sa, sb;
  if (StatOpen(a, &sa) != kWhyNone || StatOpen(b, &sb) != kWhyNone) return -1;
  if (sa.type != kTypeFile || sb.type != kTypeFile || sa.size != sb.size) return 0;
  static unsigned char other[1 << 16];
  for (long long at = 0; at < sa.size;) {
    int n = 0, m = 0;
    // Reads as much as `other` holds, so g_chunk must never be made smaller than that.
    if (ReadFully(a, at, g_chunk, static_cast<int>(sizeof other), &n) != kWhyNone || n == 0) return -1;
    if (ReadFully(b, at, other, n, &m) != kWhyNone || m != n) return -1;  // changed size meanwhile
    if (!SameBytes(g_chunk, other, n)) return 0;
    at += n;
  }
  return 1;
}

// The digest leaves out the window's bytes, which are handed back instead; window bytes past the
// file's end stay zero. With `window_only` the digest is not written at all.
Why ReadLooking(File file, long long size, long long window_offset, unsigned char* window, int window_size,
                unsigned char* digest, bool window_only) {
  if (window_size > 0) memset(window, 0, static_cast<size_t>(window_size));
  if (window_only) {
    if (window_size <= 0 || window_offset >= size) return kWhyNone;
    int got = 0;
    return ReadFully(file, window_offset, window, window_size, &got);
  }
  long long window_end = window_offset + window_size;
  DigestBegin();
  for (long long at = 0; at < size;) {
    int n = 0;
    Why why = Read(file, at, g_chunk, kChunkSize, &n);
    if (why != kWhyNone) return why;
    if (n == 0) break;  // shorter since: what was there is what is told
    // With a window at 100 of 50 bytes and a chunk of 0 to 400, 0 to 100 is digested, 100 to 150
    // copied, and 150 to 400 digested. A part that misses the chunk comes out empty and is
    // skipped.
    long long end = at + n;
    // The part before the window, the window's own bytes, the part after.
    long long before_end = end < window_offset ? end : window_offset;
    if (before_end > at) DigestAdd(g_chunk, static_cast<size_t>(before_end - at));
    long long in_start = at > window_offset ? at : window_offset;
    long long in_end = end < window_end ? end : window_end;
    if (in_end > in_start)
      memcpy(window + (in_start - window_offset), g_chunk + (in_start - at), static_cast<size_t>(in_end - in_start));
    long long after_start = at > window_end ? at : window_end;
    if (end > after_start) DigestAdd(g_chunk + (after_start - at), static_cast<size_t>(end - after_start));
    at = end;
  }
  DigestEnd(digest);
  return kWhyNone;
}

bool BesideName(const char* dir, const char* leaf, const char* suffix, char* out, int out_size) {
  size_t dir_length = strlen(dir);
  // Leaves room for the separator, one character and the terminator at least; LeafBeside gets the
  // exact space left.
  if (dir_length + 2 >= static_cast<size_t>(out_size)) return false;
  char* p = out;
  if (dir_length > 0) {
    memcpy(p, dir, dir_length);
    p += dir_length;
    *p++ = '\\';
  }
  return LeafBeside(leaf, static_cast<int>(strlen(leaf)), suffix, p, static_cast<int>(out + out_size - p)) >= 0;
}

Why CreateOwn(const char* path, File* out) {
  const int flags = kOpenRead | kOpenWrite | kOpenNew;
  Why why = OpenFile(path, flags, out);
  // Something already at the name is removed and the creation tried once more, but a folder there
  // is left alone.
  if (why != kWhyExists) return why;
  Stat st;
  if (StatOf(path, &st) == kWhyNone && st.type == kTypeFolder) return kWhyFailed;
  why = Remove(path);
  if (why != kWhyNone && why != kWhyMissing) return why;
  return OpenFile(path, flags, out);
}

}  // namespace disk
}  // namespace zq
