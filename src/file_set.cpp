#include "file_set.h"

#include <string.h>


namespace zq {

namespace {

// Where the last frame asked for starts: frames are mostly asked for in
// order, so the walk over their sizes goes on from there. Opening a set
// starts it again.
struct Walk {
  const unsigned char* set;
  int frame;
  long long at;
} g_walk;

bool IsPacked(const unsigned char* bytes, int length) {
  return bytes != nullptr && length >= 4 && memcmp(bytes, kPackedMagic, 4) == 0;
}

// Reads one listing record at `*cursor`, within `end`.
bool ReadListed(const FileSet& set, int end, int* cursor, SetEntry* out) {
  int start = *cursor;
  if (start < set.listing || start >= end) return false;
  const unsigned char* name = set.bytes + start;
  const void* zero = memchr(name, 0, static_cast<size_t>(end - start));
  if (zero == nullptr) return false;
  int name_length = static_cast<int>(static_cast<const unsigned char*>(zero) - name);
  if (end - start - name_length - 1 < kListedSize) return false;
  const unsigned char* after = name + name_length + 1;
  int size = GetInt32(after);
  int frame = GetInt32(after + 4 + kDigestSize);
  int offset = GetInt32(after + 8 + kDigestSize);
  if (size < 0 || frame < 0 || frame >= set.frames || offset < 0) return false;
  int kept = name_length < kLongestStoredName ? name_length : kLongestStoredName;
  memcpy(out->entry.name, name, static_cast<size_t>(kept));
  out->entry.name[kept] = '\0';
  out->entry.name_length = name_length;
  out->entry.size = size;
  out->entry.data = nullptr;
  out->digest = after + 4;
  out->frame = frame;
  out->offset = offset;
  *cursor = start + name_length + 1 + kListedSize;
  return true;
}

}  // namespace

SetFault OpenFileSet(const unsigned char* bytes, int length, FileSet* set) {
  *set = {};
  g_walk = {};
  set->bytes = bytes;
  set->length = bytes != nullptr && length > 0 ? length : 0;
  if (!IsPacked(bytes, length)) {
    set->count = ReadEntryCount(bytes, set->length);
    return kSetReadable;
  }
  set->packed = true;
  if (length < kPackedHead) return kSetDamaged;
  if (GetInt32(bytes + 4) != kPackedVersion) return kSetNewer;
  set->count = GetInt32(bytes + 8);
  set->frames = GetInt32(bytes + 12);
  int listing_bytes = GetInt32(bytes + 16);
  if (set->count < 0 || set->frames < 0 || listing_bytes < 0) return kSetDamaged;
  // Each part within the set, in order; sums in 64 bits cannot overflow.
  long long listing = kPackedHead + 8LL * set->frames;
  long long first_frame = listing + listing_bytes;
  if (first_frame > length) return kSetDamaged;
  set->listing = static_cast<int>(listing);
  set->listing_end = static_cast<int>(first_frame);
  set->first_frame = set->listing_end;
  long long at = first_frame;
  for (int i = 0; i < set->frames; ++i) {
    int size = GetInt32(bytes + kPackedHead + 8 * i);
    int decoded = GetInt32(bytes + kPackedHead + 8 * i + 4);
    if (size <= 0 || decoded < 0) return kSetDamaged;
    at += size;
    if (at > length) return kSetDamaged;
  }
  // Nothing after the last frame: a set cut short or grown is not this one.
  if (at != length) return kSetDamaged;
  // Every entry within its frame; a large frame holds one entry, whole.
  int cursor = set->listing;
  SetEntry e;
  for (int i = 0; i < set->count; ++i) {
    if (!ReadListed(*set, set->listing_end, &cursor, &e)) return kSetDamaged;
    Frame f = FrameAt(*set, e.frame);
    if (static_cast<long long>(e.offset) + e.entry.size > f.decoded) return kSetDamaged;
    if (f.decoded > kGroupBytes && (e.offset != 0 || e.entry.size != f.decoded)) return kSetDamaged;
  }
  if (cursor != set->listing_end) return kSetDamaged;
  return kSetReadable;
}

int FirstEntry(const FileSet& set) { return set.packed ? set.listing : kCountSize; }

bool NextEntry(const FileSet& set, int* cursor, SetEntry* out) {
  if (set.packed) return ReadListed(set, set.listing_end, cursor, out);
  out->digest = nullptr;
  out->frame = -1;
  out->offset = 0;
  return ReadEntry(set.bytes, set.length, cursor, &out->entry);
}

Frame FrameAt(const FileSet& set, int index) {
  Frame f = {};
  if (!set.packed || index < 0 || index >= set.frames) return f;
  // Frames are mostly asked for in order: the walk goes on from the last
  // one asked for.
  if (g_walk.set != set.bytes || g_walk.frame > index) g_walk = {set.bytes, 0, set.first_frame};
  for (; g_walk.frame < index; ++g_walk.frame) g_walk.at += GetInt32(set.bytes + kPackedHead + 8 * g_walk.frame);
  long long at = g_walk.at;
  f.bytes = set.bytes + at;
  f.size = GetInt32(set.bytes + kPackedHead + 8 * index);
  f.decoded = GetInt32(set.bytes + kPackedHead + 8 * index + 4);
  return f;
}

}  // namespace zq
