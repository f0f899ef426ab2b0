#include "leftovers.h"

#include <string.h>

#include "misc.h"
#include "names.h"

namespace zq {

namespace {

// Whether `name` (`length` bytes) ends in `suffix` (ASCII, lower case),
// ignoring letter case.
bool EndsIn(const char* name, int length, const char* suffix) {
  int suffix_length = static_cast<int>(strlen(suffix));
  if (length <= suffix_length) return false;
  char folded[32];
  // Folding keeps each character's length, so the tail folds alone: a
  // character cut at its start is no letter of the suffix either way.
  return FoldCase(name + length - suffix_length, suffix_length, folded, sizeof folded) == suffix_length &&
         memcmp(folded, suffix, static_cast<size_t>(suffix_length)) == 0;
}

}  // namespace

const LeftoverKind kSettlingOrder[kLeftoverKinds] = {kBackupPart, kKeptOriginal, kFilePart};

const char* LeftoverSuffix(LeftoverKind kind) {
  switch (kind) {
    case kKeptOriginal:
      return kKeptSuffix;
    case kBackupPart:
    case kFilePart:
    case kNotLeftover:
      break;
  }
  return kPartSuffix;
}

LeftoverName ReadLeftoverName(const char* name, int length) {
  LeftoverName read = {kNotLeftover, 0};
  if (!EndsIn(name, length, kPartSuffix)) return read;
  read.kind = kBackupPart;
  int backup_length = length - static_cast<int>(sizeof kPartSuffix - 1);
  if (EndsIn(name, length, kKeptSuffix)) {
    read.kind = kKeptOriginal;
    backup_length = length - static_cast<int>(sizeof kKeptSuffix - 1);
  }
  if (EndsIn(name, backup_length, kBackupSuffix)) {
    read.file_length = backup_length - static_cast<int>(sizeof kBackupSuffix - 1);
  } else {
    // No backup's name before the suffix: the part of a file of that name.
    read.kind = kFilePart;
    read.file_length = length - static_cast<int>(sizeof kPartSuffix - 1);
  }
  return read;
}

Settling SettleLeftover(LeftoverKind kind, bool file_part_beside, bool same_as_file) {
  bool old_content = kind == kKeptOriginal || (kind == kBackupPart && !file_part_beside);
  return old_content && !same_as_file ? kMakeBackup : kRemoveLeftover;
}

}  // namespace zq
