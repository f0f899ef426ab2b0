#include "settling.h"

#include <string.h>

#include "leftovers.h"
#include "misc.h"
#include "names.h"
#include "disk.h"
#include "record.h"

namespace zq {

namespace {

// Room for a path beside any path a file of the archive has.
const int kBesideSize = kUtf8PathSize + 32;

// Finds, from spelling `*n` of `path` on, the next one where something
// stands, and what (`*look`, in `spelt`): 1, 0 past the last, or -1 when
// the spellings cannot be told. The spellings stay in place as they are
// settled; a host that names more than a folder can hold is not believed.
int NextStanding(const char* path, int* n, char* spelt, disk::Look* look) {
  for (; *n < 64; ++*n) {
    int found = disk::SpellingOf(path, *n, spelt, kBesideSize);
    if (found <= 0) return found;
    disk::LookAt(spelt, 0, nullptr, 0, look, true);
    if (look->kind != disk::kNothing) return 1;
  }
  return -1;
}

// Whether anything stands at a spelling of `path`: 1, 0, or -1 when that
// cannot be told.
int Stands(const char* path) {
  static char spelt[kBesideSize];
  int n = 0;
  disk::Look look;
  int found = NextStanding(path, &n, spelt, &look);
  return found > 0 && look.kind == disk::kCannotTell ? -1 : found;
}

// Whether the regular file `name` holds what the record's entry `before`
// says stood at its file.
bool HoldsRecorded(const char* name, const RecordEntry& before) {
  disk::Look look;
  disk::LookAt(name, 0, nullptr, 0, &look);
  return look.kind == disk::kFile && look.size == before.size &&
         memcmp(look.digest, before.digest, kDigestSize) == 0;
}

// How the swap leftover `spelt` of the file `path` is settled: by what the
// record says stood at `path` before the patch replaced it, against what
// each of them holds.
Settling SettleSwapped(const char* path, const char* spelt) {
  const RecordEntry* before = FindInRecord(path, static_cast<int>(strlen(path)));
  if (before == nullptr || before->before != kBeforeFile) return SettleSwap(false, false, false);
  return SettleSwap(true, HoldsRecorded(spelt, *before), HoldsRecorded(path, *before));
}

// The names of ours beside a file, in the order they are settled. A backup
// part goes before the file part that marks it unfinished: a run stopped in
// between leaves the file part, which still says so, never the backup part
// alone, which would say the file was replaced.
struct Neighbour {
  bool of_backup;  // beside the backup's name, else the file's
  const char* suffix;
  LeftoverKind kind;
};
const Neighbour kNeighbours[] = {
    {true, kPartSuffix, kBackupPart},
    {true, kKeptSuffix, kKeptOriginal},
    {false, kSwapSuffix, kSwapped},
    {false, kPartSuffix, kFilePart},
    {true, kCopySuffix, kFilePart},
};

// How the leftover `spelt` of kind `kind` beside the file `path` (whose own
// part would be `file_part`) is settled: kLeaveLeftover when that cannot be
// told.
Settling Judge(LeftoverKind kind, const char* path, const char* spelt, const char* file_part) {
  if (kind == kSwapped) return SettleSwapped(path, spelt);
  int beside = Stands(file_part);
  if (beside < 0) return kLeaveLeftover;
  Settling settling = SettleLeftover(kind, beside == 1, false);
  if (settling == kMakeBackup) {
    // Whether it holds just what its file holds, or cannot be told: then
    // both stay, so an older backup is never given up for a copy of it.
    int same = disk::SameAs(spelt, path);
    if (same < 0) return kLeaveLeftover;
    settling = SettleLeftover(kind, beside == 1, same == 1);
  }
  return settling;
}

// See SettleLeftovers. With `place` false nothing becomes a backup, and
// what would stays for the run that handles its file.
bool Settle(const char* path, const char* backup, bool place) {
  static char file_part[kBesideSize], name[kBesideSize], spelt[kBesideSize];
  if (!PathBeside(path, kPartSuffix, file_part, sizeof file_part)) return false;
  for (const Neighbour& neighbour : kNeighbours) {
    const char* owner = neighbour.of_backup ? backup : path;
    if (owner == nullptr) continue;
    if (!PathBeside(owner, neighbour.suffix, name, sizeof name)) return false;
    disk::Look look;
    for (int n = 0;; ++n) {
      int found = NextStanding(name, &n, spelt, &look);
      if (found < 0) return false;
      if (found == 0) break;
      // Something of the player's under our name stays, and so does the
      // file; so does a name that cannot be told.
      if (look.kind != disk::kFile) return false;
      Settling settling = Judge(neighbour.kind, path, spelt, file_part);
      // A backup this run made stays: an old content beside it waits.
      if (settling == kLeaveLeftover || (settling == kMakeBackup && backup == nullptr)) return false;
      if (settling == kRemoveLeftover ? disk::RemoveFile(spelt) != host::kWhyNone
                                      : !place || disk::Place(spelt, "", backup) != host::kWhyNone)
        return false;
    }
  }
  return true;
}

// Settles, short of making a backup, what the host's listings met: the
// leftovers of files this run does not handle too (an unfinished new file
// whose run stopped before it was recorded).
void SettleMet() {
  static char met[kBesideSize], file[kBesideSize], saved[kBesideSize];
  while (disk::LeftoverMet(met, sizeof met)) {
    int length = static_cast<int>(strlen(met));
    const char* cut = strrchr(met, '\\');
    int dir_length = cut != nullptr ? static_cast<int>(cut - met) + 1 : 0;
    LeftoverName read = ReadLeftoverName(met, length);
    // A name cut to fit tells its file only to that file's own settling.
    if (read.kind == kNotLeftover || read.cut || read.file_length <= dir_length) continue;
    memcpy(file, met, static_cast<size_t>(read.file_length));
    file[read.file_length] = '\0';
    if (BackupName(file, saved, sizeof saved)) Settle(file, saved, false);
  }
}

}  // namespace

bool SettleLeftovers(const char* path, const char* backup) {
  disk::HonourInterruption();
  SettleMet();
  return Settle(path, backup, true);
}

}  // namespace zq
