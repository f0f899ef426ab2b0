#include "dialogue.h"

#include "dialogue_steps.h"
#include "file_set.h"
#include "frames.h"
#include "interruption.h"
#include "misc.h"
#include "platform/platform.h"
#include "quorpatch.h"
#include "resources.h"
#include "wynpatch.h"

namespace zq {

namespace {

// Whether the patcher can read the files it carries. Compressed files are
// checked as the decoder will read them before anything changes: a set of
// another layout, or one that would need more memory than the decoder has,
// is refused whole, not file by file.
bool FilesReadable() {
  int length = 0;
  const unsigned char* bytes = OpenResource(101, length);
  FileSet set;
  SetFault fault = OpenFileSet(bytes, bytes != nullptr ? length : 0, &set);
  if (fault == kSetReadable) fault = CheckFrames(set);
  if (fault == kSetReadable) return true;
  if (fault == kSetDamaged)
    SayOr(kMsgDamaged, 0);
  else
    SayOr(kMsgUnreadable, kMsgDamaged);
  return false;
}

}  // namespace

void abort() {
  LineBreaker();
  Say(kMsgCancelled);
}

int RunDialogue() {
  // Copied out at once: every later lookup overwrites the buffer.
  char answer = ReadString(kMsgAnswerKey)[0];

  host::ConsoleBegin();
  const int version[2] = {1, 1};
  PrintFormat("%s v%i.%i\n", "zelQuorlamPatch", version, 2);
  LineBreaker();
  Say(kMsgBackupNotice);
  Say(kMsgApplyQuestion);
  // A key typed before a question shows does not answer it.
  DropKeys();
  if (!IsYesKey(ReadKeyPress(), answer) || !IsSound() || !FilesReadable() || !TakeLock(kMsgBusy) ||
      !apply_wynpatch()) {
    zq::abort();
  } else {
    Say(kMsgReadQuestion);
    DropKeys();
    int key;
    do {
      key = ReadKeyPress();
    } while (key >= 0 && !IsYesKey(key, answer));
    // Input that ends before the confirmation never extracts.
    if (key < 0)
      zq::abort();
    else
      apply_quorpatch();
  }
  Close();
  return 0;
}

}  // namespace zq
