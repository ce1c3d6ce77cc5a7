#include "report/output.h"

#include "base/system_clock.h"
#include "platform/platform.h"
#include "report/stamp.h"

DayPosition StampNow() {
  int64_t now = SystemTimeOf(CurrentTime());
  return DayPositionOf(LocalTimeOf(now), LocalDayPlaceOf(now));
}

DayPosition SayStamp(const Output& out) {
  if (out.quiet) return DayPosition();
  DayPosition day = StampNow();
  SayAlways(day.stampText);
  return day;
}

void SayAlways(std::string_view text) { ConsoleWrite(stdout, text); }

void Say(const Output& out, std::string_view text) {
  if (!out.quiet) SayAlways(text);
}

void Warn(const Output& out, std::string_view text) {
  if (!out.quiet) Tell(text);
}

void Tell(std::string_view text) {
  std::fflush(stdout);
  ConsoleWrite(stderr, text);
}

void TellFailure(std::string_view text) {
  Tell(text);
  std::string_view logged = text;
  if (logged.substr(0, 7) == "merol: ") logged.remove_prefix(7);
  if (!logged.empty() && logged.back() == '\n') logged.remove_suffix(1);
  PlatformSystemLog(SystemLogLevel::kError, std::string(logged));
}
