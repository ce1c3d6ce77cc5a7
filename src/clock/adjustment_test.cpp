// The decision alone: each limit and day safety switch at its value, one
// either side and at the 32-bit edges, and the new time it rests on.
#include "clock/adjustment.h"

#include <gtest/gtest.h>

#include <climits>

#include "base/calendar.h"

namespace {

// A fixed clock reading keeps the results the same on every run, and lies far enough below
// INT32_MAX that adding 76 does not wrap.
constexpr int32_t kNow = 1797996753;

// Sets just the two fields of the reading that the decision uses.
ExchangeReading Reading(Direction direction, int32_t difference) {
  ExchangeReading r;
  r.direction = direction;
  r.difference = difference;
  return r;
}

// Both fields come from one number so that they always add up to a whole day: 82800 leaves 3600
// seconds to midnight.
DayPosition At(int32_t secondsSinceMidnight) {
  DayPosition day;
  day.secondsSinceMidnight = secondsSinceMidnight;
  day.secondsToMidnight = kSecondsPerDay - secondsSinceMidnight;
  return day;
}

const Direction kMore = Direction::kMore, kLess = Direction::kLess;

// An empty optional means the limit let the change pass; a 0 means it was refused with nothing
// over, so the two must not be merged.
struct LimitCase {
  const char* name;
  void (*give)(SwitchTable&);
  Direction direction;
  int32_t difference;
  std::optional<int32_t> minus, plus, change;  // the excess each limit reports
};

// The position 3 only has to be nonzero for the limit to count; the seconds beside it are the
// limit itself.
void Minus3600(SwitchTable& s) { s.maxMinus = 3, s.maxMinusSeconds = 3600; }
void Plus3600(SwitchTable& s) { s.maxPlus = 3, s.maxPlusSeconds = 3600; }
void Change60(SwitchTable& s) { s.maxChange = 3, s.maxChangeSeconds = 60; }
void ChangeZero(SwitchTable& s) { s.maxChange = 3, s.maxChangeSeconds = 0; }
void ChangeNegative(SwitchTable& s) { s.maxChange = 3, s.maxChangeSeconds = -5; }
void ChangeMinimum(SwitchTable& s) { s.maxChange = 3, s.maxChangeSeconds = INT32_MIN; }
void PlusAndChange(SwitchTable& s) { Plus3600(s), Change60(s); }

TEST(DecideAdjustment, EachLimitRefusesOnlyWhatGoesBeyondIt) {
  // The wrapping cases follow from Sub32: -2^31 less 60 wraps to 2147483588, which is INT32_MAX -
  // 59. A limit of -5 refuses even a difference of 0, with an excess of 0 + 5 = 5, and -2^31
  // against itself leaves an excess of 0 that still refuses.
  const LimitCase cases[] = {
      {"back at /[", Minus3600, kLess, 3600, {}, {}, {}},
      {"back one over /[", Minus3600, kLess, 3601, 1, {}, {}},
      {"forward past /[", Minus3600, kMore, 9999, {}, {}, {}},
      {"forward at /]", Plus3600, kMore, 3600, {}, {}, {}},
      {"forward one over /]", Plus3600, kMore, 3601, {}, 1, {}},
      {"back past /]", Plus3600, kLess, 9999, {}, {}, {}},
      {"either way at /m", Change60, kLess, 60, {}, {}, {}},
      {"either way over /m", Change60, kMore, 61, {}, {}, 1},
      {"/m0 refuses one second", ChangeZero, kMore, 1, {}, {}, 1},
      {"a negative limit refuses nothing at all", ChangeNegative, kLess, 0, {}, {}, 5},
      {"-2^31 stands for 2^31 seconds", Change60, kLess, INT32_MIN, {}, {}, INT32_MAX - 59},
      {"-2^31 against the smallest limit", ChangeMinimum, kLess, INT32_MIN, {}, {}, 0},
      {"two limits at once", PlusAndChange, kMore, 4000, {}, 400, 3940},
  };
  for (const LimitCase& c : cases) {
    SwitchTable s;
    c.give(s);
    // Every case starts from a fresh table and stands at midday with the day switches untouched,
    // so a limit alone can stop the update.
    Adjustment a = DecideAdjustment(Reading(c.direction, c.difference), s, At(43200), kNow);
    EXPECT_EQ(a.maxMinusExcess, c.minus) << c.name;
    EXPECT_EQ(a.maxPlusExcess, c.plus) << c.name;
    EXPECT_EQ(a.maxChangeExcess, c.change) << c.name;
    EXPECT_EQ(a.update, !c.minus && !c.plus && !c.change) << c.name;
  }
}

// The two switches treat midnight differently. At 3600 seconds into the day, 3600 back leaves 0
// and is a rollback, while 3599 back leaves 1 and passes. At 82800, 3600 forward just equals the
// seconds left and passes, and 3601 is an overrun.
TEST(DecideAdjustment, DaySafetySwitchesKeepTheClockInToday) {
  struct Case {
    const char* name;
    bool later, earlier;  // /y, /t
    Direction direction;
    // A difference of -2^31 taken from 86399 wraps to -2147397249, which is below zero and so
    // still counts as a rollback.
    int32_t difference, secondsSinceMidnight;
    bool rollback, overrun;
  } cases[] = {
      {"/y back to midnight itself", true, false, kLess, 3600, 3600, true, false},
      {"/y back to a second after midnight", true, false, kLess, 3599, 3600, false, false},
      {"/y leaves a change forward alone", true, false, kMore, 86399, 3600, false, false},
      {"/y at midnight refuses any change back", true, false, kLess, 0, 0, true, false},
      {"/y and -2^31", true, false, kLess, INT32_MIN, 86399, true, false},
      {"/t forward to midnight itself", false, true, kMore, 3600, 82800, false, false},
      {"/t forward one past midnight", false, true, kMore, 3601, 82800, false, true},
      {"/t leaves a change back alone", false, true, kLess, 86399, 82800, false, false},
      {"/t in the last second", false, true, kMore, 2, 86399, false, true},
  };
  for (const Case& c : cases) {
    SwitchTable s;
    s.sameDayOrLater = c.later ? 3 : 0;
    s.sameDayOrEarlier = c.earlier ? 3 : 0;
    Adjustment a = DecideAdjustment(Reading(c.direction, c.difference), s, At(c.secondsSinceMidnight), kNow);
    EXPECT_EQ(a.dayRollback, c.rollback) << c.name;
    EXPECT_EQ(a.dayOverrun, c.overrun) << c.name;
    EXPECT_EQ(a.update, !c.rollback && !c.overrun) << c.name;
  }
}

// The extra second is added in both directions: 75 forward gives 76 more, 75 back gives 74 less.
// From INT32_MAX, 10 forward wraps to INT32_MIN + 9, and the second makes it + 10.
TEST(DecideAdjustment, NewTimeIsTheClockMovedAndOneSecond) {
  SwitchTable s;
  EXPECT_EQ(DecideAdjustment(Reading(kMore, 75), s, At(0), kNow).newTime, kNow + 76);
  EXPECT_EQ(DecideAdjustment(Reading(kLess, 75), s, At(0), kNow).newTime, kNow - 74);
  // Past the 32-bit wrap the count wraps with it.
  EXPECT_EQ(DecideAdjustment(Reading(kMore, 10), s, At(0), INT32_MAX).newTime, INT32_MIN + 10);
  Adjustment a = DecideAdjustment(Reading(kMore, 75), s, At(0), kNow);
  EXPECT_EQ(a.currentTime, kNow);
  EXPECT_TRUE(a.update);
}

TEST(DecideAdjustment, AgreeingClocksChangeNothing) {
  SwitchTable s;
  s.sameDayOrLater = s.sameDayOrEarlier = s.maxChange = 3;
  // The difference of 500 must be ignored: the direction settles the matter before any limit is
  // tried, and the day checks need a change back or forward.
  Adjustment a = DecideAdjustment(Reading(Direction::kSynchronized, 500), s, At(0), kNow);
  EXPECT_TRUE(a.synchronized);
  EXPECT_FALSE(a.update || a.dayRollback || a.dayOverrun || a.maxChangeExcess);
}

// noWrite holds back the update alone. The excess, 75 - 10 = 65, and the new time are still worked
// out, so that they can be reported.
TEST(DecideAdjustment, NoWriteDecidesButDoesNotUpdate) {
  SwitchTable s;
  s.noWrite = 2;
  s.maxPlus = 3;
  s.maxPlusSeconds = 10;
  Adjustment a = DecideAdjustment(Reading(kMore, 75), s, At(0), kNow);
  EXPECT_FALSE(a.update);
  EXPECT_EQ(a.maxPlusExcess, 65);
  EXPECT_EQ(a.newTime, kNow + 76);
}

}  // namespace
