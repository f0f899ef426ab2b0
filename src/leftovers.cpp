#include "leftovers.h"

#include "digest.h"

#include <string.h>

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

// Whether `name` (`length` bytes) ends in `suffix` right after the mark
// LeafBeside puts where it cuts a name: '~' and 16 hexadecimal digits.
bool CutBefore(const char* name, int length, const char* suffix) {
  int mark = length - static_cast<int>(strlen(suffix)) - 17;
  if (mark < 0 || name[mark] != '~' || !EndsIn(name, length, suffix)) return false;
  for (int i = mark + 1; i < mark + 17; ++i)
    if (strchr("0123456789abcdefABCDEF", name[i]) == nullptr) return false;
  return true;
}

}  // namespace

LeftoverName ReadLeftoverName(const char* name, int length) {
  LeftoverName read = {kNotLeftover, 0, false};
  if (EndsIn(name, length, kSwapSuffix)) {
    read.kind = kSwapped;
    read.file_length = length - static_cast<int>(sizeof kSwapSuffix - 1);
    read.cut = CutBefore(name, length, kSwapSuffix);
    return read;
  }
  if (!EndsIn(name, length, kPartSuffix)) return read;
  read.cut = CutBefore(name, length, kKeptSuffix) || CutBefore(name, length, kCopySuffix) ||
             CutBefore(name, length, kPartSuffix);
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

Settling SettleSwap(bool recorded, bool swap_holds_before, bool file_holds_before) {
  if (!recorded) return kLeaveLeftover;
  if (swap_holds_before && !file_holds_before) return kMakeBackup;
  return file_holds_before ? kRemoveLeftover : kLeaveLeftover;
}

int LeafBeside(const char* leaf, int length, const char* suffix, char* out, int out_size) {
  int suffix_length = static_cast<int>(strlen(suffix));
  int keep = length;
  char tag[18] = "";
  if (length + suffix_length > kLongestName) {
    // The digest is of the name's folded form, so that every spelling of a
    // file forms the same neighbour, as a disk that ignores case would find.
    static char folded[4 * kLongestName];
    int folded_length = FoldCase(leaf, length, folded, sizeof folded);
    const char* hashed = folded_length >= 0 ? folded : leaf;
    if (folded_length < 0) folded_length = length;
    unsigned long long h = HashOf(hashed, folded_length);
    tag[0] = '~';
    for (int i = 16; i >= 1; --i, h >>= 4) tag[i] = "0123456789abcdef"[h & 15];
    keep = kLongestName - suffix_length - 17;
    while (keep > 0 && (static_cast<unsigned char>(leaf[keep]) & 0xC0) == 0x80) --keep;
  }
  int tag_length = static_cast<int>(strlen(tag));
  int total = keep + tag_length + suffix_length;
  if (keep < 0 || total >= out_size) return -1;
  memmove(out, leaf, static_cast<size_t>(keep));
  memcpy(out + keep, tag, static_cast<size_t>(tag_length));
  memcpy(out + keep + tag_length, suffix, static_cast<size_t>(suffix_length) + 1);
  return total;
}

bool PathBeside(const char* path, const char* suffix, char* out, int out_size) {
  const char* cut = strrchr(path, '\\');
  int dir_length = cut != nullptr ? static_cast<int>(cut - path) + 1 : 0;
  if (dir_length >= out_size) return false;
  memmove(out, path, static_cast<size_t>(dir_length));
  return LeafBeside(path + dir_length, static_cast<int>(strlen(path + dir_length)), suffix, out + dir_length,
                    out_size - dir_length) >= 0;
}

}  // namespace zq
