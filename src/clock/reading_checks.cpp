/*
 * Decides whether a reading of a remote clock may still be applied, and packs what the run would
 * apply into an Application. EndIfBeforeLastStep and CheckReadingAge return no value to let the
 * run go on; otherwise they tell the reason on stderr and finish through EndNothingNew.
 * LocalSecondText and AgeText word the times in those messages.
 */
#include "clock/reading_checks.h"

#include <cinttypes>
#include <ctime>

#include "base/calendar.h"
#include "base/format.h"
#include "base/numbers.h"
#include "base/system_clock.h"
#include "platform/machine.h"

namespace {

std::string LocalMinuteText(int32_t count) {
  std::tm local = LocalTime(count);
  return Format("%04d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min);
}

// Told on stderr whatever /q says, and to the system log: a script's
// errorlevel does not show it.
void TellAndLog(const std::string& text) {
  StderrEvenIfQuiet("merol: " + text + "\n");
  platform::SystemLog(platform::SystemLogLevel::kWarning, text);
}

}  // namespace

std::string LocalSecondText(int32_t count) { return DateAndTimeText(LocalTime(count)); }

// Finds the largest unit that fits and adds the next smaller one unless it is zero: 784800 s is "9
// d 2 h", but 88200 s is just "1 d", since the half hour left makes no whole hour. Minutes stand
// alone, so 150 s is "2 min", and less than a minute falls through to the last return.
std::string AgeText(int64_t seconds) {
  struct Unit {
    int64_t seconds;
    const char* name;
  } units[] = {{86400, "d"}, {3600, "h"}, {60, "min"}, {1, "s"}};
  for (size_t k = 0; k < 3; ++k) {
    int64_t whole = seconds / units[k].seconds;
    if (whole == 0) continue;
    int64_t rest = seconds % units[k].seconds / units[k + 1].seconds;
    if (rest == 0 || k == 2) return Format("%" PRId64 " %s", whole, units[k].name);
    return Format("%" PRId64 " %s %" PRId64 " %s", whole, units[k].name, rest, units[k + 1].name);
  }
  return Format("%" PRId64 " s", seconds);
}

RunEnd EndIfBeforeLastStep(const ExchangeReading& reading, const std::string& remote,
                           const StepHistory& history, const LogText& text, const LastUpdate& last,
                           const CommandLine& line, Output& out) {
  if (history.steps.empty()) return std::nullopt;
  const ClockStep& step = history.steps.back();
  StepSide side = SideOfStep(step, reading.ours, reading.at, PrintAt(text, step.reach.reach));
  // Only the newest step is looked at. A side the log can no longer settle ends the run just as
  // kBefore does, with another message.
  if (side == StepSide::kAfter) return std::nullopt;
  std::string read =
      Format("the reading from %s of %s", remote.c_str(), LocalSecondText(reading.ours).c_str());
  std::string stepped =
      Format("the clock step of %s (%+" PRId64 " s)", LocalSecondText(step.before).c_str(), step.change);
  if (side == StepSide::kBefore)
    StderrEvenIfQuiet(Format("merol: %s was taken before %s: not applied\n", read.c_str(), stepped.c_str()));
  else
    StderrEvenIfQuiet(
        Format("merol: %s falls within %s, and the log no longer shows which came first: not applied\n",
               read.c_str(), stepped.c_str()));
  return EndNothingNew(last, line, out);
}

RunEnd CheckReadingAge(const ExchangeReading& reading, const std::string& remote, int32_t now,
                       const LastUpdate& last, const CommandLine& line, Output& out) {
  int64_t age = Sub32(now, reading.ours);
  const std::optional<int32_t>& maxAge = line.options.maxAgeSeconds;
  // An age equal to the limit still passes, and without --max-age nothing is too old. With a limit
  // of 3600, an age of 5400 ends the run though it is under a day; with no limit, 90000 is told as
  // "1 d 1 h" and the run goes on.
  bool tooOld = maxAge && age > *maxAge;
  if (age <= kOldReadingSeconds && !tooOld) return std::nullopt;
  std::string text = Format("the reading from %s is %s old", remote.c_str(), AgeText(age).c_str());
  if (!tooOld) {
    TellAndLog(text);
    return std::nullopt;
  }
  TellAndLog(text + Format(", more than --max-age allows (%s): not applied", AgeText(*maxAge).c_str()));
  return EndNothingNew(last, line, out);
}

Application ApplicationOf(const ExchangeReading& reading, const std::string& remote, const CommandLine& line,
                          const LogText& text) {
  Application apply;
  apply.reading = reading;
  apply.record = reading.them;
  const SearchObjects& o = line.objects;
  // Names both objects when a secondary one is given, while the link below carries the single
  // remote passed in.
  apply.source =
      line.switches.secondaryObject ? o.primarySpaced + " or " + o.secondarySpaced : o.primarySpaced;
  apply.session = ", session of " + LocalMinuteText(reading.ours) + " local";
  apply.links.push_back({remote, reading.ours, reading.them});
  apply.logName = line.mailerLogName;
  apply.reach = PrintNow(text);
  return apply;
}
