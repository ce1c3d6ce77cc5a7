// The /d copy on Windows: the command processor's own copy, `cmd /c copy
// /b`, as the DOS copy was. cmd reads its command line itself: it expands
// %VAR% (and !VAR! where delayed expansion is on) even inside quotes, and a
// quote or a caret changes how the rest is read, so a name holding any of
// them, or a control character, is never handed to it.
#include "platform/copy_program.h"

#include <string>

#include "platform/ending_signals.h"
#include "platform/files.h"
#include "platform/windows/win32.h"

namespace platform {

namespace {

bool SafeForCommandProcessor(const std::string& name) {
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '%' || c == '^' || c == '!' || c == '"') return false;
  return !name.empty();
}

// Quoted, with both separators as cmd's copy reads them: a forward slash
// would begin a switch.
std::wstring Quoted(const std::string& name) {
  std::wstring wide = Wide(name);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  return L"\"" + wide + L"\"";
}

std::wstring CommandProcessor() {
  wchar_t directory[MAX_PATH];
  UINT length = GetSystemDirectoryW(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return L"cmd.exe";
  return std::wstring(directory, length) + L"\\cmd.exe";
}

HANDLE OpenNul() {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  return CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                     OPEN_EXISTING, 0, nullptr);
}

// /d: no AutoRun command of the registry runs first; /y: the working copy,
// already made empty, is written over without a question; no window, the
// output discarded.
bool RunCopy(const std::string& from, const std::string& to) {
  std::wstring program = CommandProcessor();
  std::wstring line = L"\"" + program + L"\" /d /c copy /y /b " + Quoted(from) + L" " + Quoted(to);
  HANDLE nul = OpenNul();
  if (nul == INVALID_HANDLE_VALUE) return false;
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = start.hStdOutput = start.hStdError = nul;
  PROCESS_INFORMATION child = {};
  // Held from the start to the noting of the child, and over its
  // forgetting, so that a Ctrl-C always knows the child while it runs.
  SignalHold previous = HoldEndingSignals();
  BOOL started = CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                nullptr, &start, &child);
  if (started) NoteChildProcess(child.hProcess);
  RestoreSignalMask(previous);
  CloseHandle(nul);
  if (!started) return false;
  CloseHandle(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  previous = HoldEndingSignals();
  NoteChildProcess(nullptr);
  RestoreSignalMask(previous);
  DWORD status = 1;
  bool ok = GetExitCodeProcess(child.hProcess, &status) && status == 0;
  CloseHandle(child.hProcess);
  return ok;
}

}  // namespace

// cmd's copy takes names only, and opens the working copy itself: it is
// closed for the copy and opened again after it, a regular file only and
// never through a reparse point, so that a name swapped meanwhile for a
// link or a device is refused, not read.
bool CopyByCopyProgram(FileHandle, const std::string& from, FileHandle& to, const std::string& toName,
                       std::string* reason) {
  CloseFile(to);
  if (!SafeForCommandProcessor(from) || !SafeForCommandProcessor(toName)) {
    *reason = "a name with %, ^, !, \" or a control character is not handed to cmd";
    return false;
  }
  if (!RunCopy(from, toName)) {
    *reason = "cmd /c copy failed";
    return false;
  }
  OpenedFile copy = OpenRegularFile(toName, LinkRule::kNeverFollow);
  to = copy.file;
  if (to.IsOpen()) return true;
  *reason = copy.reason;
  return false;
}

}  // namespace platform
