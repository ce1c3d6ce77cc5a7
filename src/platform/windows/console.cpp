// The Windows console. Merol's texts are UTF-8 (the box-drawing rule, the
// degree sign); a console shows them through WriteConsoleW whatever its
// code page, and a pipe or a file gets the same bytes as on Linux. A script
// or batch file must never block on a screen: the pause and the clearing
// only happen on a console.
#include "platform/console.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/windows/win32.h"

namespace platform {

namespace {

// The console behind a standard handle, or nullptr when it is a pipe, a
// file or nothing.
HANDLE ConsoleOf(DWORD standard) {
  HANDLE handle = GetStdHandle(standard);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !handle || !GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

// Text that is not UTF-8, such as a line of a DOS mailer's log, is read in
// the console's own code page, as a DOS program's output was.
void WriteToConsole(HANDLE console, std::string_view text) {
  std::wstring wide = Wide(text, GetConsoleOutputCP());
  const wchar_t* rest = wide.data();
  DWORD left = static_cast<DWORD>(wide.size());
  // Older consoles refuse a write of more than some 64 KB at once.
  constexpr DWORD kMostAtOnce = 8192;
  while (left > 0) {
    DWORD written = 0;
    if (!WriteConsoleW(console, rest, left < kMostAtOnce ? left : kMostAtOnce, &written, nullptr) ||
        written == 0)
      return;
    rest += written;
    left -= written;
  }
}

}  // namespace

void ConsoleWrite(std::FILE* stream, std::string_view text) {
  HANDLE console = ConsoleOf(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (!console) {
    std::fwrite(text.data(), 1, text.size(), stream);
    return;
  }
  std::fflush(stream);
  WriteToConsole(console, text);
}

// One key, unechoed: the input is read raw for that one key.
void ConsoleWaitForKey() {
  std::fflush(stdout);
  HANDLE input = ConsoleOf(STD_INPUT_HANDLE);
  if (!input || !ConsoleOf(STD_OUTPUT_HANDLE)) return;
  DWORD saved = 0;
  GetConsoleMode(input, &saved);
  SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  INPUT_RECORD record{};
  DWORD read = 0;
  while (ReadConsoleInputW(input, &record, 1, &read) && read == 1)
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  SetConsoleMode(input, saved);
}

// The whole buffer blanked and the cursor home, as cls does.
void ConsoleClearScreen() {
  HANDLE console = ConsoleOf(STD_OUTPUT_HANDLE);
  if (!console) return;
  std::fflush(stdout);
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(console, &screen)) return;
  DWORD cells = static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
  COORD home{0, 0};
  DWORD done = 0;
  FillConsoleOutputCharacterW(console, L' ', cells, home, &done);
  FillConsoleOutputAttribute(console, screen.wAttributes, cells, home, &done);
  SetConsoleCursorPosition(console, home);
}

}  // namespace platform
