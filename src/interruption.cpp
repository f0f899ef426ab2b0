/*
 * Counts nested holds and keeps a deferring flag, telling the host to hold interruptions while
 * either is set. Release of the last hold, unless deferring, or Honour outside every hold, ends
 * the run if one came. Again reads the flag Touch sets, to sit out an interruption instead of
 * giving up.
 */
#include "interruption.h"

#include "platform/platform.h"

namespace zq {

namespace {

int g_depth = 0;
bool g_deferred = false;
bool g_touched = false;

// The host notes an interruption whenever the run may not end at once.
void Tell() { host::HoldInterruptions(g_depth > 0 || g_deferred); }

}  // namespace

void Hold() {
  ++g_depth;
  Tell();
}

void Release() {
  if (g_depth > 0) --g_depth;
  Tell();
  if (g_depth == 0 && !g_deferred && host::InterruptionCame()) host::EndInterrupted();
}

void ReleaseLater() {
  if (g_depth > 0) --g_depth;
  Tell();
}

void Defer() {
  g_deferred = true;
  Tell();
}

void Touch() { g_touched = true; }

void Honour() {
  // Inside a hold the deferring stays on too, for a later call to end.
  if (g_depth != 0) return;
  if (host::InterruptionCame()) host::EndInterrupted();
  g_deferred = false;
  Tell();
}

bool Came() { return host::InterruptionCame(); }

bool Touched() { return g_touched; }

void ForgetHolds() {
  g_depth = 0;
  g_deferred = g_touched = false;
  Tell();
}

void RetryBegin(Retry* retry) {
  retry->waited_ms = 0;
  retry->delay_ms = 10;
  retry->cut = false;
}

bool Again(Retry* retry, int why) {
  const int kBudgetMs = 2000;
  if (why != host::kWhyHeld || retry->waited_ms >= kBudgetMs) return false;
  bool patient = g_touched;
  if (!patient && host::InterruptionCame()) {
    retry->cut = true;
    return false;
  }
  int wait = retry->delay_ms;
  // Waits of exact length run 10, 20 ... 640, 1270 in all; the next, 1280, is trimmed to 730 to
  // land on 2000.
  if (wait > kBudgetMs - retry->waited_ms) wait = kBudgetMs - retry->waited_ms;
  // The system's clock decides: on a loaded machine a wait lasts longer.
  int waited = host::Pause(wait);
  bool calm = waited >= 0;
  // A wait that fails still counts in full, so a patient retry cannot loop past the budget.
  retry->waited_ms += calm && waited > wait ? waited : wait;
  retry->delay_ms *= 2;
  if (!calm && !patient) {
    retry->cut = true;
    return false;
  }
  return true;
}

int ReadKeyPress() {
  Honour();
  return host::ReadKey();
}

void DropKeys() {
  Honour();
  host::DropTypeAhead();
}

}  // namespace zq
