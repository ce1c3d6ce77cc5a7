// lastclok.lck: one run at a time per directory reads lastclok.fil, decides
// and sets, so that runs started together apply a session once.
#pragma once

#include "base/ending.h"
#include "report/output.h"

constexpr const char* kUpdateLockFile = "lastclok.lck";

// Takes the lock, waiting while another run holds it, for at most the
// platform's wait; it is held until the program ends. Ends the run with 2
// when the file cannot be opened or the wait runs out.
RunEnd LockLastUpdate(const Output& out);
