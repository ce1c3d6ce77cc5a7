/*
 * Checks the step history in memory, from its text form to the placing of readings, without
 * touching clocksteps.txt. The first tests write and parse histories and refuse bad lines by
 * number; the next bounds a growing history. The last two place readings, first against one step
 * with a given print, then against three steps with prints taken from a made-up log. Step builds
 * the records they share, and most tests change only the fields they are about.
 */
#include "base/step_history.h"

#include <gtest/gtest.h>

#include <string>

#include "base/log_text.h"

namespace {

// change is one second less than the move, as in a real record, and is worked out in 64 bits
// because the wrap case would overflow 32. record is just a value that differs from after, so
// mixed-up fields show.
ClockStep Step(int32_t before, int32_t after, uint64_t reach = 1000, uint64_t print = 0x0123456789abcdefu) {
  ClockStep step;
  step.before = before;
  step.after = after;
  step.change = static_cast<int64_t>(after) - before - 1;
  step.record = after + 7;
  step.log = "binkley.log";
  step.reach = {reach, print};
  return step;
}

}  // namespace

TEST(StepHistory, WrittenAndReadBackAsItWas) {
  StepHistory history;
  ClockStep forward = Step(1797996753, 1797996829);
  forward.recordBefore = -5;
  // Holds a blank, both reserved signs and a byte outside ASCII, so each kind of escape is written
  // and read back.
  forward.log = "my log%=.txt\xe9";
  forward.links = {{"2:250/1", 1797995537, 1797995612}, {"Joe Sysop", INT32_MIN, INT32_MAX}};
  ClockStep back = Step(1797996900, 1797996800);
  // The lowest change that ReadStep accepts, put in place of the -101 that Step worked out.
  back.change = INT64_C(-2147483648);
  history.steps = {forward, back};
  std::string text = StepHistoryText(history);
  // The search starts with a newline, so the step must begin a line of its own after the header.
  // The change is 1797996829 - 1797996753 - 1 = 75.
  EXPECT_NE(text.find("\nstep before=1797996753 after=1797996829 change=+75 record=1797996836 was=-5 "
                      "log=my%20log%25%3D.txt%E9 reach=1000 print=0123456789abcdef\n"
                      "link 2:250/1 ours=1797995537 them=1797995612\n"
                      "link Joe%20Sysop ours=-2147483648 them=2147483647\n"
                      "step before=1797996900 after=1797996800 change=-2147483648 record=1797996807 was=- "),
            std::string::npos)
      << text;

  StepHistory read;
  std::string problem;
  ASSERT_TRUE(ParseStepHistory(text, read, &problem)) << problem;
  ASSERT_EQ(read.steps.size(), 2u);
  const ClockStep& r = read.steps[0];
  EXPECT_EQ(r.before, forward.before);
  EXPECT_EQ(r.after, forward.after);
  EXPECT_EQ(r.change, 75);
  EXPECT_EQ(r.record, forward.record);
  EXPECT_EQ(r.recordBefore, -5);
  EXPECT_EQ(r.log, forward.log);
  EXPECT_EQ(r.reach, forward.reach);
  ASSERT_EQ(r.links.size(), 2u);
  EXPECT_EQ(r.links[1].remote, "Joe Sysop");
  EXPECT_EQ(r.links[1].ours, INT32_MIN);
  EXPECT_EQ(read.steps[1].change, INT64_C(-2147483648));
  EXPECT_FALSE(read.steps[1].recordBefore);
  // Writing the parsed history again covers the fields not compared one by one, such as the second
  // step's clocks.
  EXPECT_EQ(StepHistoryText(read), text);
}

TEST(StepHistory, ALineThatIsNoStepIsRefusedByItsNumber) {
  const std::string good =
      "step before=1 after=2 change=+0 record=3 was=- log=a reach=0 print=cbf29ce484222325\n";
  // Most refused lines differ from a good one in one point: a number one past INT32_MAX, an escape
  // cut short, a negative reach, a print of fifteen digits, or two keys swapped. Comment lines
  // count towards the number reported.
  struct Case {
    std::string text;
    std::string problem;  // empty: read
  } cases[] = {
      {"", ""},
      {"# only a comment\n\n  \t\n", ""},
      {good + "link 1:2/3 ours=1 them=2\r\n", ""},
      {"link 1:2/3 ours=1 them=2\n", "line 1 is no step"},  // a link before any step
      {"# c\n" + good + "step before=1\n", "line 3 is no step"},
      {"step before=1 after=2 change=0 record=3 was=- log=a reach=0 print=cbf29ce484222325\n", ""},
      {"step before=1 after=2 change=5 record=3 was=- log=a reach=0 print=cbf29ce484222325\n",
       "line 1 is no step"},  // a change without its sign
      {"step before=2147483648 after=2 change=+0 record=3 was=- log=a reach=0 print=cbf29ce484222325\n",
       "line 1 is no step"},
      {"step before=1 after=2 change=+0 record=3 was=- log=a%4 reach=0 print=cbf29ce484222325\n",
       "line 1 is no step"},
      {"step before=1 after=2 change=+0 record=3 was=- log=a reach=-1 print=cbf29ce484222325\n",
       "line 1 is no step"},
      {"step before=1 after=2 change=+0 record=3 was=- log=a reach=0 print=cbf29ce48422232\n",
       "line 1 is no step"},
      {"step after=2 before=1 change=+0 record=3 was=- log=a reach=0 print=cbf29ce484222325\n",
       "line 1 is no step"},
      {good + "link 1:2/3 ours=1\n", "line 2 is no step"},
      {good + "something else\n", "line 2 is no step"},
  };
  for (const Case& c : cases) {
    StepHistory history;
    std::string problem;
    EXPECT_EQ(ParseStepHistory(c.text, history, &problem), c.problem.empty()) << c.text;
    // For a text that is read, this also checks that problem was left untouched.
    EXPECT_EQ(problem, c.problem) << c.text;
  }
}

TEST(StepHistory, KeepsTheLastHundredStepsOfNinetyDaysAndAlwaysTheNewest) {
  StepHistory history;
  // The steps lie ten seconds apart, so only the count trims them: of k = 0 to 149 the last
  // hundred start at k = 50, whose before is 1500.
  for (int32_t k = 0; k < 150; ++k) AddStep(history, Step(1000 + k * 10, 1005 + k * 10));
  ASSERT_EQ(history.steps.size(), kStepsKept);
  EXPECT_EQ(history.steps.front().before, 1000 + 50 * 10);

  // Ninety days after the last, one more step: only those within the days stay.
  AddStep(history, Step(2490 + kStepsKeptSeconds, 2495 + kStepsKeptSeconds));
  // The step with after 2495 is exactly ninety days old and stays; the one with 2485 is ten
  // seconds older and goes.
  ASSERT_EQ(history.steps.size(), 2u);
  EXPECT_EQ(history.steps[0].after, 2495);  // exactly ninety days before
  // A year later still the newest stays.
  AddStep(history, Step(2000000000, 2000000005));
  ASSERT_EQ(history.steps.size(), 1u);
  EXPECT_EQ(history.steps[0].after, 2000000005);
}

TEST(StepSide, ByTheClocksAndWhereTheClocksOverlapByTheLog) {
  const uint64_t kPrint = 0x1111;
  // Forward leaves a gap, 1001 to 1075, that lies on neither side; back makes an overlap, 941 to
  // 1000, that lies on both.
  const ClockStep forward = Step(1000, 1076, 500, kPrint), back = Step(1000, 941, 500, kPrint);
  struct Case {
    const char* what;
    // The wrap case binds this to a temporary, which brace initialisation keeps alive as long as
    // cases itself.
    const ClockStep& step;
    int32_t ours;
    // Where the clocks decide, this lies on the wrong side of the step's reach, so a result taken
    // from the log would fail the case.
    uint64_t at;
    std::optional<uint64_t> printNow;
    StepSide side;
  } cases[] = {
      {"forward, at the clock before", forward, 1000, 900, kPrint, StepSide::kBefore},
      {"forward, long before", forward, 10, 900, std::nullopt, StepSide::kBefore},
      {"forward, at the clock after", forward, 1076, 10, std::nullopt, StepSide::kAfter},
      {"forward, between, before the log's reach", forward, 1001, 499, kPrint, StepSide::kBefore},
      {"forward, between, at the log's reach", forward, 1001, 500, kPrint, StepSide::kAfter},
      {"back, before its band", back, 940, 900, std::nullopt, StepSide::kBefore},
      {"back, after its band", back, 1001, 10, std::nullopt, StepSide::kAfter},
      {"back, in the band, in the log then", back, 941, 499, kPrint, StepSide::kBefore},
      {"back, in the band, written since", back, 1000, 500, kPrint, StepSide::kAfter},
      {"back, in the band, another log", back, 970, 900, 0x2222, StepSide::kUnknown},
      {"back, in the band, a shorter log", back, 970, 10, std::nullopt, StepSide::kUnknown},
      // Across the 2038 wrap the 32-bit distance decides.
      {"forward across the wrap", Step(INT32_MAX - 10, INT32_MIN + 65), INT32_MIN + 66, 0, std::nullopt,
       StepSide::kAfter},
  };
  for (const Case& c : cases) EXPECT_EQ(SideOfStep(c.step, c.ours, c.at, c.printNow), c.side) << c.what;
}

TEST(PlaceReading, ShiftedByTheStepsSinceItWasTaken) {
  std::string log(3000, 'x');
  LogText text;
  StepHistory history;
  history.steps = {Step(1000, 1076, 1000), Step(5000, 4941, 2000), Step(9000, 9011, 2500)};
  // The expected print covers the 64 bytes before the reach, so a reach used here must be at least
  // 64.
  for (ClockStep& step : history.steps) step.reach.print = PrintOf(log.substr(step.reach.reach - 64, 64));
  // The prints are asked for before the log is fed in, the order PlaceReading's callers follow
  // here.
  AskForStepPrints(history, text);
  FollowText(text, log);
  struct Case {
    int32_t ours;
    uint64_t at;
    size_t steps;
    int64_t shift;
    bool told;
  } cases[] = {
      {9500, 2900, 0, 0, true},          // after the last
      {6000, 2100, 1, 11, true},         // before the last
      {4950, 2100, 1, 11, true},         // in the second's band, written after its reach
      {4950, 1900, 2, 11 - 59, true},    // the same, in the log at that step
      {500, 10, 3, 11 - 59 + 76, true},  // before all three
  };
  for (const Case& c : cases) {
    Placing p = PlaceReading(history, c.ours, c.at, text);
    EXPECT_EQ(p.stepsSince, c.steps) << c.ours;
    EXPECT_EQ(p.shift, c.shift) << c.ours;
    EXPECT_EQ(p.told, c.told) << c.ours;
  }
  // A log that is no longer the one of the second step: its band cannot be told.
  LogText other;
  AskForStepPrints(history, other);
  FollowText(other, std::string(3000, 'y'));
  Placing p = PlaceReading(history, 4950, 1900, other);
  EXPECT_FALSE(p.told);
  // The clocks alone put 4950 before the last step, so that one still counts although the second
  // cannot be told.
  EXPECT_EQ(p.stepsSince, 1u);
}
