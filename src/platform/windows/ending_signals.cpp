// Ctrl-C, Ctrl-Break and closing the console window end a run as the three
// signals do on POSIX. Windows runs the console control handler on a thread
// of its own: a hold makes it wait until the run lets go, then it ends the
// copy program, removes the run's temporary files and ends the process with
// the status a Ctrl-C gives (0xC000013A).
#include "platform/ending_signals.h"

#include <cstdio>
#include <cstring>

#include "platform/windows/win32.h"

namespace platform {

namespace {

constexpr int kCleanupSlots = 4;

// Guarded by the lock; the handler keeps it to the end, so that a hold
// taken meanwhile waits for the process to end.
SRWLOCK lock = SRWLOCK_INIT;
CONDITION_VARIABLE released = CONDITION_VARIABLE_INIT;
bool held = false;
bool pending = false;  // an event came and waits for the hold to end
std::wstring cleanupNames[kCleanupSlots];
bool cleanupInUse[kCleanupSlots];
HANDLE childProcess = nullptr;

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  AcquireSRWLockExclusive(&lock);
  pending = true;
  while (held) SleepConditionVariableSRW(&released, &lock, INFINITE, 0);
  // Ended for good: its copy is about to be removed anyway.
  if (childProcess) {
    TerminateProcess(childProcess, 1);
    WaitForSingleObject(childProcess, INFINITE);
  }
  for (int slot = 0; slot < kCleanupSlots; ++slot)
    if (cleanupInUse[slot]) DeleteFileW(cleanupNames[slot].c_str());
  // As a signal's default action ends a POSIX process: no stream flushed,
  // nothing of the run's own run at its exit.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  return TRUE;
}

struct Lock {
  Lock() { AcquireSRWLockExclusive(&lock); }
  ~Lock() { ReleaseSRWLockExclusive(&lock); }
};

}  // namespace

void CatchEndingSignals() { SetConsoleCtrlHandler(OnControl, TRUE); }

// Windows has no file size limit signal.
void IgnoreFileSizeSignal() {}

int RemoveOnEndingSignal(const std::string& name) {
  if (name.empty()) return -1;
  std::wstring wide = Wide(name);
  Lock hold;
  for (int slot = 0; slot < kCleanupSlots; ++slot) {
    if (cleanupInUse[slot]) continue;
    cleanupNames[slot] = wide;
    cleanupInUse[slot] = true;
    return slot;
  }
  return -1;
}

void ForgetOnEndingSignal(int slot) {
  if (slot < 0 || slot >= kCleanupSlots) return;
  Lock hold;
  cleanupInUse[slot] = false;
}

void NoteChildProcess(HANDLE process) {
  Lock hold;
  childProcess = process;
}

SignalHold HoldEndingSignals() {
  Lock hold;
  SignalHold previous;
  previous.heldBefore = held ? 1 : 0;
  held = true;
  return previous;
}

void RestoreSignalMask(const SignalHold& previous) {
  Lock hold;
  if (previous.heldBefore != 0) return;
  held = false;
  WakeAllConditionVariable(&released);
}

// An event that waited ends the process now, on the handler's thread.
void FlushAndReleaseEndingSignals() {
  HoldEndingSignals();
  std::fflush(nullptr);
  AcquireSRWLockExclusive(&lock);
  held = false;
  WakeAllConditionVariable(&released);
  bool ends = pending;
  ReleaseSRWLockExclusive(&lock);
  if (ends) Sleep(INFINITE);
}

struct HelperThread {
  HANDLE thread = nullptr;
  void (*body)(void*) = nullptr;
  void* state = nullptr;
};

namespace {

DWORD WINAPI RunHelper(void* helper) {
  HelperThread& h = *static_cast<HelperThread*>(helper);
  h.body(h.state);
  return 0;
}

// SetThreadDescription came with Windows 10: looked up, not linked.
void NameThread(HANDLE thread, const char* name) {
  using Describe = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  FARPROC found = kernel ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
  if (!found) return;
  Describe describe;
  std::memcpy(&describe, &found, sizeof describe);
  describe(thread, Wide(name).c_str());
}

}  // namespace

// The handler never runs on a helper thread: Windows gives it its own.
HelperThread* StartHelperThread(void (*body)(void*), void* state, const char* name) {
  HelperThread* helper = new HelperThread{nullptr, body, state};
  helper->thread =
      CreateThread(nullptr, 256 * 1024, RunHelper, helper, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!helper->thread) {
    delete helper;
    return nullptr;
  }
  NameThread(helper->thread, name);
  return helper;
}

void JoinHelperThread(HelperThread* helper) {
  WaitForSingleObject(helper->thread, INFINITE);
  CloseHandle(helper->thread);
  delete helper;
}

}  // namespace platform
