// The dialogue: ask, correct, confirm, extract, and always end on a key press.
#ifndef ZQ_DIALOGUE_H
#define ZQ_DIALOGUE_H

namespace zq {

/// The program's own cancel routine: prints a separator line and the cancel
/// notice, then returns; the run goes on to its closing steps.
void abort();

/// The whole run, from the banner to the last key; returns the exit status,
/// 0 on every path.
int RunDialogue();

/// The take-back program's run: the banner, the question, the work (or the
/// cancel notice), then the last key; returns 0 on every path.
int RunTakeBackDialogue();

}  // namespace zq

#endif
