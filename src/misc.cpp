#include "misc.h"

#include <stdio.h>
#include <string.h>

#include "platform/platform.h"

namespace zq {

void LineBreaker() {
  char line[51];
  memset(line, '-', 50);
  line[50] = '\0';
  printf("\n%s\n", line);
}

bool BackupName(const char* path, char* out) {
  size_t length = strnlen(path, kLongestBackedUpPath + 1);
  out[0] = '\0';
  if (length > static_cast<size_t>(kLongestBackedUpPath)) return false;
  memcpy(out, path, length);
  memcpy(out + length, ".bak", 5);
  return true;
}

namespace {

BackupOutcome BackupWith(host::CopyResult (*copy)(const char*, const char*), char* path) {
  char backup_name[2048];
  if (!BackupName(path, backup_name)) return kBackupFailed;
  switch (copy(path, backup_name)) {
    case host::kCopied:
      return kBackupMade;
    case host::kNoSource:
      return kNothingToBackUp;
    case host::kCopyFailed:
      break;
  }
  return kBackupFailed;
}

}  // namespace

BackupOutcome Backup(char* path) { return BackupWith(host::CopyFile, path); }

BackupOutcome BackupBeforeReplace(char* path) { return BackupWith(host::CopyFileForReplace, path); }

void CreateDir(char* path) {
  char work[2048];
  size_t length = strnlen(path, sizeof work);
  if (length >= sizeof work) return;
  memcpy(work, path, length + 1);
  // Cutting the copy at each separator in turn names every ancestor, from the
  // outermost in; one buffer serves all of them, however deep the path.
  for (size_t k = 1; k < length; ++k) {
    if (work[k] != '\\') continue;
    work[k] = '\0';
    host::MakeDirectory(work);
    work[k] = '\\';
  }
}

}  // namespace zq
