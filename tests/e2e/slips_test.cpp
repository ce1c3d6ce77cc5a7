// Command lines typed with a slip: what could only set the clock wrongly is
// refused, and what DOS ignored is still ignored but told on stderr, under
// /q too. Every run reads a mailer log with a session with 1:2/3 whose
// exchange would set the clock forward by 60 seconds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/clock_fixture.h"
#include "support/harness.h"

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
        RefusedCase{"DelimiterDash",
                    {"1:2/3", "binkley.log", "-@", "/n"},
                    6,
                    kImproper,
                    "merol: -@ needs a character behind it\n"},
        RefusedCase{
            "Keyword", {"1:2/3", "binkley.log", "/*"}, 6, kImproper, "merol: /* needs a text behind it\n"},
        RefusedCase{"End", {"1:2/3", "/e", "/n"}, 6, kImproper, "merol: /e needs a text behind it\n"},
        RefusedCase{"EndAsTyped", {"1:2/3", "-E"}, 6, kImproper, "merol: -E needs a text behind it\n"},
        RefusedCase{
            "Stop", {"1:2/3", "binkley.log", "/x"}, 6, kImproper, "merol: /x needs a text behind it\n"},
        // /q silences the console, not the reason.
        RefusedCase{"UnderQ", {"1:2/3", "/q", "/@"}, 6, "", "merol: /@ needs a character behind it\n"},
        RefusedCase{
            "UnderQAfter", {"1:2/3", "binkley.log", "/*", "-Q"}, 6, "", "merol: /* needs a text behind it\n"},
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
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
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

// ---------------------------------------------------------------------------
// Slips DOS ignored: still ignored, so the run goes as its twin without them
// (which sets the clock unless told not to), but stderr tells each, under /q
// too.

struct SlipCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::string> twin;  // the same run as it went: the slip left out or as DOS read it
  std::string err;
  std::string twinErr = "";  // the twin's own failure, told whatever the slip
};

void PrintTo(const SlipCase& c, std::ostream* os) { *os << c.name << " " << Show(c.args); }

class Slip : public testing::TestWithParam<SlipCase> {};

TEST_P(Slip, IsToldAndChangesNothingElse) {
  const SlipCase& c = GetParam();
  Outcome twin = RunMerol(OnTheFixture(c.twin));
  ASSERT_EQ(twin.err, c.twinErr);
  Outcome outcome = RunMerol(OnTheFixture(c.args));
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(outcome.status, twin.status);
  EXPECT_EQ(outcome.out, twin.out);
  EXPECT_EQ(outcome.clock, twin.clock);
  EXPECT_EQ(outcome.files, twin.files);
}

INSTANTIATE_TEST_SUITE_P(NoSwitch, Slip,
                         testing::Values(
                             // /n was meant: the clock is set all the same, as DOS did, but the slip is told.
                             SlipCase{"Glued",
                                      {"1:2/3", "binkley.log", "/nq"},
                                      {"1:2/3", "binkley.log"},
                                      "merol: /nq is no switch and is ignored: did you mean /n /q?\n"},
                             SlipCase{"GluedTwice",
                                      {"1:2/3", "binkley.log", "/nn"},
                                      {"1:2/3", "binkley.log"},
                                      "merol: /nn is no switch and is ignored: did you mean /n?\n"},
                             SlipCase{"GluedDash",
                                      {"1:2/3", "binkley.log", "-nq", "/L"},
                                      {"1:2/3", "binkley.log", "/L"},
                                      "merol: -nq is no switch and is ignored: did you mean -n -q?\n"},
                             SlipCase{"GluedBySlash",
                                      {"1:2/3", "binkley.log", "/n/q"},
                                      {"1:2/3", "binkley.log"},
                                      "merol: /n/q is no switch and is ignored: did you mean /n /q?\n"},
                             SlipCase{"Trailing",
                                      {"1:2/3", "binkley.log", "/q2"},
                                      {"1:2/3", "binkley.log"},
                                      "merol: /q2 is no switch and is ignored\n"},
                             SlipCase{"Long",
                                      {"1:2/3", "binkley.log", "--dry-run"},
                                      {"1:2/3", "binkley.log"},
                                      "merol: --dry-run is no switch and is ignored\n"},
                             // /q silences the console, not the slip.
                             SlipCase{"UnderQ",
                                      {"1:2/3", "binkley.log", "/q", "/nq"},
                                      {"1:2/3", "binkley.log", "/q"},
                                      "merol: /nq is no switch and is ignored: did you mean /n /q?\n"},
                             SlipCase{"EachOnce",
                                      {"1:2/3", "binkley.log", "-q", "/nn", "/dry", "/L"},
                                      {"1:2/3", "binkley.log", "-q", "/L"},
                                      "merol: /nn is no switch and is ignored: did you mean /n?\n"
                                      "merol: /dry is no switch and is ignored\n"},
                             // At argument 2 it names the mailer log; no such file, so the run
                             // ends with 2 as it did.
                             SlipCase{"AsArgumentTwoUnderQ",
                                      {"1:2/3", "/q2", "/q"},
                                      {"1:2/3", "nosuch.log", "/q"},
                                      "merol: /q2 is no switch and is taken as the mailer log name\n"
                                      "merol: can't open /q2: No such file or directory\n",
                                      "merol: can't open nosuch.log: No such file or directory\n"}),
                         [](const testing::TestParamInfo<SlipCase>& param) { return param.param.name; });

// The change the fixture's session asks for, held back by the limit as read.
const std::string kHeldBackByNothing = "merol: clock not stepped by +60 s from 1:2/3: exceeds /m0\n";
const std::string kHeldBackByNegative =
    "merol: clock not stepped by +60 s from 1:2/3: exceeds /]-2147483648\n";
const std::string kHeldBackByLimit = "merol: clock not stepped by +60 s from 1:2/3: exceeds /m1\n";

INSTANTIATE_TEST_SUITE_P(
    Value, Slip,
    testing::Values(
        // The limit reads as 0, as DOS read "/m" alone: the change is refused as it was.
        SlipCase{
            "TypedApart",
            {"1:2/3", "binkley.log", "/m", "30"},
            {"1:2/3", "binkley.log", "/m"},
            "merol: 30 is ignored: /m takes its value with no blank between (/m30)\n" + kHeldBackByNothing,
            kHeldBackByNothing},
        SlipCase{"TypedApartUnderQ",
                 {"1:2/3", "/q", "-A", "-3600", "/L"},
                 {"1:2/3", "/q", "-A", "/L"},
                 "merol: -3600 is ignored: -A takes its value with no blank between (-A-3600)\n"},
        // It wraps as DOS read it: the limit of 75 lets the change through.
        SlipCase{"Wraps",
                 {"1:2/3", "binkley.log", "/m4294967371"},
                 {"1:2/3", "binkley.log", "/m75"},
                 "merol: /m4294967371 is out of range and reads as 75\n"},
        SlipCase{"WrapsToANegativeLimit",
                 {"1:2/3", "/]2147483648", "/q", "/L"},
                 {"1:2/3", "/]-2147483648", "/q", "/L"},
                 "merol: /]2147483648 is out of range and reads as -2147483648\n" + kHeldBackByNegative,
                 kHeldBackByNegative},
        // Read as far as they are a number, as DOS read them.
        SlipCase{"NoWholeNumber",
                 {"1:2/3", "binkley.log", "/a1e3"},
                 {"1:2/3", "binkley.log", "/a1"},
                 "merol: /a1e3 is read as /a1: a number of seconds is digits only\n"},
        SlipCase{"NoWholeNumberUnderQ",
                 {"1:2/3", "binkley.log", "/q", "/m1h"},
                 {"1:2/3", "binkley.log", "/q", "/m1"},
                 "merol: /m1h is read as /m1: a number of seconds is digits only\n" + kHeldBackByLimit,
                 kHeldBackByLimit},
        SlipCase{"NoWholeNumberInHex",
                 {"1:2/3", "binkley.log", "/a0x10", "/n"},
                 {"1:2/3", "binkley.log", "/a0", "/n"},
                 "merol: /a0x10 is read as /a0: a number of seconds is digits only\n"},
        // A mistyped path at argument 2 is the switch its first letter names.
        SlipCase{
            "PathReadAsASwitch",
            {"1:2/3", "/srv/fido/binkly.log", "/q"},
            {"1:2/3", "/s0", "/q"},
            "merol: /srv/fido/binkly.log is read as /s0: a number of seconds is digits only, and no file has "
            "that name\n"}),
    [](const testing::TestParamInfo<SlipCase>& param) { return param.param.name; });

// In the "-" form the first "/" of the argument, the value's, became "-" in
// DOS: still, and told with the form that keeps it.
INSTANTIATE_TEST_SUITE_P(
    Slash, Slip,
    testing::Values(
        SlipCase{"SecondaryObject",
                 {"1:2/3", "binkley.log", "-o2:250/5"},
                 {"1:2/3", "binkley.log", "-o2:250-5"},
                 "merol: -o2:250/5 is read as -o2:250-5 (the first / in an argument becomes -): "
                 "/o2:250/5 keeps the /\n"},
        SlipCase{"DelimiterUnderQ",
                 {"1:2/3", "binkley.log", "-@/", "/q"},
                 {"1:2/3", "binkley.log", "-@-", "/q"},
                 "merol: -@/ is read as -@- (the first / in an argument becomes -): /@/ keeps the /\n"}),
    [](const testing::TestParamInfo<SlipCase>& param) { return param.param.name; });

// A switch counts where it stands, given again later or not: argument 2 is
// then no mailer log name, and nothing is told.
TEST(Slip, ASwitchGivenTwiceStandsAtEachPlace) {
  struct Case {
    std::vector<std::string> args, twin;
  } cases[] = {{{"1:2/3", "/n", "/n"}, {"1:2/3", "/n"}},
               {{"1:2/3", "/q", "binkley.log", "/q"}, {"1:2/3", "/q"}},
               {{"1:2/3", "-a5", "/a10", "/L"}, {"1:2/3", "/a10", "/L"}}};
  for (const Case& c : cases) {
    Outcome twin = RunMerol(OnTheFixture(c.twin));
    Outcome outcome = RunMerol(OnTheFixture(c.args));
    EXPECT_EQ(outcome.err, "") << Show(c.args);
    EXPECT_EQ(outcome.status, twin.status) << Show(c.args);
    EXPECT_EQ(outcome.out, twin.out) << Show(c.args);
    EXPECT_EQ(outcome.clock, twin.clock) << Show(c.args);
    EXPECT_EQ(outcome.files, twin.files) << Show(c.args);
  }
}

TEST(Slip, AsArgumentTwoItNamesTheMailerLog) {
  Invocation run = OnTheFixture({"1:2/3", "/nq"});
  Outcome outcome = RunMerol(run);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, kBanner + "Can't open /nq.. (2)\n");
  EXPECT_EQ(outcome.err,
            "merol: /nq is no switch and is taken as the mailer log name: did you mean /n /q?\n"
            "merol: can't open /nq: No such file or directory\n");
  EXPECT_EQ(outcome.clock, run.clock);
}

// An existing file named like a slip is the mailer log, and no slip.
TEST(Slip, AFileAtArgumentTwoIsNone) {
  Invocation dash = OnTheFixture({"1:2/3", "-nq", "/q"});
  dash.files["-nq"] = dash.files["binkley.log"];
  dash.files.erase("binkley.log");
  Outcome outcome = RunMerol(dash);
  EXPECT_EQ(outcome.status, 8);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.clock, dash.clock + 61);
}

}  // namespace
