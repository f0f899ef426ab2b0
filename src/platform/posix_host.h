// What the files of the POSIX host share: interrupting signals held while
// files are between states, and the installation's names as they are on
// disk. Not part of the seam: only the POSIX host includes it.
#ifndef ZQ_PLATFORM_POSIX_HOST_H
#define ZQ_PLATFORM_POSIX_HOST_H

#include <string>
#include <vector>

namespace zq {
namespace host {

/// Makes SIGINT, SIGTERM, SIGHUP and SIGQUIT wait until the matching
/// ReleaseSignals; calls nest.
void HoldSignals();
/// Ends a hold; a signal that came meanwhile is honoured now.
void ReleaseSignals();
/// Whether a signal came during a hold and waits to be honoured.
bool SignalHeld();
/// From now until the next key read, a signal outside a hold also waits for
/// HonourHeldSignal, so that what the run changed is reported first.
void DeferSignals();
/// Ends a hold, leaving a signal that came meanwhile for HonourHeldSignal.
void ReleaseSignalsLater();
/// Honours a signal left waiting, once no hold remains: what was written
/// is shown, then the process ends as the signal says.
void HonourHeldSignal();

/// A path of the installation as it is, or will be, on disk.
struct DiskPath {
  std::string dir;   // directory on disk, "" for the working directory
  std::string leaf;  // the last component as it is (or will be) on disk
  std::string full;
  bool unsure = false;  // a folder on the way could not be listed: the names
                        // on disk are not known, so nothing may be made there
};

/// The disk form of `path` ('\' separators): each component an existing
/// name equal to it ignoring case (an exact spelling first), or as given.
DiskPath Resolve(const char* path);
/// Notes a name that this run created, so later look-ups find it without
/// asking the disk; a new directory is known to be empty.
void NoteCreated(const DiskPath& path, bool is_directory);
/// True when the name is known not to exist without asking the disk.
bool KnownAbsent(const DiskPath& path);
/// Hands over the names ending in kPartSuffix that listings met since the
/// last call: what earlier runs left.
void TakeLeftovers(std::vector<DiskPath>* out);

/// Puts the leftovers of earlier runs that listings met where they belong: a
/// complete backup kept beside its backup name becomes the backup when its
/// file has changed since (the run was killed between its two moves), and
/// goes when the file still holds it; anything else of ours is unfinished
/// and goes.
void RecoverLeftovers();
/// Notes that the disk of folder `dir` ("" for the working directory) is
/// about to change, so Flush puts it on disk; false when that disk is not
/// found or a flush of it already failed (nothing more may change there).
bool NoteDiskChanged(const std::string& dir);
/// The digest (DigestBegin) of the whole regular file open as `fd`.
bool DigestFile(int fd, unsigned char* out);
/// Whether the `size` bytes at `offset` of the file open as `fd` are `data`.
bool HoldsAt(int fd, long long offset, const unsigned char* data, int size);

}  // namespace host
}  // namespace zq

#endif
