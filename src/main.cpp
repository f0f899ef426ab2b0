// The program's entry: the dialogue is the whole run. Arguments and the
// environment are never read, and the exit status is always 0.
#include "dialogue.h"

int main(int, char**) { return zq::RunDialogue(); }
