// Command lines typed with a slip: what could only set the clock wrongly is
// refused, and what DOS ignored is still ignored but told on stderr, under
// /q too. Every run reads a mailer log with a session with 1:2/3 whose
// exchange would set the clock forward by 60 seconds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock_fixture.h"
#include "harness.h"

namespace {

const std::string kImproper = "Improper command line syntax (6)\n";

std::string Show(const std::vector<std::string>& args) {
  std::string all;
  for (const std::string& a : args) all += "[" + a + "]";
  return all;
}

Invocation OnTheFixture(const std::vector<std::string>& args) {
  Invocation run;
  run.args = args;
  run.files["binkley.log"] = MailerLog(static_cast<int32_t>(kNow - 100), static_cast<int32_t>(kNow - 40));
  return run;
}

// ---------------------------------------------------------------------------
// Refused before anything is read: the clock and every file stay as they were.

struct RefusedCase {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name << " " << Show(c.args); }

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, LeavesTheClockAlone) {
  const RefusedCase& c = GetParam();
  Invocation run = OnTheFixture(c.args);
  Outcome outcome = RunMerol(run);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.out, c.out);
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(outcome.clock, run.clock);
  EXPECT_EQ(outcome.entries, std::vector<std::string>{"binkley.log"});
}

INSTANTIATE_TEST_SUITE_P(
    EmptyValue, Refused,
    testing::Values(
        RefusedCase{"Delimiter", {"1:2/3", "/@"}, 6, kImproper, "merol: /@ needs a character behind it\n"},
        RefusedCase{"DelimiterDash", {"1:2/3", "binkley.log", "-@", "/n"}, 6, kImproper,
                    "merol: -@ needs a character behind it\n"},
        RefusedCase{"Keyword", {"1:2/3", "binkley.log", "/*"}, 6, kImproper, "merol: /* needs a text behind it\n"},
        RefusedCase{"End", {"1:2/3", "/e", "/n"}, 6, kImproper, "merol: /e needs a text behind it\n"},
        RefusedCase{"EndAsTyped", {"1:2/3", "-E"}, 6, kImproper, "merol: -E needs a text behind it\n"},
        RefusedCase{"Stop", {"1:2/3", "binkley.log", "/x"}, 6, kImproper, "merol: /x needs a text behind it\n"},
        // /q silences the console, not the reason.
        RefusedCase{"UnderQ", {"1:2/3", "/q", "/@"}, 6, "", "merol: /@ needs a character behind it\n"},
        RefusedCase{"UnderQAfter", {"1:2/3", "binkley.log", "/*", "-Q"}, 6, "",
                    "merol: /* needs a text behind it\n"},
        // Refused before /L opens its log: no log is made.
        RefusedCase{"BeforeTheLog", {"1:2/3", "/L", "/x", "/q"}, 6, "", "merol: /x needs a text behind it\n"},
        // Under /b too, where the switch would be dropped: it was still mistyped.
        RefusedCase{"UnderB", {"1:2/3", "/b", "/e"}, 6, kImproper, "merol: /e needs a text behind it\n"}),
    [](const testing::TestParamInfo<RefusedCase>& param) { return param.param.name; });

// An empty /o stays allowed, as in DOS: the run goes on and sets the clock.
TEST(EmptyValue, SecondaryObjectStaysAllowed) {
  Invocation run = OnTheFixture({"1:2/3", "binkley.log", "/o", "/q"});
  Outcome outcome = RunMerol(run);
  EXPECT_EQ(outcome.status, 8);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.clock, run.clock + 61);
}

// ---------------------------------------------------------------------------
// A blank remote would match every line: it ends as a missing one does, with
// the same screen as for no argument and the reason on stderr.

TEST(BlankRemote, EndsAsAMissingRemote) {
  Outcome none = RunMerol(OnTheFixture({}));
  ASSERT_EQ(none.status, 1);
  ASSERT_EQ(none.err, "");
  ASSERT_EQ(none.out.substr(0, kBanner.size()), kBanner);
  struct Case { std::vector<std::string> args; std::string out; } cases[] = {
      {{""}, none.out},
      {{"_"}, none.out},
      {{" "}, none.out},
      {{"\t_ _"}, none.out},
      {{"", "binkley.log", "/n"}, none.out},
      // /q silences the banner above the screen, not the screen.
      {{"_", "/q"}, none.out.substr(kBanner.size())},
      {{"", "binkley.log", "/L", "/q"}, none.out.substr(kBanner.size())},
  };
  for (const Case& c : cases) {
    Invocation run = OnTheFixture(c.args);
    Outcome outcome = RunMerol(run);
    EXPECT_EQ(outcome.status, 1) << Show(c.args);
    EXPECT_EQ(outcome.out, c.out) << Show(c.args);
    EXPECT_EQ(outcome.err, "merol: the remote ID is empty\n") << Show(c.args);
    EXPECT_EQ(outcome.clock, run.clock) << Show(c.args);
    bool logged = c.args.size() > 2 && c.args[2] == "/L";
    // /L opened its log, but the run ended before the run header.
    EXPECT_EQ(outcome.entries, logged ? (std::vector<std::string>{"MEROL.LOG", "binkley.log"})
                                      : std::vector<std::string>{"binkley.log"})
        << Show(c.args);
    if (logged) {
      EXPECT_EQ(outcome.File("MEROL.LOG"), "");
    }
  }
}

}  // namespace
