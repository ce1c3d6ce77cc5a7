// The adjustment decision over arbitrary readings, switches, day positions
// and clock readings, against what each limit and safety switch promises.
//
// Input: a flags byte (bit 0 /n, 1 /y, 2 /t, 3 /m, 4 /[, 5 /]), the /m, /[
// and /] values, ours and them, /a and /s, the seconds since midnight and
// the current time as 4 bytes each, then a byte: odd for a second exchange
// line whose hextimes follow, as the last one read.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/calendar.h"
#include "base/numbers.h"
#include "clock/adjustment.h"
#include "search/exchange_line.h"
#include "support/fuzz.h"

namespace {

int32_t Take(const uint8_t*& data) {
  int32_t value;
  std::memcpy(&value, data, 4);
  data += 4;
  return value;
}

// The size of a change, where -2^31 stands for 2^31 seconds.
int64_t Magnitude(int32_t difference) { return static_cast<uint32_t>(difference); }

bool Within(int32_t difference, int32_t limit) { return difference >= 0 && difference <= limit; }

void CheckLimit(const std::optional<int32_t>& excess, int position, bool applies, int32_t difference,
                int32_t limit) {
  bool exceeded = position && applies && !Within(difference, limit);
  FUZZ_CHECK(excess.has_value() == exceeded);
  if (excess) FUZZ_CHECK(*excess == Sub32(difference, limit));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 37) return 0;
  const uint8_t* end = data + size;
  uint8_t flags = *data++;
  SwitchTable s;
  s.noWrite = flags & 1 ? 2 : 0;
  s.sameDayOrLater = flags & 2 ? 3 : 0;
  s.sameDayOrEarlier = flags & 4 ? 4 : 0;
  s.maxChange = flags & 8 ? 5 : 0;
  s.maxMinus = flags & 16 ? 6 : 0;
  s.maxPlus = flags & 32 ? 7 : 0;
  s.maxChangeSeconds = Take(data);
  s.maxMinusSeconds = Take(data);
  s.maxPlusSeconds = Take(data);
  int32_t ours = Take(data), them = Take(data);
  s.addSeconds = Take(data);
  s.subtractSeconds = Take(data);
  DayPosition day;
  day.secondsSinceMidnight = static_cast<int32_t>(static_cast<uint32_t>(Take(data)) % kSecondsPerDay);
  day.secondsToMidnight = kSecondsPerDay - day.secondsSinceMidnight;
  int32_t now = Take(data);

  // Readings as the search leaves them: a later exchange line overwrites an
  // earlier one, but keeps its difference when the clocks agree.
  ExchangeReading reading;
  char text[32];
  std::snprintf(text, sizeof text, "%08x/%08x", static_cast<uint32_t>(ours), static_cast<uint32_t>(them));
  ReadExchangeText(text, "/", s.addSeconds, s.subtractSeconds, reading);
  if (data + 9 <= end && (*data & 1)) {
    ++data;
    std::snprintf(text, sizeof text, "%08x/%08x", static_cast<uint32_t>(Take(data)),
                  static_cast<uint32_t>(Take(data)));
    ReadExchangeText(text, "/", s.addSeconds, s.subtractSeconds, reading);
  }

  Adjustment a = DecideAdjustment(reading, s, day, now);
  Adjustment again = DecideAdjustment(reading, s, day, now);
  FUZZ_CHECK(a.update == again.update && a.newTime == again.newTime);
  FUZZ_CHECK(a.currentTime == now);

  bool less = reading.direction == Direction::kLess, more = reading.direction == Direction::kMore;
  int32_t difference = reading.difference;
  // No change when the clocks agree.
  if (reading.direction == Direction::kSynchronized) {
    FUZZ_CHECK(a.synchronized && !a.update && !a.dayRollback && !a.dayOverrun);
    return 0;
  }
  FUZZ_CHECK(!a.synchronized);
  // The new time is the clock moved by the difference, plus one second.
  uint32_t moved = static_cast<uint32_t>(a.newTime) - static_cast<uint32_t>(now);
  FUZZ_CHECK(moved ==
             (more ? static_cast<uint32_t>(difference) + 1u : 1u - static_cast<uint32_t>(difference)));
  // Each limit refuses exactly the changes beyond it.
  CheckLimit(a.maxMinusExcess, s.maxMinus, less, difference, s.maxMinusSeconds);
  CheckLimit(a.maxPlusExcess, s.maxPlus, more, difference, s.maxPlusSeconds);
  CheckLimit(a.maxChangeExcess, s.maxChange, true, difference, s.maxChangeSeconds);
  // /y and /t never let the clock cross midnight.
  FUZZ_CHECK(a.dayRollback ==
             (s.sameDayOrLater && less && day.secondsSinceMidnight - Magnitude(difference) <= 0));
  FUZZ_CHECK(a.dayOverrun == (s.sameDayOrEarlier && more && Magnitude(difference) > day.secondsToMidnight));
  if (a.update) {
    FUZZ_CHECK(!s.noWrite);
    if (s.maxMinus && less) FUZZ_CHECK(Within(difference, s.maxMinusSeconds));
    if (s.maxPlus && more) FUZZ_CHECK(Within(difference, s.maxPlusSeconds));
    if (s.maxChange) FUZZ_CHECK(Within(difference, s.maxChangeSeconds));
    if (s.sameDayOrLater && less) FUZZ_CHECK(day.secondsSinceMidnight - Magnitude(difference) > 0);
    if (s.sameDayOrEarlier && more) FUZZ_CHECK(Magnitude(difference) <= day.secondsToMidnight);
  }
  // Nothing but a switch stops the update.
  if (!s.noWrite && !a.dayRollback && !a.dayOverrun && !a.maxMinusExcess && !a.maxPlusExcess &&
      !a.maxChangeExcess)
    FUZZ_CHECK(a.update);
  return 0;
}
