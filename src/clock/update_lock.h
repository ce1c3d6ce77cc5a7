// lastclok.lck: one run at a time per directory reads lastclok.fil, decides
// and sets, so that runs started together apply a session once.
#pragma once

#include "base/ending.h"
#include "report/output.h"

constexpr const char* kUpdateLockFile = "lastclok.lck";

struct UpdateLock {
  RunEnd end;  // 2 when the lock was not had
  platform::FileHandle file;
  bool created = false;  // this run made the lock file
};

// Takes the lock, waiting while another run holds it, for at most the
// platform's wait; it is held until the program ends. Ends the run with 2
// when the file cannot be opened or the wait runs out.
UpdateLock LockLastUpdate(Output& out);

// At the end of a run that changed nothing (the clock and lastclok.fil as
// they were), a lock file the run made goes, so that a trial (/n) as root
// leaves no file of root's in the way of the service's user. It goes while
// the lock is held: a run that waited on it finds the name gone and opens
// it anew.
void RemoveUnusedLock(const UpdateLock& lock, bool changed);
