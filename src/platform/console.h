// The console. A script or a batch file must never block on a screen: the
// pause and the clearing happen only on a terminal.
#pragma once

#include <cstdio>
#include <string_view>

namespace platform {

// Text for standard output or standard error (the stream given): a console
// is given it so that it shows every character; a pipe or a file gets the
// bytes as they are.
void ConsoleWrite(std::FILE* stream, std::string_view text);

// A key is waited for only when standard input and standard output are
// both terminals, and the screen is cleared only when standard output is
// one.
void ConsoleWaitForKey();
void ConsoleClearScreen();

}  // namespace platform
