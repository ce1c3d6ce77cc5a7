// SIGINT, SIGTERM and SIGHUP (on Windows Ctrl-C, Ctrl-Break and closing the
// console window) end a run with their usual status, but first remove the
// run's temporary files. A handler may only unlink names made beforehand,
// so the files are named here as they come into being.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Catches each of the three that is not ignored: a run started under nohup
// keeps SIGHUP ignored.
void CatchEndingSignals();

// A file size limit makes a write fail (EFBIG), told like a full disk,
// rather than end the run half-way.
void IgnoreFileSizeSignal();

// Names a file in the current directory to remove should one of the three
// end the run. Returns its slot for ForgetOnEndingSignal, or -1 when no slot
// is free (the file would then be left behind).
int RemoveOnEndingSignal(const std::string& name);
void ForgetOnEndingSignal(int slot);

// What HoldEndingSignals found held before: the platform's own record.
struct SignalHold {
  uint32_t heldBefore = 0;
};

// Holds the three: one that arrives waits until the hold is released.
SignalHold HoldEndingSignals();
void RestoreSignalMask(const SignalHold& previous);

// A thread that helps the run's own (a copier, a reader), with little stack.
// It starts with the three held, so that their handler always runs on the
// run's own thread, where the run holds them over its critical steps.
// Null when no thread can be had; JoinHelperThread waits for its end.
struct HelperThread;
HelperThread* StartHelperThread(void (*body)(void*), void* state, const char* name);
void JoinHelperThread(HelperThread* thread);

// The run's last step: every stream flushed while the three are held, then
// given the mask the program started with, so that one that waited ends
// the program now, its files whole.
void FlushAndReleaseEndingSignals();

}  // namespace platform
