// What the Windows rooms share: a handle is a HANDLE, names are UTF-8
// turned into UTF-16 for the wide calls, a failure's reason is the errno
// value nearest to GetLastError's, and the copy program's process is known
// to the console control handler.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

inline FileHandle FileOf(HANDLE handle) {
  return FileHandle{handle == INVALID_HANDLE_VALUE || handle == nullptr ? -1
                                                                        : reinterpret_cast<intptr_t>(handle)};
}
inline HANDLE HandleOf(FileHandle file) {
  return file.IsOpen() ? reinterpret_cast<HANDLE>(file.value) : INVALID_HANDLE_VALUE;
}

// UTF-8 to UTF-16 and back; a text that is not valid UTF-8 is taken byte by
// byte as the fallback code page reads it (a name: the ANSI one).
std::wstring Wide(std::string_view text, UINT fallbackCodePage = CP_ACP);
std::string Narrow(const std::wstring& text);

// The errno value of a Win32 error code; EIO for one with no nearer value.
int ErrnoOf(DWORD error);

// errno set from GetLastError; returns false, for the failing path.
bool FailWithLastError();

// The process the run waits for, nullptr for none. A Ctrl-C ends it and
// waits for it before removing anything, so that it cannot recreate a file
// removed.
void NoteChildProcess(HANDLE process);

}  // namespace platform
