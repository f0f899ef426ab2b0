/*
 * Asks before taking the patch back; anything but a yes, or a failed check or lock, ends in the
 * cancelled message.
 */
#include "dialogue.h"

#include "dialogue_steps.h"
#include "interruption.h"
#include "platform/platform.h"
#include "misc.h"
#include "resources.h"
#include "takeback.h"

namespace zq {

int RunTakeBackDialogue() {
  char answer = ReadString(kMsgAnswerKey)[0];

  host::ConsoleBegin();
  const int version[2] = {1, 1};
  PrintFormat("%s v%i.%i\n", "zelQuorlamUnpatch", version, 2);
  LineBreaker();
  Say(kMsgTakeBackNotice);
  Say(kMsgTakeBackQuestion);
  // Keys pressed before the question showed must not answer it.
  DropKeys();
  // Tested in this order, so a no never touches the lock.
  if (IsYesKey(ReadKeyPress(), answer) && IsSound() && TakeLock(kMsgTakeBackBusy)) {
    take_back_patch();
  } else {
    LineBreaker();
    Say(kMsgTakeBackCancelled);
  }
  Close();
  return 0;
}

}  // namespace zq
