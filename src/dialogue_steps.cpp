#include "dialogue_steps.h"

#include "catalogue.h"
#include "disk.h"
#include "interruption.h"
#include "misc.h"
#include "record.h"
#include "resources.h"
#include "seal.h"

namespace zq {

// The yes keys are the answer key and the same code plus 32 ('O' and 'o'),
// both read as signed 8-bit codes and the sum not wrapped.
bool IsYesKey(int key, char answer) {
  if (key < 0) return false;  // no more keys can come
  int code = static_cast<signed char>(key);
  int answer_code = static_cast<signed char>(answer);
  return code == answer_code || code == answer_code + 32;
}

// The closing steps of every run: what was shown stays until a key. The
// folder's lock, when taken, is held to the very end.
void Close() {
  LineBreaker();
  Say(kMsgPressAKey);
  DropKeys();
  ReadKeyPress();
  disk::RunLock(kRunLockName, false);
  host::ConsoleEnd();
}

// One run at a time in a game folder: the lock is taken before the run
// looks at anything it may change, and held to the end. Another run holding
// it is told with text `busy`, and this one changes nothing. A disk that
// keeps no locks, or a folder where the lock cannot be made, leaves the run
// to go on alone: whatever it then cannot change there, it says so itself.
bool TakeLock(int busy) {
  if (disk::RunLock(kRunLockName, true) != host::kWhyHeld) return true;
  SayOr(busy, 0);
  return false;
}

// Whether the program reached the player as it was built: a copy cut short
// or changed on the way says so and changes nothing. Checked once the
// player said yes, so a run that is cancelled costs no digest of the
// archive.
bool IsSound() {
  if (host::ImageWhole() && SealHolds(host::FindPayload, LoadText, host::ReleasePayload)) return true;
  SayOr(kMsgDamaged, 0);
  return false;
}

}  // namespace zq
