#include "record.h"

#include <string.h>

#include "leftovers.h"
#include "names.h"
#include "platform/platform.h"
#include "resources.h"
#include "seal.h"

namespace zq {

namespace {

const char kMagic[8] = {'Z', 'Q', 'R', 'E', 'C', 'O', 'R', 'D'};
const char kSegmentMagic[4] = {'Z', 'Q', 'S', 'G'};
const int kVersion = 1;
const int kHeaderSize = 8 + 4 + 4 + kDigestSize;
const int kSegmentHead = 4 + 4;
const int kEntryFixed = 1 + 2 + 8 + 2 * kDigestSize;

// The record as read. Static storage: it can be large, and is read once a run.
const long long kRecordMax = 64ll << 20;
unsigned char g_record[kRecordMax];
long long g_length = 0;  // where the record's last whole segment ends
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

// The segment in hand, head and digest included.
const int kSegmentMax = 4 << 20;
unsigned char g_segment[kSegmentMax];
int g_segment_used = 0;

void PutLittle(unsigned long long value, int bytes, unsigned char* out) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

unsigned long long GetLittle(const unsigned char* in, int bytes) {
  unsigned long long value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<unsigned long long>(in[i]) << (8 * i);
  return value;
}

void DigestOfBytes(const unsigned char* data, long long size, unsigned char out[kDigestSize]) {
  DigestBegin();
  DigestAdd(data, static_cast<size_t>(size));
  DigestEnd(out);
}

unsigned long long HashOf(const char* folded, int length) {
  unsigned long long h = 14695981039346656037ull;
  for (int i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(folded[i])) * 1099511628211ull;
  return h;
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
    if (before < kBeforeNothing || before > kBeforePatchContent || length == 0 ||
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
    if (g_slots[slot] == 0 || e.before != kBeforePatchContent) g_slots[slot] = g_entry_count + 1;
    ++g_entry_count;
    at += kEntryFixed + length;
  }
  return true;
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

void RecordName(char* out) {
  static const char kHex[] = "0123456789abcdef";
  unsigned char identity[kDigestSize];
  OwnIdentity(identity);
  int at = static_cast<int>(sizeof kRecordPrefix - 1);
  memcpy(out, kRecordPrefix, static_cast<size_t>(at));
  for (int i = 0; i < 8; ++i) {
    out[at++] = kHex[identity[i] >> 4];
    out[at++] = kHex[identity[i] & 15];
  }
  memcpy(out + at, kRecordSuffix, sizeof kRecordSuffix);
}

RecordState ReadRecord(int* why) {
  char name[kRecordNameSize];
  RecordName(name);
  g_length = 0;
  g_exists = false;
  g_read = false;
  g_entry_count = 0;
  g_slot_mask = 0;
  g_slots[0] = 0;
  host::Look look;
  long long size = host::ReadWhole(name, g_record, kRecordMax, &look);
  *why = host::kWhyNone;
  if (size < 0) {
    if (look.kind == host::kNothing) {
      g_read = true;
      return kRecordMissing;
    }
    if (look.kind == host::kCannotTell) {
      *why = look.why;
      return kRecordUnreadable;
    }
    return kRecordDamaged;  // a link, a folder, or larger than any record
  }
  // A first write cut short: written over by the next one.
  if (size < kHeaderSize) {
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
  unsigned char identity[kDigestSize];
  OwnIdentity(identity);
  if ( memcmp(g_record, kMagic, sizeof kMagic) != 0 ||
      GetLittle(g_record + 8, 4) != static_cast<unsigned long long>(kVersion) ||
      memcmp(g_record + 16, identity, kDigestSize) != 0)
    return kRecordDamaged;
  long long at = kHeaderSize;
  while (size - at >= kSegmentHead + kDigestSize && memcmp(g_record + at, kSegmentMagic, 4) == 0) {
    long long body = static_cast<long long>(GetLittle(g_record + at + 4, 4));
    if (size - at - kSegmentHead - kDigestSize < body) break;
    unsigned char digest[kDigestSize];
    DigestOfBytes(g_record + at + kSegmentHead, body, digest);
    if (memcmp(digest, g_record + at + kSegmentHead + body, kDigestSize) != 0) break;
    // Whole, yet not entries: written by something else than this program.
    if (!IndexSegment(g_record + at + kSegmentHead, body)) return kRecordDamaged;
    at += kSegmentHead + body + kDigestSize;
  }
  g_length = at;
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

bool AddToRecord(const RecordEntry& entry) {
  if (g_segment_used == 0) g_segment_used = kSegmentHead;
  int needed = kEntryFixed + entry.name_length;
  if (entry.name_length <= 0 || entry.name_length > 0xFFFF ||
      kSegmentMax - kHeaderSize - kDigestSize - g_segment_used < needed)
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
  // Only a record read whole, or known to be missing, is added to: never
  // one whose end is not known.
  if (!g_read) {
    g_segment_used = 0;
    return false;
  }
  int body = g_segment_used - kSegmentHead;
  memcpy(g_segment, kSegmentMagic, 4);
  PutLittle(static_cast<unsigned long long>(body), 4, g_segment + 4);
  DigestOfBytes(g_segment + kSegmentHead, body, g_segment + g_segment_used);
  int size = g_segment_used + kDigestSize;
  g_segment_used = 0;
  char name[kRecordNameSize];
  RecordName(name);
  long long at = g_length;
  if (!g_exists) {
    // A new record: its header goes first, in the same write.
    memmove(g_segment + kHeaderSize, g_segment, static_cast<size_t>(size));
    memcpy(g_segment, kMagic, sizeof kMagic);
    PutLittle(static_cast<unsigned long long>(kVersion), 4, g_segment + 8);
    PutLittle(0, 4, g_segment + 12);
    OwnIdentity(g_segment + 16);
    size += kHeaderSize;
    at = 0;
  }
  host::Why written = host::WriteDurably(name, at, g_segment, size, by_next_change);
  bool kept = at + size <= kRecordMax;
  if (kept) memcpy(g_record + at, g_segment, static_cast<size_t>(size));
  if (written != host::kWhyNone && g_exists && kept) {
    // Some disks cannot make a file longer where it lies (fusefat): the
    // record is written anew beside it, whole, and takes its name.
    char part[kRecordNameSize + sizeof kPartSuffix];
    memcpy(part, name, sizeof name);
    memcpy(part + strlen(part), kPartSuffix, sizeof kPartSuffix);
    host::RemoveFile(part);  // a stopped run's, never written through
    written = host::WriteDurably(part, 0, g_record, static_cast<int>(at + size));
    if (written == host::kWhyNone) written = host::MoveOver(part, name);
    if (written == host::kWhyNone && !host::Flush()) written = host::kWhyFailed;
    if (written != host::kWhyNone) host::RemoveFile(part);
  }
  if (why != nullptr) *why = written;
  if (written != host::kWhyNone) return false;
  if (!g_exists) g_begun = true;
  g_exists = true;
  g_length = at + size;
  return true;
}

bool RecordBegunThisRun() { return g_begun; }

bool RemoveRecord() {
  char name[kRecordNameSize];
  RecordName(name);
  if (host::RemoveFile(name) != host::kWhyNone) return false;
  g_exists = g_begun = false;
  g_length = 0;
  return true;
}

}  // namespace zq
