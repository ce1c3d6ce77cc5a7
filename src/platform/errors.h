// The words of a failure's reason. Every service leaves an errno value (on
// Windows the nearest one to GetLastError's code), and these words are
// glibc's on every system, so that a failure reads the same everywhere:
// the C library of Windows words some values its own way ("Resource
// device" for EBUSY).
#pragma once

namespace platform {

const char* ErrorText(int error);

}  // namespace platform
