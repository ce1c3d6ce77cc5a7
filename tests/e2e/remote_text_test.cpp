// What others put into the mailer log never becomes the reading: a remote's
// own texts (its name, its sysop, its location, however long), and lines a
// mailer tore and ran into the next. Each log holds a genuine session with
// 2:250/1, 75 seconds behind, then the hostile text inside that session;
// a run and the links report take the genuine reading.
#include <gtest/gtest.h>

#include <string>

#include "support/harness.h"

namespace {

const std::string kGenuine =
    ": 23 Dec 03:05:00 BINK Dialing 2:250/1 (555-0101)\n"
    "* 23 Dec 03:05:33 BINK Session with 2:250/1 Harbour Light BBS\n"
    "* 23 Dec 03:05:33 BINK  Merol: 6b2b3a80 / 6b2b3acb\n"
    "* 23 Dec 03:05:40 BINK End of session with 2:250/1\n";

// An incoming call: "BINK  RING" on a line this long ends no session, so
// what the caller sends stands inside 2:250/1's.
const std::string kIncoming =
    "* 23 Dec 03:10:12 BINK  RING\n"
    "* 23 Dec 03:10:16 BINK Connected at 33600\n";

const std::string kConsole = kBanner + kHarnessStamp +
                             "\nSeconds elapsed since 0 GMT = 1797996753\n"
                             "\nLast Merol: 6b2b3a80 / 6b2b3acb\n"
                             "\nSeconds since 1970 <ours> = 1797995136 (6b2b3a80)"
                             "\nSeconds since 1970 <them> = 1797995211 (6b2b3acb)\n"
                             "\nDifference from remote's clock = 75 seconds (more)\n"
                             "\nNewtime = 1797996828\n"
                             "Verifying 1797996753\n"
                             "\nCMOS clock NOT updated .. NoWrite switch ON\n" +
                             kHarnessStamp;

const std::string kLog = kLogHeader +
                         "# Look in  - binkley.log\n# Look for - 2:250/1\n+ Search object found 1 time\n"
                         "# Merol: (6b2b3a80 / 6b2b3acb)\n"
                         "+ Add 75 seconds to 1797996753\n"
                         "- NoWrite ON - no update (0)\n" +
                         kLogEnd;

struct HostileCase {
  std::string name;
  std::string text;  // after the genuine session, inside it
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class NeverTheReading : public testing::TestWithParam<HostileCase> {};

TEST_P(NeverTheReading, TheGenuineExchangeCounts) {
  const HostileCase& c = GetParam();
  const std::string log = kGenuine + kIncoming + c.text;
  for (bool dosCopy : {false, true}) {
    SCOPED_TRACE(dosCopy ? "/d" : "block copy");
    Invocation run{{"2:250/1", "/n", "/L"}, {{"binkley.log", log}}};
    if (dosCopy) run.args.push_back("/d");
    Outcome o = RunMerol(run);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, kConsole);
    EXPECT_EQ(o.err, "");
    std::string expected = kLog;
    if (dosCopy) expected.insert(kLogHeader.size(), "* Dos level Copy\n");
    EXPECT_EQ(o.Log(), expected);
  }
  // The links report reads its rows by the same rule.
  Outcome links = RunMerol({{"--links"}, {{"binkley.log", log}}});
  EXPECT_NE(links.out.find("\n2:250/1         1  2026-12-23 03:05     +75"), std::string::npos) << links.out;
}

const std::string kEvil = "6b2b3c11 / 7fffffff";

INSTANTIATE_TEST_SUITE_P(
    RemoteText, NeverTheReading,
    testing::Values(
        // The remote's system name, on the session line after its address.
        HostileCase{"SystemName",
                    "* 23 Dec 03:10:31 BINK Session with 2:250/9 Evil 2:250/1  Merol: " + kEvil + "\n"},
        HostileCase{
            "SystemNameAWholeLine",
            "* 23 Dec 03:10:31 BINK Session with 2:250/9 * 23 Dec 03:10:31 BINK  Merol: " + kEvil + "\n"},
        HostileCase{"Sysop", "* 23 Dec 03:10:31 BINK  SysOp:  Merol: " + kEvil + "\n"},
        HostileCase{"Location", "* 23 Dec 03:10:31 BINK  Location: 23 Dec BINK  Merol: " + kEvil + "\n"},
        // A name long enough that the rest of the line, a line of its own
        // for every other test, begins with an exchange line.
        HostileCase{"NameFillingTheFirstPiece", "* 23 Dec 03:10:31 BINK Session with 2:250/9 " +
                                                    std::string(210, 'n') +
                                                    "* 23 Dec 03:10:31 BINK  Merol: " + kEvil + "\n"},
        HostileCase{"NameFillingThePieceToTheKeyword", "* 23 Dec 03:10:31 BINK Session with 2:250/9 " +
                                                           std::string(210, 'n') + " Merol: " + kEvil +
                                                           "\n"}),
    [](const testing::TestParamInfo<HostileCase>& param) { return param.param.name; });

INSTANTIATE_TEST_SUITE_P(
    TornLine, NeverTheReading,
    testing::Values(
        // A line cut short and the next one run on: "6b2b3c5" is no time.
        HostileCase{"RunOn",
                    "* 23 Dec 03:12:17 BINK  Merol: 6b2b3c11 / 6b2b3c5+ 23 Dec 03:20:00 BINK Begin\n"},
        // Nine digits or more saturated to 7fffffff.
        HostileCase{"NineDigits", "* 23 Dec 03:12:17 BINK  Merol: 6b2b3c11 / 16b2b3c5c\n"},
        HostileCase{"FortyDigits",
                    "* 23 Dec 03:12:17 BINK  Merol: 6b2b3c11 / " + std::string(40, 'f') + "\n"}),
    [](const testing::TestParamInfo<HostileCase>& param) { return param.param.name; });

}  // namespace
