// A script or cron job must never block on a screen: the pause and the
// clearing only happen on a terminal. The pause asks for both ends: a run
// whose output goes to a file or a pager leaves nobody looking at a prompt.
#include "platform/console.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

void ConsoleWaitForKey() {
  std::fflush(stdout);
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  char key;
  (void)!read(STDIN_FILENO, &key, 1);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void ConsoleClearScreen() {
  if (!isatty(STDOUT_FILENO)) return;
  std::fputs("\033[H\033[2J", stdout);
}

void ConsoleWrite(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace platform
