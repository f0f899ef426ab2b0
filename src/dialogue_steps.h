// The steps both programs' dialogues share: the yes keys, the program's
// check of itself, the folder's lock and the closing key.
#ifndef ZQ_DIALOGUE_STEPS_H
#define ZQ_DIALOGUE_STEPS_H

namespace zq {

/// Whether `key` (ReadKeyPress) says yes for the answer key `answer`.
bool IsYesKey(int key, char answer);

/// Whether the program reached the player as it was built; says it is
/// damaged when not.
bool IsSound();

/// Takes the game folder's lock for the run; false, saying text `busy`,
/// when another run holds it.
bool TakeLock(int busy);

/// Ends a run: the separator, a key, the lock let go, the console as it was.
void Close();

}  // namespace zq

#endif
