// The program a run waits for, known to the console control handler.
#pragma once

#include <windows.h>

namespace platform {

// The process the run waits for, nullptr for none. A Ctrl-C ends it and
// waits for it before removing anything, so that it cannot recreate a file
// removed.
void NoteChildProcess(HANDLE process);

}  // namespace platform
