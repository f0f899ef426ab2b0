// Interruptions on Windows: Ctrl-C, Ctrl-Break, a closed console, the
// session's end.
//
// The console control handler runs on a thread of its own. It notes the
// interruption and sets the ending event, which wakes a pause at once.
// Unheld, it ends the run there and then. Held, it waits for the main
// thread to end the run (EndInterrupted), and for a closed console ends it
// itself after kCloseWaitMs whatever the main thread does, since the system
// ends the process about five seconds after the event. A main thread that
// waits for a key would never get there: then the handler ends the run at
// once, hold or none.
#include <string.h>
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32_host.h"

namespace zq {
namespace host {

using namespace win32;

namespace {

const DWORD kCloseWaitMs = 4000;

SRWLOCK g_state_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_state_changed = CONDITION_VARIABLE_INIT;
// Under g_state_lock.
bool g_held = false;
bool g_reading_key = false;

volatile LONG g_came = 0;
volatile LONG g_ended = 0;
// Set once an interruption came; null until ConsoleBegin.
HANDLE g_ending_event = nullptr;

// The name to remove as the run ends, in its long form: formed on the main
// thread, read by whichever ends the run.
wchar_t g_remove[kLongPath];
volatile LONG g_remove_set = 0;

bool Came() { return InterlockedCompareExchange(&g_came, 0, 0) != 0; }

BOOL WINAPI OnConsoleEvent(DWORD event) {
  DWORD bound;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      bound = INFINITE;  // a hold is short: the main thread ends the run soon
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      bound = kCloseWaitMs;
      break;
    default:
      return FALSE;
  }
  ULONGLONG start = GetTickCount64();
  // The lock stays taken while the run ends here: no hold begins meanwhile.
  AcquireSRWLockExclusive(&g_state_lock);
  InterlockedExchange(&g_came, 1);
  if (g_ending_event != nullptr) SetEvent(g_ending_event);
  if (g_held) {
    while (!g_reading_key) {
      DWORD wait = INFINITE;
      if (bound != INFINITE) {
        ULONGLONG spent = GetTickCount64() - start;
        if (spent >= bound) break;
        wait = static_cast<DWORD>(bound - spent);
      }
      SleepConditionVariableSRW(&g_state_changed, &g_state_lock, wait, 0);
    }
  }
  EndInterrupted();
}

}  // namespace

void win32::WatchInterruptions() {
  if (g_ending_event == nullptr) g_ending_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void HoldInterruptions(bool hold) {
  AcquireSRWLockExclusive(&g_state_lock);
  g_held = hold;
  ReleaseSRWLockExclusive(&g_state_lock);
}

bool InterruptionCame() { return Came(); }

[[noreturn]] void EndInterrupted() {
  // Once: a second interruption, or the main thread meeting the first, waits
  // for the process to end.
  if (InterlockedExchange(&g_ended, 1) != 0)
    for (;;) Sleep(INFINITE);
  InterlockedExchange(&g_came, 1);
  ShowWritten();
  if (InterlockedCompareExchange(&g_remove_set, 0, 0) != 0) DeleteFileW(g_remove);
  PutConsoleBack();
  ExitProcess(STATUS_CONTROL_C_EXIT);
  for (;;) Sleep(INFINITE);
}

void RemoveWhenInterrupted(const char* path) {
  InterlockedExchange(&g_remove_set, 0);
  if (path != nullptr && LongPath(path, g_remove) == kWhyNone) InterlockedExchange(&g_remove_set, 1);
}

int Pause(int ms) {
  if (Came()) return -1;
  if (ms < 0) ms = 0;
  ULONGLONG start = GetTickCount64();
  if (g_ending_event == nullptr) {
    Sleep(static_cast<DWORD>(ms));
  } else if (WaitForSingleObject(g_ending_event, static_cast<DWORD>(ms)) == WAIT_OBJECT_0) {
    return -1;
  }
  if (Came()) return -1;
  ULONGLONG waited = GetTickCount64() - start;
  return waited > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(waited);
}

void win32::BeginKeyRead() {
  AcquireSRWLockExclusive(&g_state_lock);
  bool came = Came();
  if (!came) g_reading_key = true;
  ReleaseSRWLockExclusive(&g_state_lock);
  if (came) EndInterrupted();
  WakeAllConditionVariable(&g_state_changed);
}

void win32::EndKeyRead() {
  AcquireSRWLockExclusive(&g_state_lock);
  g_reading_key = false;
  ReleaseSRWLockExclusive(&g_state_lock);
}

}  // namespace host
}  // namespace zq
