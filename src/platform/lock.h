// The lock file that lets one run at a time per directory decide and set.
#pragma once

#include <string>

#include "platform/files.h"

namespace platform {

struct OpenedLock {
  FileHandle file;       // closed when it failed
  bool created = false;  // this open made the file
  int error = 0;         // the open's errno value, 0 when it was opened but refused
  std::string reason;    // why it failed, as the system words it or ours
};

// Opens the lock file, creating it, only the owner's to open (whoever can
// open it can hold it); never through a link planted under its name, never
// waiting on a FIFO there; anything but a regular file is refused.
OpenedLock OpenLockFile(const std::string& name);

// Whether the file is still the one the name gives: a run that holds the
// lock may remove the name, and a run that waited on the file then holds a
// lock no later run will ask for, and must open the name again.
bool LockFileStillNamed(FileHandle file, const std::string& name);

// Removes the name of the lock file the run holds. Where a run still
// waiting on the file could not then create the name anew (Windows keeps a
// name in the way until every handle to the file is closed), the file
// stays; false then, and when the removal failed.
bool RemoveHeldLockFile(const std::string& name);

// Takes the lock on the whole file without waiting: 0, or the errno value,
// EWOULDBLOCK while another run holds it, EINTR where a signal cut it short.
// It is held while the file stays open.
int TryLockFile(FileHandle file);

// The user another than the run's own who owns the name (a link not
// followed), when the run is not root's; empty otherwise.
std::string ForeignOwnerOf(const std::string& name);

}  // namespace platform
