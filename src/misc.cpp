#include "misc.h"

#include <string.h>

#include "names.h"
#include "disk.h"
#include "resources.h"

namespace zq {

void LineBreaker() {
  char line[51];
  memset(line, '-', 50);
  line[50] = '\0';
  PrintFormat("\n%s\n", line, nullptr, 0);
}

bool BackupName(const char* path, char* out, int out_size) {
  size_t length = strnlen(path, static_cast<size_t>(out_size));
  out[0] = '\0';
  if (length + sizeof kBackupSuffix > static_cast<size_t>(out_size)) return false;
  memcpy(out, path, length);
  memcpy(out + length, kBackupSuffix, sizeof kBackupSuffix);
  return true;
}

void CreateDir(char* path) {
  char work[kUtf8PathSize];
  size_t length = strnlen(path, sizeof work);
  if (length >= sizeof work) return;
  memcpy(work, path, length + 1);
  // Cutting the copy at each separator in turn names every ancestor, from the
  // outermost in; one buffer serves all of them, however deep the path.
  for (size_t k = 1; k < length; ++k) {
    if (work[k] != '\\') continue;
    work[k] = '\0';
    disk::MakeDirectory(work);
    work[k] = '\\';
  }
}

}  // namespace zq
