// The take-back program's entry: as the patch's, the dialogue is the whole
// run; arguments and the environment are never read, the exit status is 0.
#include "dialogue.h"

int main(int, char**) { return zq::RunTakeBackDialogue(); }
