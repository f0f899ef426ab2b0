#include "wynpatch.h"

#include "map_identity.h"
#include "misc.h"
#include "platform/platform.h"
#include "resources.h"

namespace zq {

bool apply_wynpatch() {
  const char* target = kCorrectionTarget;
  char backup[sizeof kCorrectionTarget + 4];
  BackupName(target, backup, sizeof backup);
  int size = 0;
  const unsigned char* block = OpenResource(100, size);
  // The map the patch maker made the correction for, when the build says.
  int record_size = 0;
  const unsigned char* record = OpenResource(102, record_size);
  host::Expected expected;
  bool known = ReadMapIdentity(record, record_size, &expected);

  LineBreaker();
  SayText(kMsgSearching, target);
  if (block == nullptr) {
    // Nothing to write from: the target is left alone and the run cancels.
    Say(kMsgFileNotFound);
    return false;
  }
  // Every check of the map comes before its backup, so a map that is not
  // corrected keeps its older backup as it was. A map that already holds the
  // block (a second run) is left alone, and so is its backup, which still
  // holds the original; it reads as corrected, the same as a first run.
  switch (host::UpdateInPlace(target, backup, kCorrectionOffset, block, size > 0 ? size : 0,
                              known ? &expected : nullptr)) {
    case host::kUpdated:
    case host::kUpdateAlreadyDone:
      break;
    case host::kUpdateFailed:
      SayText(kMsgCannotWrite, target);
      return false;
    case host::kUpdateNoFile:
      Say(kMsgFileNotFound);
      return false;
    case host::kUpdateOtherVersion:
      SayOr(kMsgOtherVersion, kMsgFileNotFound);
      return false;
    case host::kUpdateReadOnly:
      SayOr(kMsgReadOnly, kMsgFileNotFound);
      return false;
    case host::kUpdateInUse:
      SayOr(kMsgInUse, kMsgFileNotFound);
      return false;
    case host::kUpdateTooShort:
      SayOr(kMsgTooShort, kMsgFileNotFound);
      return false;
    case host::kUpdateNoBackup:
      SayOr(kMsgNoBackup, kMsgFileNotFound);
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
