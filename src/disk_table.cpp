#include "disk_table.h"

#include <string.h>

#include "disk_names.h"

namespace zq {
namespace disk {

using namespace host;

namespace {

Arena g_disk_memory;
Arena g_folders;
unsigned g_disk_count = 0;

static_assert(sizeof(Disk) % 8 == 0, "records lie back to back");

Disk& DiskAt(unsigned i) { return reinterpret_cast<Disk*>(g_disk_memory.base)[i]; }

}  // namespace

Disk* DiskOfFolder(const char* dir) {
  unsigned* note = FolderNote(dir);
  if (note != nullptr && *note != 0) return &DiskAt(*note - 1);
  DiskFacts facts;
  if (DiskOf(dir, &facts) != kWhyNone) return nullptr;
  for (unsigned i = 0; i < g_disk_count; ++i) {
    if (DiskAt(i).facts.id != facts.id) continue;
    if (note != nullptr) *note = i + 1;
    return &DiskAt(i);
  }
  const char* folder = Keep(&g_folders, dir, strlen(dir));
  Disk* made = static_cast<Disk*>(Take(&g_disk_memory, sizeof(Disk)));
  if (made == nullptr || folder == nullptr) return nullptr;
  made->facts = facts;
  made->folder = folder;
  made->changed = made->failed = false;
  if (note != nullptr) *note = g_disk_count + 1;
  ++g_disk_count;
  return made;
}

int NumberOf(const Disk* disk) { return static_cast<int>(disk - &DiskAt(0)); }

Disk* DiskNumbered(int number) {
  return number >= 0 && static_cast<unsigned>(number) < g_disk_count ? &DiskAt(static_cast<unsigned>(number))
                                                                      : nullptr;
}

bool NoteDiskChanged(const char* dir) {
  Disk* disk = DiskOfFolder(dir);
  if (disk == nullptr || disk->failed) return false;
  disk->changed = true;
  return true;
}

bool FlushEachFile(const char* dir) {
  Disk* disk = DiskOfFolder(dir);
  if (disk == nullptr || disk->failed || !disk->facts.flushes_whole) return true;
  disk->changed = true;
  return false;
}

bool FlushDisks(bool names, bool batch) {
  bool ok = true;
  for (unsigned d = 0; d < g_disk_count; ++d) {
    Disk& disk = DiskAt(d);
    bool changed = disk.changed;
    if (disk.changed && !disk.failed) {
      if (disk.facts.flushes_whole) {
        if (FlushDisk(disk.folder) != kWhyNone) disk.failed = true;
        disk.changed = false;
      } else if (names) {
        // Each file was flushed as it was written; a flush of the disk adds
        // the names where the host has one (a disk that has none took its
        // moves through to the disk as they were made).
        Why why = FlushDisk(disk.folder);
        if (why != kWhyNone && why != kWhyUnsupported) disk.failed = true;
        disk.changed = false;
      }
    }
    // What this run wrote on one disk may stand for files on another (the
    // patch's record): a disk written for a batch that cannot confirm fails
    // the whole batch; after the run, any disk that failed fails the run.
    if (disk.failed && (changed || !batch)) ok = false;
  }
  return ok;
}

void ForgetDisks() {
  Drop(&g_disk_memory);
  Drop(&g_folders);
  g_disk_count = 0;
}

}  // namespace disk
}  // namespace zq
