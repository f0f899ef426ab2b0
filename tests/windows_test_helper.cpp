// Another Windows process, for the Wine tests to run beside the patcher in
// the same Wine prefix:
//
//   zq_test_helper hold PATH MS [SHARING]
//     opens the file PATH for reading, prints "held", keeps it open MS
//     milliseconds, then exits. SHARING is what it lets others do meanwhile:
//     "none" (the default, as a virus scanner or the indexer may), "read",
//     or "all" (reading, writing and deleting, as a running game may).
//   zq_test_helper close IMAGE
//     closes the console of the running process IMAGE as Windows does when a
//     console window is closed: CTRL_CLOSE_EVENT delivered on a new thread of
//     that process (at kernelbase's CtrlRoutine, where the system starts it),
//     then, as soon as the handlers have returned or five seconds have
//     passed, the process ended by force with exit code 0xDEAD. Prints
//     "delivered" once that thread is made, then "closed".
//   zq_test_helper ctrlc IMAGE
//     delivers Ctrl-C to the running process IMAGE the same way, and waits
//     up to ten seconds for it to end by itself. Prints "delivered" once the
//     thread is made, then "interrupted".
//   zq_test_helper cp1252 PROGRAM
//     sets the console's code pages to 1252, as "chcp 1252" does, then runs
//     PROGRAM (a Windows path) in that console and returns its exit code.
#include <windows.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

int Hold(const char* path, int milliseconds, const char* sharing) {
  DWORD share = 0;
  if (strcmp(sharing, "read") == 0) share = FILE_SHARE_READ;
  if (strcmp(sharing, "all") == 0) share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = CreateFileA(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    printf("cannot open %s: %lu\n", path, GetLastError());
    return 1;
  }
  printf("held\n");
  fflush(stdout);
  Sleep(static_cast<DWORD>(milliseconds));
  CloseHandle(file);
  return 0;
}

DWORD FindProcess(const char* image) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (lstrcmpiA(entry.szExeFile, image) == 0) found = entry.th32ProcessID;
  CloseHandle(snapshot);
  return found;
}

// Delivers the console event `event` to the running process `image` as the
// system does; with `force`, ends it by force once the handlers have
// returned or five seconds have passed, else waits for it to end.
int Deliver(const char* image, DWORD event, bool force, const char* said) {
  DWORD id = FindProcess(image);
  HANDLE process = id != 0 ? OpenProcess(PROCESS_ALL_ACCESS, FALSE, id) : nullptr;
  if (process == nullptr) {
    printf("no process %s\n", image);
    return 1;
  }
  HMODULE kernelbase = GetModuleHandleA("kernelbase.dll");
  FARPROC routine = kernelbase != nullptr ? GetProcAddress(kernelbase, "CtrlRoutine") : nullptr;
  if (routine == nullptr) {
    printf("no CtrlRoutine\n");
    return 1;
  }
  HANDLE thread = CreateRemoteThread(process, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(routine)),
                                     reinterpret_cast<void*>(static_cast<DWORD_PTR>(event)), 0,
                                     nullptr);
  if (thread == nullptr) {
    printf("no thread: %lu\n", GetLastError());
    return 1;
  }
  printf("delivered\n");
  fflush(stdout);
  if (force) {
    // The handlers return, or the process ends by itself, or time runs out.
    HANDLE either[2] = {thread, process};
    WaitForMultipleObjects(2, either, FALSE, 5000);
    TerminateProcess(process, 0xDEAD);
  } else {
    WaitForSingleObject(process, 10000);
  }
  printf("%s\n", said);
  return 0;
}

int RunInCodePage1252(const char* program) {
  char command[MAX_PATH * 2];
  snprintf(command, sizeof command, "\"%s\"", program);
  SetConsoleCP(1252);
  SetConsoleOutputCP(1252);
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started;
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
    printf("cannot start %s: %lu\n", program, GetLastError());
    return 1;
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(started.hProcess, &code);
  return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && strcmp(argv[1], "hold") == 0)
    return Hold(argv[2], atoi(argv[3]), argc == 5 ? argv[4] : "none");
  if (argc == 3 && strcmp(argv[1], "close") == 0) return Deliver(argv[2], CTRL_CLOSE_EVENT, true, "closed");
  if (argc == 3 && strcmp(argv[1], "ctrlc") == 0) return Deliver(argv[2], CTRL_C_EVENT, false, "interrupted");
  if (argc == 3 && strcmp(argv[1], "cp1252") == 0) return RunInCodePage1252(argv[2]);
  fprintf(stderr, "usage: zq_test_helper hold PATH MS [none|read|all] | close IMAGE | ctrlc IMAGE | cp1252 PROGRAM\n");
  return 2;
}
