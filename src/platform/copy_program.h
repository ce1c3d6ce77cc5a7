// The /d copy, made by the system's own copy program as the DOS copy was:
// cp on POSIX, cmd's copy on Windows.
#pragma once

#include <string>

#include "platform/files.h"

namespace platform {

// The mailer log `from`, open as it was judged, copied by the
// system's own copy program into the working copy `to`, open for reading
// and writing as it was created; the program's output discarded. On POSIX
// cp is handed the two open files (cp -- /dev/fd/3 /dev/fd/4), so that no
// name it is given can change under it. cmd's copy takes names only: on
// Windows the copy is made by name and opened again, a link or a device
// refused. True with `to` open on the copy at its start; false with the
// reason ("cp failed"), `to` then perhaps closed.
bool CopyByCopyProgram(FileHandle from, const std::string& fromName, FileHandle& to,
                       const std::string& toName, std::string* reason);

}  // namespace platform
