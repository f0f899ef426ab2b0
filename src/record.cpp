#include "record.h"

#include <string.h>

#include "leftovers.h"
#include "names.h"
#include "disk.h"
#include "resources.h"
#include "seal.h"

namespace zq {

namespace {

const char kMagic[8] = {'Z', 'Q', 'R', 'E', 'C', 'O', 'R', 'D'};
const char kSegmentMagic[4] = {'Z', 'Q', 'S', 'G'};
// Version 1 records (written by earlier programs of a patch) are read and
// added to as they are: one copy of each segment, no extent.
const int kVersionOne = 1;
const int kVersion = 2;
const int kHeaderOne = 8 + 4 + 4 + kDigestSize;
const int kExtentCopy = 4 + 4 + 8;
const int kHeaderSize = kHeaderOne + 2 * kExtentCopy;
const int kSegmentHeadOne = 4 + 4;
// magic, body length, the segment's number, a check of those 12 bytes
const int kSegmentHead = 4 + 4 + 4 + 4;
const int kEntryFixed = 1 + 2 + 8 + 2 * kDigestSize;

// The record as read. Static storage: it can be large, and is read once a run.
const long long kRecordMax = 64ll << 20;
unsigned char g_record[kRecordMax];
long long g_length = 0;  // where the record's last whole segment ends
int g_version = kVersion;
int g_segments = 0;     // whole segments read or added: the next one's number
bool g_exists = false;
bool g_read = false;   // ReadRecord found it whole, or found none: it may grow
bool g_begun = false;  // made by this run

// The entries read, and an index of them by folded name: a slot holds an
// entry's number + 1. Half full at most.
const int kMaxEntries = 1 << 19;
const int kSlots = 1 << 20;
RecordEntry g_entries[kMaxEntries];
int g_entry_count = 0;
int g_slots[kSlots];
// The slots in use: a power of two at least twice the entries the record
// can hold, so a small record clears and touches a small table.
int g_slot_mask = 0;

// The segment in hand: its head and body, then room for its digest, for
// its second copy and for a new record's header before it.
const int kSegmentMax = 4 << 20;
const int kBodyMax = kSegmentMax / 2 - kHeaderSize - kSegmentHead - kDigestSize;
unsigned char g_segment[kSegmentMax];
int g_segment_used = 0;  // head and body

void PutLittle(unsigned long long value, int bytes, unsigned char* out) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

unsigned long long GetLittle(const unsigned char* in, int bytes) {
  unsigned long long value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<unsigned long long>(in[i]) << (8 * i);
  return value;
}

// Whether the `check_size` bytes after `size` bytes at `data` are the first
// bytes of their digest.
bool Checked(const unsigned char* data, int size, int check_size) {
  unsigned char digest[kDigestSize];
  DigestOf(data, size, digest);
  return memcmp(digest, data + size, static_cast<size_t>(check_size)) == 0;
}

void PutCheck(unsigned char* data, int size, int check_size) {
  unsigned char digest[kDigestSize];
  DigestOf(data, size, digest);
  memcpy(data + size, digest, static_cast<size_t>(check_size));
}

// The slot of the folded name `folded`: its entry's, or the empty one where
// it would go.
int SlotOf(const char* folded, int length) {
  static char other[kUtf8PathSize];
  int slot = static_cast<int>(HashOf(folded, length)) & g_slot_mask;
  while (g_slots[slot] != 0) {
    const RecordEntry& e = g_entries[g_slots[slot] - 1];
    int n = FoldCase(e.name, e.name_length, other, sizeof other);
    if (n == length && memcmp(other, folded, static_cast<size_t>(length)) == 0) return slot;
    slot = (slot + 1) & g_slot_mask;
  }
  return slot;
}

// Reads one segment's entries into the index; false when it holds a
// malformed one.
bool IndexSegment(const unsigned char* body, long long size) {
  static char folded[kUtf8PathSize];
  for (long long at = 0; at < size;) {
    if (size - at < kEntryFixed || g_entry_count == kMaxEntries) return false;
    RecordEntry& e = g_entries[g_entry_count];
    int before = body[at];
    int length = static_cast<int>(GetLittle(body + at + 1, 2));
    // Kinds up to kBeforeNoFolder are known; each is told to its own users.
    if (before < kBeforeNothing || before > kBeforeNoFolder || length == 0 ||
        size - at < kEntryFixed + length)
      return false;
    e.before = static_cast<Before>(before);
    e.name = reinterpret_cast<const char*>(body + at + 3);
    e.name_length = length;
    const unsigned char* rest = body + at + 3 + length;
    e.size = static_cast<long long>(GetLittle(rest, 8));
    memcpy(e.digest, rest + 8, kDigestSize);
    memcpy(e.window_digest, rest + 8 + kDigestSize, kDigestSize);
    if (e.size < 0) return false;
    int n = FoldCase(e.name, length, folded, sizeof folded);
    if (n < 0) return false;
    int slot = SlotOf(folded, n);
    // Finding the patch's content already there says nothing new of a name
    // an earlier run changed: the earlier entry keeps what the player had.
    // A folder's entry says nothing of a file.
    if (e.before != kBeforeNoFolder && (g_slots[slot] == 0 || e.before != kBeforePatchContent))
      g_slots[slot] = g_entry_count + 1;
    ++g_entry_count;
    at += kEntryFixed + length;
  }
  return true;
}

// The body length of the copy of segment `number` whose head is at `at`
// (`size` bytes in all), or -1 when no such head is there whole.
long long HeadAt(long long at, long long size, int number) {
  if (size - at < kSegmentHead) return -1;
  const unsigned char* head = g_record + at;
  if (memcmp(head, kSegmentMagic, 4) != 0 || GetLittle(head + 8, 4) != static_cast<unsigned long long>(number) ||
      !Checked(head, 12, 4))
    return -1;
  return static_cast<long long>(GetLittle(head + 4, 4));
}

// Whether the copy with head `at` and body length `body` is whole and holds.
bool CopyHolds(long long at, long long body, long long size) {
  return size - at >= kSegmentHead + body + kDigestSize &&
         Checked(g_record + at, static_cast<int>(kSegmentHead + body), kDigestSize);
}

// Segment `number` of a version 2 record, written twice in a row from `at`:
// the start of a copy that holds, its body's length and where the segment
// ends; false when neither copy holds, or the second is not all there
// (the write that added the segment was cut short).
bool SegmentAt(long long at, long long size, int number, long long* copy, long long* body, long long* end) {
  long long first = HeadAt(at, size, number);
  if (first >= 0) {
    long long second = at + kSegmentHead + first + kDigestSize;
    *end = second + kSegmentHead + first + kDigestSize;
    *body = first;
    if (*end > size) return false;
    if (CopyHolds(at, first, size)) {
      *copy = at;
      return true;
    }
    if (HeadAt(second, size, number) == first && CopyHolds(second, first, size)) {
      *copy = second;
      return true;
    }
    return false;
  }
  // The first copy's head is damaged: the second copy says where it began.
  for (long long p = at + kSegmentHead + kDigestSize; size - p >= kSegmentHead + kDigestSize; ++p) {
    long long length = HeadAt(p, size, number);
    if (length < 0 || p != at + kSegmentHead + length + kDigestSize || !CopyHolds(p, length, size)) continue;
    *copy = p;
    *body = length;
    *end = p + kSegmentHead + length + kDigestSize;
    return true;
  }
  return false;
}

// Where the record ended before its latest segment was added, as the
// extent says (either copy), or -1 when neither copy holds.
long long ExtentBefore() {
  for (int copy = 0; copy < 2; ++copy) {
    const unsigned char* extent = g_record + kHeaderOne + copy * kExtentCopy;
    if (!Checked(extent, 8, 8)) continue;
    long long before = static_cast<long long>(GetLittle(extent, 4));
    long long after = static_cast<long long>(GetLittle(extent + 4, 4));
    if (before >= kHeaderSize && before <= after && after <= kRecordMax) return before;
  }
  return -1;
}

// Reads the segments of a version 2 record. Each commit writes its segment
// (twice) at the record's end, then the extent in the header: where the
// record ended before that segment and where it ends with it. Segments are
// read while one copy holds. A stop or a power cut while adding a segment
// leaves the record ending, as far as it holds, at or after where the
// extent says the latest segment began: what lies beyond is a torn tail,
// never acted on, written over by the next run. Ending before that (a
// segment lost in the middle, the record cut shorter) is damage.
RecordState ReadSegments(long long size) {
  long long before = ExtentBefore();
  if (before < 0) return kRecordDamaged;
  long long at = kHeaderSize;
  long long copy, body, end;
  while (SegmentAt(at, size, g_segments, &copy, &body, &end)) {
    if (!IndexSegment(g_record + copy + kSegmentHead, body)) return kRecordDamaged;
    at = end;
    ++g_segments;
  }
  if (at < before) return kRecordDamaged;
  g_length = at;
  return kRecordFound;
}

// Reads the segments of a version 1 record: each once, as earlier programs
// wrote them. Only a last segment cut short (a head or body running past
// the record's end) is a torn tail; a whole segment that does not hold is
// damage.
RecordState ReadSegmentsOne(long long size) {
  long long at = kHeaderOne;
  while (at < size) {
    long long left = size - at;
    long long head = left < kSegmentHeadOne ? left : kSegmentHeadOne;
    if (memcmp(g_record + at, kSegmentMagic, static_cast<size_t>(head < 4 ? head : 4)) != 0) return kRecordDamaged;
    if (left < kSegmentHeadOne) break;
    long long body = static_cast<long long>(GetLittle(g_record + at + 4, 4));
    if (left < kSegmentHeadOne + body + kDigestSize) break;
    if (!Checked(g_record + at + kSegmentHeadOne, static_cast<int>(body), kDigestSize)) return kRecordDamaged;
    if (!IndexSegment(g_record + at + kSegmentHeadOne, body)) return kRecordDamaged;
    at += kSegmentHeadOne + body + kDigestSize;
    ++g_segments;
  }
  g_length = at;
  return kRecordFound;
}

// Writes the extent of a record whose latest segment runs from `before` to
// `after` into `out` (both copies).
void PutExtent(long long before, long long after, unsigned char* out) {
  for (int copy = 0; copy < 2; ++copy) {
    unsigned char* extent = out + copy * kExtentCopy;
    PutLittle(static_cast<unsigned long long>(before), 4, extent);
    PutLittle(static_cast<unsigned long long>(after), 4, extent + 4);
    PutCheck(extent, 8, 8);
  }
}

// Whether the record at `name` must be written anew rather than added to
// where it lies: its content has other names (a second installation made
// with hard links), or it is marked read-only.
bool WrittenAnew(const char* name) {
  disk::Standing standing;
  disk::StandingOf(name, &standing);
  return standing.kind == disk::kFile && (standing.links > 1 || standing.read_only);
}

// Writes the `size` bytes of the whole record anew beside it and moves them
// over its name, never through a link or what else shares its content.
host::Why WriteAnew(const char* name, long long size) {
  char part[kRecordNameSize + sizeof kPartSuffix];
  memcpy(part, name, static_cast<size_t>(kRecordNameSize));
  memcpy(part + strlen(part), kPartSuffix, sizeof kPartSuffix);
  disk::RemoveFile(part);  // a stopped run's, never written through
  host::Why written = size > 0x7fffffff ? host::kWhyFailed : disk::WriteDurably(part, 0, g_record, static_cast<int>(size));
  if (written == host::kWhyNone) {
    written = disk::MoveOver(part, name);
    // Some systems refuse to replace a file marked read-only: the record
    // is the program's own, and its mark goes with it.
    if (written != host::kWhyNone && disk::MakeWritable(name) == host::kWhyNone) written = disk::MoveOver(part, name);
  }
  if (written == host::kWhyNone && !disk::Flush()) written = host::kWhyFailed;
  if (written != host::kWhyNone) disk::RemoveFile(part);
  return written;
}

}  // namespace

void OwnIdentity(unsigned char out[kDigestSize]) {
  int size = 0;
  const unsigned char* seal = OpenResource(kSealPayload, size);
  if (seal != nullptr && size >= kDigestSize)
    memcpy(out, seal, kDigestSize);
  else
    memset(out, 0, kDigestSize);
}

namespace {

// Writes the 16 hexadecimal digits of the patch identity's first 8 bytes.
void IdentityDigits(char* out) {
  static const char kHex[] = "0123456789abcdef";
  unsigned char identity[kDigestSize];
  OwnIdentity(identity);
  for (int i = 0; i < 8; ++i) {
    out[2 * i] = kHex[identity[i] >> 4];
    out[2 * i + 1] = kHex[identity[i] & 15];
  }
}

}  // namespace

void RecordName(char* out) {
  int at = static_cast<int>(sizeof kRecordPrefix - 1);
  memcpy(out, kRecordPrefix, static_cast<size_t>(at));
  IdentityDigits(out + at);
  memcpy(out + at + 16, kRecordSuffix, sizeof kRecordSuffix);
}

bool KeptName(const char* backup, char* out, int size) {
  static const char kKept[] = ".zq-kept-";
  char suffix[sizeof kKept + 16];
  memcpy(suffix, kKept, sizeof kKept - 1);
  IdentityDigits(suffix + sizeof kKept - 1);
  suffix[sizeof suffix - 1] = '\0';
  return PathBeside(backup, suffix, out, size);
}

RecordState ReadRecord(int* why) {
  char name[kRecordNameSize];
  RecordName(name);
  g_length = 0;
  g_version = kVersion;
  g_segments = 0;
  g_exists = false;
  g_read = false;
  g_entry_count = 0;
  g_slot_mask = 0;
  g_slots[0] = 0;
  disk::Look look;
  long long size = disk::ReadWhole(name, g_record, kRecordMax, &look);
  *why = host::kWhyNone;
  if (size < 0) {
    if (look.kind == disk::kNothing) {
      g_read = true;
      return kRecordMissing;
    }
    if (look.kind == disk::kCannotTell) {
      *why = look.why;
      return kRecordUnreadable;
    }
    return kRecordDamaged;  // a link, a folder, or larger than any record
  }
  unsigned char identity[kDigestSize];
  OwnIdentity(identity);
  // The first write, header and first segment in one, cut short: it
  // described nothing yet, and is written over by the next one. Its bytes
  // are the header's first, or zeros where a power cut left the file's
  // length on disk and not yet its bytes.
  int version = size >= 12 ? static_cast<int>(GetLittle(g_record + 8, 4)) : kVersion;
  if (size < (version == kVersionOne ? kHeaderOne : kHeaderSize)) {
    unsigned char header[kHeaderOne];
    memcpy(header, kMagic, sizeof kMagic);
    PutLittle(static_cast<unsigned long long>(version == kVersionOne ? kVersionOne : kVersion), 4, header + 8);
    PutLittle(0, 4, header + 12);
    memcpy(header + 16, identity, kDigestSize);
    long long known = size < kHeaderOne ? size : kHeaderOne;
    bool zeros = true;
    for (long long i = 0; i < size; ++i) zeros = zeros && g_record[i] == 0;
    if (!zeros && memcmp(g_record, header, static_cast<size_t>(known)) != 0) return kRecordDamaged;
    g_read = true;
    return kRecordEmpty;
  }
  g_exists = true;
  // Every entry takes at least kEntryFixed + 1 bytes.
  long long most = size / (kEntryFixed + 1) + 1;
  int slots = 2;
  while (slots < kSlots && slots < 2 * most) slots *= 2;
  g_slot_mask = slots - 1;
  memset(g_slots, 0, sizeof(int) * static_cast<size_t>(slots));
  if (memcmp(g_record, kMagic, sizeof kMagic) != 0 || (version != kVersion && version != kVersionOne) ||
      memcmp(g_record + 16, identity, kDigestSize) != 0)
    return kRecordDamaged;
  g_version = version;
  RecordState state = version == kVersionOne ? ReadSegmentsOne(size) : ReadSegments(size);
  if (state != kRecordFound) return state;
  g_read = true;
  return kRecordFound;
}

const RecordEntry* FindInRecord(const char* name, int length) {
  static char folded[kUtf8PathSize];
  int n = FoldCase(name, length, folded, sizeof folded);
  if (n < 0) return nullptr;
  int slot = SlotOf(folded, n);
  return g_slots[slot] == 0 ? nullptr : &g_entries[g_slots[slot] - 1];
}

namespace {

// Whether the entry says the patch replaced a file holding that content.
bool Saved(const RecordEntry& e, long long size, const unsigned char* digest, const unsigned char* window_digest) {
  return e.before == kBeforeFile && e.size == size && memcmp(e.digest, digest, kDigestSize) == 0 &&
         (window_digest == nullptr || memcmp(e.window_digest, window_digest, kDigestSize) == 0);
}

}  // namespace

bool SavedByPatch(const char* name, int length, long long size, const unsigned char* digest,
                  const unsigned char* window_digest) {
  static char folded[kUtf8PathSize], other[kUtf8PathSize];
  const RecordEntry* latest = FindInRecord(name, length);
  if (latest == nullptr) return false;
  if (Saved(*latest, size, digest, window_digest)) return true;
  // An earlier run's (a game update replaced the file since): the entries
  // are gone through in order, which few names need.
  int n = FoldCase(name, length, folded, sizeof folded);
  if (n < 0) return false;
  for (int i = 0; i < g_entry_count; ++i) {
    const RecordEntry& e = g_entries[i];
    if (!Saved(e, size, digest, window_digest)) continue;
    int m = FoldCase(e.name, e.name_length, other, sizeof other);
    if (m == n && memcmp(other, folded, static_cast<size_t>(n)) == 0) return true;
  }
  return false;
}

const RecordEntry* RecordEntryAt(int n) { return n >= 0 && n < g_entry_count ? &g_entries[n] : nullptr; }

bool AddToRecord(const RecordEntry& entry) {
  if (g_segment_used == 0) g_segment_used = kSegmentHead;
  int needed = kEntryFixed + entry.name_length;
  if (entry.name_length <= 0 || entry.name_length > 0xFFFF || kBodyMax - (g_segment_used - kSegmentHead) < needed)
    return false;
  unsigned char* out = g_segment + g_segment_used;
  out[0] = static_cast<unsigned char>(entry.before);
  PutLittle(static_cast<unsigned long long>(entry.name_length), 2, out + 1);
  memcpy(out + 3, entry.name, static_cast<size_t>(entry.name_length));
  unsigned char* rest = out + 3 + entry.name_length;
  PutLittle(static_cast<unsigned long long>(entry.size), 8, rest);
  memcpy(rest + 8, entry.digest, kDigestSize);
  memcpy(rest + 8 + kDigestSize, entry.window_digest, kDigestSize);
  g_segment_used += needed;
  return true;
}

long long RecordRoom(long long entries, long long name_bytes) {
  return kHeaderSize + g_length + entries * (kSegmentHead + kEntryFixed + kDigestSize) + name_bytes;
}

bool CommitRecord(int* why, bool by_next_change) {
  if (why != nullptr) *why = host::kWhyFailed;
  if (g_segment_used <= kSegmentHead) {
    g_segment_used = 0;
    if (why != nullptr) *why = host::kWhyNone;
    return true;
  }
  int body = g_segment_used - kSegmentHead;
  g_segment_used = 0;
  // Only a record read whole, or known to be missing, is added to: never
  // one whose end is not known.
  if (!g_read) return false;
  // The segment as it goes on disk, from kHeaderSize in g_segment so a new
  // record's header fits before it: a version 1 record takes it once and
  // as earlier programs wrote it, a version 2 record twice, each copy
  // numbered and its head checked, so one damaged byte loses nothing.
  unsigned char* segment = g_segment + kHeaderSize;
  int one = 0;
  if (g_version == kVersionOne) {
    memmove(segment + kSegmentHeadOne, g_segment + kSegmentHead, static_cast<size_t>(body));
    memcpy(segment, kSegmentMagic, 4);
    PutLittle(static_cast<unsigned long long>(body), 4, segment + 4);
    DigestOf(segment + kSegmentHeadOne, body, segment + kSegmentHeadOne + body);
    one = kSegmentHeadOne + body + kDigestSize;
  } else {
    memmove(segment + kSegmentHead, g_segment + kSegmentHead, static_cast<size_t>(body));
    memcpy(segment, kSegmentMagic, 4);
    PutLittle(static_cast<unsigned long long>(body), 4, segment + 4);
    PutLittle(static_cast<unsigned long long>(g_segments), 4, segment + 8);
    PutCheck(segment, 12, 4);
    DigestOf(segment, kSegmentHead + body, segment + kSegmentHead + body);
    one = kSegmentHead + body + kDigestSize;
    memcpy(segment + one, segment, static_cast<size_t>(one));
  }
  int size = g_version == kVersionOne ? one : 2 * one;
  char name[kRecordNameSize];
  RecordName(name);
  long long at = g_length;
  unsigned char* start = segment;
  if (!g_exists) {
    // A new record: its header and extent go first, in the same write.
    start = g_segment;
    memcpy(start, kMagic, sizeof kMagic);
    PutLittle(static_cast<unsigned long long>(kVersion), 4, start + 8);
    PutLittle(0, 4, start + 12);
    OwnIdentity(start + 16);
    PutExtent(kHeaderSize, kHeaderSize + size, start + kHeaderOne);
    size += kHeaderSize;
    at = 0;
  }
  if (at + size > kRecordMax) return false;
  unsigned char extent[2 * kExtentCopy];
  memcpy(extent, g_record + kHeaderOne, sizeof extent);
  memcpy(g_record + at, start, static_cast<size_t>(size));
  if (g_version == kVersion && g_exists) PutExtent(at, at + size, g_record + kHeaderOne);
  host::Why written;
  if (g_exists && WrittenAnew(name)) {
    written = WriteAnew(name, at + size);
  } else {
    written = disk::WriteDurably(name, at, start, size, by_next_change);
    // Then the extent, in place: the record now ends after this segment.
    if (written == host::kWhyNone && g_version == kVersion && g_exists)
      written = disk::WriteDurably(name, kHeaderOne, g_record + kHeaderOne, 2 * kExtentCopy, by_next_change, false);
    // Some disks cannot make a file longer where it lies (fusefat): the
    // record is written anew beside it, whole, and takes its name.
    if (written != host::kWhyNone && g_exists) written = WriteAnew(name, at + size);
  }
  if (why != nullptr) *why = written;
  if (written != host::kWhyNone) {
    // What was not written is not the record: the extent read stands.
    if (g_exists) memcpy(g_record + kHeaderOne, extent, sizeof extent);
    return false;
  }
  if (!g_exists) g_begun = true;
  g_exists = true;
  g_length = at + size;
  ++g_segments;
  return true;
}

bool RecordBegunThisRun() { return g_begun; }

bool RemoveRecord() {
  char name[kRecordNameSize];
  RecordName(name);
  host::Why why = disk::RemoveFile(name);
  // Some systems refuse to remove a file marked read-only: the record is
  // the program's own, and its mark goes with it.
  if (why != host::kWhyNone && disk::MakeWritable(name) == host::kWhyNone) why = disk::RemoveFile(name);
  if (why != host::kWhyNone) return false;
  g_exists = g_begun = false;
  g_length = 0;
  g_segments = 0;
  g_version = kVersion;
  return true;
}

}  // namespace zq
