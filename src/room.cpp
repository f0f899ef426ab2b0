#include "room.h"

#include <string.h>

#include "archive.h"
#include "file_set.h"
#include "names.h"
#include "disk.h"
#include "record.h"
#include "resources.h"

namespace zq {

namespace {

// Disks past these are not counted: no game spans so many.
const int kMostDisks = 32;

struct DiskCount {
  bool met;
  bool known;        // the system said what is free there
  long long free_bytes;
  long long block;
  long long needed;  // bytes, each file in whole blocks
  bool short_of_room;
};

DiskCount g_disks[kMostDisks];
int g_map_disk = -1;

long long InBlocks(long long bytes, long long block) {
  if (bytes <= 0) return 0;
  if (block <= 1) return bytes;
  return (bytes + block - 1) / block * block;
}

// The count of disk `disk`, asked of the system the first time it is met;
// null for a disk past the count's reach.
DiskCount* CountOf(int disk) {
  if (disk < 0 || disk >= kMostDisks) return nullptr;
  DiskCount& d = g_disks[disk];
  if (!d.met) {
    d.met = true;
    d.known = disk::DiskRoom(disk, &d.free_bytes, &d.block);
  }
  return &d;
}

// What installing an entry of `size` bytes takes on its disk, as RoomToKeep
// found its name (`there`, `kept`): its new content, written beside it while
// the old one still stands, and what keeping the old content as its backup
// takes. A folder, a device or a link to nothing at the name is not
// written, nor is a name that cannot be looked at.
long long Cost(int there, long long kept, int size, const DiskCount& disk) {
  if (there == 0) return InBlocks(size, disk.block);
  if (there == 1) return InBlocks(size, disk.block) + InBlocks(kept, disk.block);
  return 0;
}

// One pass over the archive's entries, names and sizes only. With
// `refining`, only entries on a disk short of room are looked at, and those
// that already hold their new content give back what the first pass counted
// for them. Adds the count of entries and the bytes of their names, for the
// record.
void CountEntries(const FileSet& set, bool refining, long long* entries, long long* name_bytes) {
  static SetEntry listed;
  const Entry& entry = listed.entry;
  static char name[kUtf8PathSize];
  // Entries come folder by folder: a folder's disk is asked for once.
  static char folder[kUtf8PathSize];
  int folder_length = -1, folder_disk = -1;
  int cursor = FirstEntry(set);
  for (int index = 0; index < set.count; ++index) {
    if (!NextEntry(set, &cursor, &listed)) break;
    if (!IsSafeName(entry.name, entry.name_length) || !NameToUtf8(entry.name, name, sizeof name)) continue;
    int name_length = static_cast<int>(strlen(name));
    ++*entries;
    *name_bytes += name_length;
    const char* cut = strrchr(name, '\\');
    int length_of_folder = cut != nullptr ? static_cast<int>(cut - name) : 0;
    if (length_of_folder != folder_length || memcmp(folder, name, static_cast<size_t>(length_of_folder)) != 0) {
      memcpy(folder, name, static_cast<size_t>(length_of_folder));
      folder_length = length_of_folder;
      folder_disk = disk::DiskHolding(name);
    }
    DiskCount* disk = CountOf(folder_disk);
    if (disk == nullptr || !disk->known || (refining && !disk->short_of_room)) continue;
    long long kept = 0;
    int there = disk::RoomToKeep(name, &kept);
    long long cost = Cost(there, kept, entry.size, *disk);
    if (!refining)
      disk->needed += cost;
    else if (there == 1 && disk::Holds(name, entry.data, entry.size, listed.digest))
      disk->needed -= cost;
  }
}

// Whether each disk counted has the room; the first that has not in `*out`.
bool Compare(Shortfall* out) {
  bool fits = true;
  for (DiskCount& d : g_disks) {
    d.short_of_room = d.met && d.known && d.needed > d.free_bytes;
    if (d.short_of_room && fits) {
      out->needed = d.needed;
      out->free_bytes = d.free_bytes;
      fits = false;
    }
  }
  return fits;
}

}  // namespace

bool RoomForRun(const unsigned char* archive, int length, const char* map, long long map_bytes, Shortfall* out) {
  memset(g_disks, 0, sizeof g_disks);
  g_map_disk = disk::DiskHolding(map);
  DiskCount* map_disk = CountOf(g_map_disk);
  if (map_disk != nullptr) map_disk->needed += InBlocks(map_bytes, map_disk->block);
  long long entries = 0, name_bytes = 0;
  FileSet set;
  // A set that cannot be read has nothing written from it.
  if (OpenFileSet(archive, length, &set) != kSetReadable) set.count = 0;
  CountEntries(set, false, &entries, &name_bytes);
  // The record, in the game folder: an entry for the map and each file.
  char record[kRecordNameSize];
  RecordName(record);
  DiskCount* record_disk = CountOf(disk::DiskHolding(record));
  if (record_disk != nullptr)
    record_disk->needed +=
        InBlocks(RecordRoom(entries + 1, name_bytes + static_cast<long long>(strlen(map))), record_disk->block);
  if (Compare(out)) return true;
  // Short: the files that already hold their new content (a run again) take
  // nothing, and only they are worth reading for.
  long long ignored = 0;
  CountEntries(set, true, &ignored, &ignored);
  return Compare(out);
}

bool RoomForMore(long long extra, Shortfall* out) {
  DiskCount* d = g_map_disk >= 0 && g_map_disk < kMostDisks ? &g_disks[g_map_disk] : nullptr;
  if (d == nullptr || !d->known) return true;
  // Against what was free when the run was counted: what it wrote since
  // (the record) is in the count.
  d->needed += InBlocks(extra, d->block);
  return Compare(out);
}

void SayShortOfRoom(const Shortfall& shortfall) {
  if (ReadString(kMsgNoRoom)[0] == '\0') {
    // An older catalogue: the map's backup cannot be made, the disk full.
    SayOr(kMsgNoBackup, kMsgFileNotFound);
    return;
  }
  // In megabytes (2^20 bytes): what is needed rounded up, what is free
  // rounded down, so the figures never read as if it fitted.
  // Only a disk short of room is told of, so what it has free is less
  // than what the run needs: a count of megabytes that fits.
  const long long mega = 1 << 20;
  int numbers[2] = {static_cast<int>((shortfall.needed + mega - 1) / mega),
                    static_cast<int>(shortfall.free_bytes / mega)};
  PrintFormat(buffer, nullptr, numbers, 2);
}

}  // namespace zq
