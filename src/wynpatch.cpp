#include "wynpatch.h"

#include "misc.h"
#include "platform/platform.h"
#include "resources.h"

namespace zq {

bool apply_wynpatch() {
  char target[26] = "Quorlam\\maps\\sp_dax_3.bsp";
  int size = 0;
  const unsigned char* block = OpenResource(100, size);

  LineBreaker();
  if (block == nullptr) {
    // Nothing to write from: the target is left alone and the run cancels.
    SayText(6, target);
    Say(13);
    return false;
  }
  BackupOutcome saved = Backup(target);
  SayText(6, target);

  long long length = 0;
  int file = host::OpenForUpdate(target, &length);
  if (file < 0) {
    Say(13);
    return false;
  }
  // A file without its backup, or too short to hold the block (another
  // version of the map, which the write would stretch with zeros), is left
  // exactly as it is.
  long long end = static_cast<long long>(kCorrectionOffset) + (size > 0 ? size : 0);
  if (saved != kBackupMade || length < end) {
    host::CloseFile(file);
    Say(13);
    return false;
  }

  bool written = size <= 0 || host::WriteAt(file, kCorrectionOffset, block, size);
  bool closed = host::CloseFile(file);
  if (!written || !closed) {
    char backup_name[2048];
    BackupName(target, backup_name);
    host::CopyFile(backup_name, target);
    SayText(16, target);
    return false;
  }

  Say(7);
  if (size == 1)
    SayNumbers(8, kCorrectionOffset, 0, 1);
  else
    SayNumbers(9, size, kCorrectionOffset, 2);
  Say(10);
  Say(11);
  Say(12);
  return true;
}

}  // namespace zq
