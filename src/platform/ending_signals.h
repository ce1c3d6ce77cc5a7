// SIGINT, SIGTERM and SIGHUP end a run with their usual status, but first
// remove the run's temporary files. A handler may only unlink names made
// beforehand, so the files are named here as they come into being.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <sys/types.h>

#include <string>

// Catches each of the three that is not ignored: a run started under nohup
// keeps SIGHUP ignored.
void CatchEndingSignals();

// Names a file in the current directory to remove should one of the three
// end the run. Returns its slot for ForgetOnEndingSignal, or -1 when no slot
// is free (the file would then be left behind).
int RemoveOnEndingSignal(const std::string& name);
void ForgetOnEndingSignal(int slot);

// The program the run waits for, 0 for none. A signal kills it and waits for
// it before removing anything, so that it cannot recreate a file removed.
void NoteChildProgram(pid_t child);

// Holds the three: one that arrives waits until the mask is restored.
// Returns the mask to restore.
sigset_t HoldEndingSignals();
void RestoreSignalMask(const sigset_t& previous);

// A thread that helps the run's own (a copier, a reader), with little stack.
// It starts with the three held, so that their handler always runs on the
// run's own thread, where the run holds them over its critical steps.
// False when no thread can be had.
bool StartHelperThread(pthread_t* thread, void* (*body)(void*), void* state, const char* name);

// The run's last step: every stream flushed while the three are held, then
// given the mask the program started with, so that one that waited ends
// the program now, its files whole.
void FlushAndReleaseEndingSignals();
