/*
 * Passes a run's texts to the console streams, copies failures to the system log, and turns one
 * clock reading into the run's stamp. The quiet-aware functions test out.quiet, then hand over to
 * the EvenIfQuiet ones.
 */
#include "report/output.h"

#include "base/system_clock.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "report/stamp.h"

DayPosition StampNow() {
  int64_t now = SystemTimeOf(CurrentTime());
  return DayPositionOf(LocalTimeOf(now), LocalDayPlaceOf(now));
}

DayPosition StampOnStdoutUnlessQuiet(Output& out) {
  if (out.quiet) return DayPosition();
  DayPosition day = StampNow();
  StdoutEvenIfQuiet(day.stampText);
  return day;
}

void StdoutEvenIfQuiet(std::string_view text) { platform::ConsoleWrite(stdout, text); }

void StdoutUnlessQuiet(Output& out, std::string_view text) {
  if (!out.quiet) StdoutEvenIfQuiet(text);
}

void StderrUnlessQuiet(Output& out, std::string_view text) {
  if (!out.quiet) StderrEvenIfQuiet(text);
}

void StderrEvenIfQuiet(std::string_view text) {
  // Buffered standard output goes out first, so the two streams keep their order on a shared
  // terminal.
  std::fflush(stdout);
  platform::ConsoleWrite(stderr, text);
}

void StderrAndSystemLog(std::string_view text) {
  StderrEvenIfQuiet(text);
  std::string_view logged = text;
  // "merol: can't open X\n" is logged as "can't open X".
  if (logged.substr(0, 7) == "merol: ") logged.remove_prefix(7);
  if (!logged.empty() && logged.back() == '\n') logged.remove_suffix(1);
  platform::SystemLog(platform::SystemLogLevel::kError, std::string(logged));
}
