#include "dialogue.h"

#include "misc.h"
#include "catalogue.h"
#include "disk.h"
#include "file_set.h"
#include "frames.h"
#include "interruption.h"
#include "quorpatch.h"
#include "record.h"
#include "resources.h"
#include "seal.h"
#include "takeback.h"
#include "wynpatch.h"

namespace zq {

namespace {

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
  if (!host::ImageWhole() || !SealHolds(host::FindPayload, LoadText, host::ReleasePayload)) {
    SayOr(kMsgDamaged, 0);
    return false;
  }
  // Compressed files are checked as the decoder will read them before
  // anything changes: a set of another layout, or one that would need more
  // memory than the decoder has, is refused whole, not file by file.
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
  if (!IsYesKey(ReadKeyPress(), answer) || !IsSound() || !TakeLock(kMsgBusy) || !apply_wynpatch()) {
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

int RunTakeBackDialogue() {
  char answer = ReadString(kMsgAnswerKey)[0];

  host::ConsoleBegin();
  const int version[2] = {1, 1};
  PrintFormat("%s v%i.%i\n", "zelQuorlamUnpatch", version, 2);
  LineBreaker();
  Say(kMsgTakeBackNotice);
  Say(kMsgTakeBackQuestion);
  DropKeys();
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
