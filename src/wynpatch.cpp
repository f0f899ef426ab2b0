#include "wynpatch.h"

#include "misc.h"
#include "platform/platform.h"
#include "resources.h"

namespace zq {

bool apply_wynpatch() {
  char target[26] = "Quorlam\\maps\\sp_dax_3.bsp";
  char backup[32];
  BackupName(target, backup, sizeof backup);
  int size = 0;
  const unsigned char* block = OpenResource(100, size);

  LineBreaker();
  SayText(kMsgSearching, target);
  if (block == nullptr) {
    // Nothing to write from: the target is left alone and the run cancels.
    Say(kMsgFileNotFound);
    return false;
  }
  // The file is saved as its backup, then written where it lies. A file
  // without its backup, or too short to hold the block (another version of
  // the map, which the write would stretch with zeros), is left exactly as
  // it is; a write that fails is undone from the backup.
  switch (host::UpdateInPlace(target, backup, kCorrectionOffset, block, size > 0 ? size : 0)) {
    case host::kUpdated:
      break;
    case host::kUpdateFailed:
      SayText(kMsgCannotWrite, target);
      return false;
    case host::kUpdateNoFile:
    case host::kUpdateNoBackup:
    case host::kUpdateTooShort:
      Say(kMsgFileNotFound);
      return false;
  }

  Say(kMsgFileFound);
  if (size == 1)
    SayNumbers(kMsgOneByteCorrected, kCorrectionOffset, 0, 1);
  else
    SayNumbers(kMsgBytesCorrected, size, kCorrectionOffset, 2);
  Say(kMsgInformation);
  Say(kMsgAdviceCaverns);
  Say(kMsgAdviceSavedGames);
  return true;
}

}  // namespace zq
