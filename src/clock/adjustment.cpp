#include "clock/adjustment.h"

#include "base/numbers.h"

namespace {

bool More(const ExchangeReading& r) { return r.direction == Direction::kMore; }
bool Less(const ExchangeReading& r) { return r.direction == Direction::kLess; }

// /y: a change back must not reach into yesterday.
bool RollsBackIntoYesterday(const ExchangeReading& r, const SwitchTable& s, const DayPosition& day) {
  return s.sameDayOrLater && Less(r) && Sub32(day.secondsSinceMidnight, r.difference) <= 0;
}

// /t: a change forward must not reach into tomorrow.
bool OverrunsIntoTomorrow(const ExchangeReading& r, const SwitchTable& s, const DayPosition& day) {
  return s.sameDayOrEarlier && More(r) && r.difference > day.secondsToMidnight;
}

// A change beyond a limit is refused; the excess is what it went over by.
// A negative difference is the -2^31 that stands for 2^31 seconds: beyond
// every limit.
std::optional<int32_t> Excess(int position, int32_t limit, bool applies, int32_t difference) {
  if (!position || !applies || (difference >= 0 && difference <= limit)) return std::nullopt;
  return Sub32(difference, limit);
}

int32_t NewTime(const ExchangeReading& r, int32_t currentTime) {
  int32_t moved = More(r) ? Add32(currentTime, r.difference) : Sub32(currentTime, r.difference);
  return Add32(moved, 1);
}

}  // namespace

Adjustment DecideAdjustment(const ExchangeReading& reading, const SwitchTable& switches,
                            const DayPosition& day, int32_t currentTime) {
  Adjustment a;
  a.currentTime = currentTime;
  a.dayRollback = RollsBackIntoYesterday(reading, switches, day);
  a.dayOverrun = OverrunsIntoTomorrow(reading, switches, day);
  if (reading.direction == Direction::kSynchronized) {
    a.synchronized = true;
    return a;
  }
  a.newTime = NewTime(reading, currentTime);
  const SwitchTable& s = switches;
  int32_t difference = reading.difference;
  a.maxMinusExcess = Excess(s.maxMinus, s.maxMinusSeconds, Less(reading), difference);
  a.maxPlusExcess = Excess(s.maxPlus, s.maxPlusSeconds, More(reading), difference);
  a.maxChangeExcess = Excess(s.maxChange, s.maxChangeSeconds, true, difference);
  a.update = !s.noWrite && !a.dayRollback && !a.dayOverrun && !a.maxMinusExcess && !a.maxPlusExcess &&
             !a.maxChangeExcess;
  return a;
}
