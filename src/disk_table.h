// The disks the run meets, in the order met: what each can do (as its host
// reports it), whether the run changed it since its last flush, and whether
// a flush of it failed, after which nothing more may change there. The
// rules of what is flushed when are decided here, once: where a disk puts
// everything on disk with one flush, its files are written and that one
// flush serves them all; elsewhere each file is flushed as it is written.
#ifndef ZQ_DISK_TABLE_H
#define ZQ_DISK_TABLE_H

#include "platform/platform.h"

namespace zq {
namespace disk {

struct Disk {
  host::DiskFacts facts;
  const char* folder;  // a folder on it, to ask the host about it
  bool changed;        // written since its last flush
  bool failed;         // a flush of this run could not be confirmed
};

/// The disk that holds the folder `dir` ("" for the working directory; a
/// folder not there is none), or null.
Disk* DiskOfFolder(const char* dir);
/// The number of the disk (from 0, in the order met), and the disk of that
/// number (null past the last).
int NumberOf(const Disk* disk);
Disk* DiskNumbered(int number);

/// Notes that the disk of folder `dir` is about to change, so the next
/// flush puts it on disk; false when that disk is not found or a flush of
/// it already failed (nothing more may change there).
bool NoteDiskChanged(const char* dir);
/// Whether a file just written in `dir` needs its own flush before it
/// counts as on disk (the disk cannot flush all at once, or failed to):
/// else the next flush of its disk serves it, and the disk is noted changed.
bool FlushEachFile(const char* dir);
/// Forgets the disks met (see BeginRun).
void ForgetDisks();
/// Puts what the run wrote on every disk it changed: false when one of them
/// could not confirm it (for a `batch`, one it changed since the last flush;
/// else any this run). With `names`, also the names on disks whose files
/// were flushed one by one.
bool FlushDisks(bool names, bool batch);
/// Forgets every disk met.
void ForgetDisks();

}  // namespace disk
}  // namespace zq

#endif
