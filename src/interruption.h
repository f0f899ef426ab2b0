// When an interruption (Ctrl-C, a closed console, a termination signal) may
// end the run, decided once for every system: never while a file is between
// two states, and, once anything of the player's has changed, only where
// what the run did has been told (a key read, a flush, the next file held).
// The host only notes an interruption while told to, and ends the run when
// told to.
#ifndef ZQ_INTERRUPTION_H
#define ZQ_INTERRUPTION_H

namespace zq {

/// Makes an interruption wait until the matching Release; calls nest.
void Hold();
/// Ends a hold; one that came meanwhile ends the run now, unless the run
/// is deferring (see Defer).
void Release();
/// Ends a hold, leaving one that came meanwhile for Honour.
void ReleaseLater();
/// From now until the next key read, an interruption outside a hold also
/// waits for Honour, so that what the run changed is told first.
void Defer();
/// Outside every hold, ends the run on an interruption that came (what was
/// written shown first); ends the deferring.
void Honour();
/// Whether an interruption came.
bool Came();
/// Notes that something of the player's changed in this run: from then on
/// a step waiting for another program waits to its end.
void Touch();
bool Touched();
/// Back to the start of a run: nothing held, deferred or changed.
void ForgetInterruptions();

/// Tries a step again while another program holds the file for a moment (a
/// virus scanner, the indexer, the game starting): after 10, 20, 40 ... ms,
/// for about two seconds in all. Before anything of the player's has changed,
/// an interruption cuts the wait short (`*cut` set).
struct Retry {
  int waited_ms;
  int delay_ms;
  bool cut;
};
void RetryBegin(Retry* retry);
/// After a step failed as `why`: waits and returns true when it is worth
/// trying again.
bool Again(Retry* retry, int why);

/// Reads one key press as host::ReadKey does, once what came is honoured.
int ReadKeyPress();
/// Drops the type-ahead as host::DropTypeAhead does, once what came is
/// honoured.
void DropKeys();

}  // namespace zq

#endif
