// merol --consensus: the links that agree set the clock, as chrony selects
// its sources: each link's last reading taken after the last step and
// within --max-age, plus or minus the tolerance; the largest set whose
// intervals share a point, if it holds more than half of them and at least
// --min-links; its median, unless within a second. The harness checks every
// run as it checks a run naming a remote.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/clock_fixture.h"
#include "support/example_log.h"
#include "support/harness.h"

namespace {

const std::string kStepped = "<28>merol[PID]: clock stepped by ";
const std::string kNotice = "<29>merol[PID]: ";

// A DOS session of the example's shape: ours and them by our clock.
std::string Session(const std::string& remote, int32_t ours, int32_t offset) {
  return ": 23 Dec 03:20:00 BINK Dialing " + remote + " (555-0101)\n* 23 Dec 03:20:31 BINK Session with " +
         remote + " Somewhere\n* 23 Dec 03:20:33 BINK  Merol: " + ExchangeText(ours, ours + offset) +
         "\n* 23 Dec 03:20:40 BINK End of session with " + remote + "\n";
}

// Links read ten minutes ago, each with its offset.
std::string LinksAt(const std::vector<int32_t>& offsets, int32_t age = 600) {
  std::string log;
  for (size_t k = 0; k < offsets.size(); ++k)
    log += Session("1:1/" + std::to_string(k + 1), static_cast<int32_t>(kNow) - age + static_cast<int32_t>(k),
                   offsets[k]);
  return log;
}

const std::string kHeading = "--consensus: links read within 24 h that agree within 10 s, 3 at least:\n";

// The whole console of the example: three links agree on +75, where naming
// 2:250/9 would step +46 and 2:251/4 an hour.
TEST(Consensus, TheLinksOfTheExampleThatAgree) {
  Invocation run{{"--consensus", "/L"}, {{"binkley.log", kExampleLog}}};
  run.listsStepHistory = true;
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 8);
  EXPECT_EQ(o.clock, kNow + 76);
  const std::string table =
      "S link     last reading         offset  state\n"
      "? 1:234/7  2026-12-12 21:10:37     +70  stale\n"
      "* 2:250/1  2026-12-23 03:12:17     +75  used\n"
      "? 2:250/3  -                         -  no exchange line in its sessions\n"
      "* 2:250/5  2026-12-23 02:55:33     +77  used\n"
      "* 2:250/7  2026-12-23 03:07:33     +72  used\n"
      "x 2:250/9  2026-12-23 03:11:19     +46  disagrees by 29 s\n"
      "x 2:251/4  2026-12-23 02:51:16   +3675  disagrees by 3600 s\n";
  const std::string consensus = "consensus: +75 s, the median of 3 of 5 links (2:250/1, 2:250/5, 2:250/7)\n";
  EXPECT_EQ(o.out, kBanner + kNowStamp + "\nSeconds elapsed since 0 GMT = 1797996753\n\n" + kHeading + table +
                       "\n" + consensus +
                       "\nDifference from remote's clock = 75 seconds (more)\n"
                       "\nSetting clock .. \nNewtime = 1797996828\nVerifying 1797996829\n"
                       "Dec 23 03:33:49 2026\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.Log(), kLogHeader +
                         "# Look in  - binkley.log\n"
                         "# Look for - the links that agree\n# " +
                         kHeading +
                         "- 1:234/7 2026-12-12 21:10:37 +70 stale\n"
                         "+ 2:250/1 2026-12-23 03:12:17 +75 used\n"
                         "- 2:250/3 no exchange line in its sessions\n"
                         "+ 2:250/5 2026-12-23 02:55:33 +77 used\n"
                         "+ 2:250/7 2026-12-23 03:07:33 +72 used\n"
                         "- 2:250/9 2026-12-23 03:11:19 +46 disagrees by 29 s\n"
                         "- 2:251/4 2026-12-23 02:51:16 +3675 disagrees by 3600 s\n# " +
                         consensus +
                         "+ Add 75 seconds to 1797996753\n"
                         "# Checking Clock -  1797996829\n"
                         "# ElvlXit status (8)\n"
                         "^ End Merol Dec 23 03:33:49 2026\n");
  // lastclok.fil has the newest them of the set, 2:250/1's; the step
  // history every link used.
  EXPECT_EQ(o.File("lastclok.fil"), "1797995612");
  std::string history = o.File("clocksteps.txt");
  EXPECT_NE(history.find("\nstep before=1797996753 after=1797996829 change=+75 record=1797995612 was=- "),
            std::string::npos)
      << history;
  EXPECT_NE(history.find("\nlink 2:250/1 ours=1797995537 them=1797995612\n"
                         "link 2:250/5 ours=1797994533 them=1797994610\n"
                         "link 2:250/7 ours=1797995253 them=1797995325\n"),
            std::string::npos)
      << history;
#ifndef MEROL_SIM_TARGET_WINDOWS  // wine has no syslog socket
  EXPECT_EQ(o.systemLog, std::vector<std::string>{
                             kStepped + "+75 s from the consensus of 3 links (2:250/1, 2:250/5, 2:250/7)"});
#endif

  // Naming the one link that disagrees steps by its own reading instead.
  Invocation named{{"2:250/9", "/q"}, {{"binkley.log", kExampleLog}}};
  EXPECT_EQ(RunMerol(named).clock, kNow + 47);
}

// A second run finds nothing newer than the step the first made: every
// reading was taken before it.
TEST(Consensus, ASecondRunFindsNothingNew) {
  Invocation first{{"--consensus", "/q"}, {{"binkley.log", kExampleLog}}};
  first.listsStepHistory = true;
  Outcome one = RunMerol(first);
  ASSERT_EQ(one.status, 8);
  Invocation second{{"--consensus"}, one.files};
  second.clock = *one.clock + 600;
  Outcome two = RunMerol(second);
  EXPECT_EQ(two.status, 5);
  EXPECT_EQ(two.err, "");
  EXPECT_EQ(two.clock, *one.clock + 600);
  EXPECT_NE(two.out.find("? 2:250/1  2026-12-23 03:12:17       -1[+75]  before the last step\n"),
            std::string::npos)
      << two.out;
  EXPECT_NE(two.out.find("\nNo updateable session with any link\nLast Merol: (6b2b3c5c) update.. (5)\n"),
            std::string::npos)
      << two.out;
}

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string log;
  int status;
  int64_t change;  // for 8: the change; the clock moves a second more
  std::string err;
  std::vector<std::string> systemLog;
  std::string shown;  // a line the console holds
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Selection : public testing::TestWithParam<Case> {};

TEST_P(Selection, OfTheLinksThatAgree) {
  const Case& c = GetParam();
  std::vector<std::string> args = {"--consensus"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  Invocation run{args, {{"binkley.log", c.log}}};
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, c.status) << o.out;
  EXPECT_EQ(o.clock, kNow + (c.status == 8 ? c.change + 1 : 0));
  EXPECT_EQ(o.err, c.err);
#ifndef MEROL_SIM_TARGET_WINDOWS  // wine has no syslog socket
  EXPECT_EQ(o.systemLog, c.systemLog);
#endif
  EXPECT_NE(o.out.find(c.shown), std::string::npos) << o.out;
}

const std::string kThree = "the consensus of 3 links (1:1/1, 1:1/2, 1:1/3)";

INSTANTIATE_TEST_SUITE_P(
    Outcomes, Selection,
    testing::Values(
        // Two and two: the largest set holds half of them, no majority.
        Case{"NoMajority",
             {},
             LinksAt({75, 76, 3675, 3676}),
             3,
             0,
             "merol: no majority: 2 of 4 links agree\n",
             {kNotice + "no majority: 2 of 4 links agree"},
             "\nNo consensus: no majority: 2 of 4 links agree (3)\n"},
        Case{"TooFew",
             {"/q"},
             LinksAt({75, 76}),
             3,
             0,
             "merol: not enough links: 2 read within 24 h, 3 needed\n",
             {kNotice + "not enough links: 2 read within 24 h, 3 needed"}},
        // A link two days old is left out, and so two are too few...
        Case{"StaleOnesLeftOut",
             {},
             LinksAt({75, 76}) + Session("1:1/9", static_cast<int32_t>(kNow) - 2 * 86400, 74),
             3,
             0,
             "merol: not enough links: 2 read within 24 h, 3 needed\n",
             {kNotice + "not enough links: 2 read within 24 h, 3 needed"},
             "? 1:1/9  2026-12-21 03:32:33     +74  stale\n"},
        // ... unless --max-age lets it in.
        Case{"StaleOnesLetIn",
             {"--max-age=3d"},
             LinksAt({75, 76}) + Session("1:1/9", static_cast<int32_t>(kNow) - 2 * 86400, 74),
             8,
             75,
             "",
             {kStepped + "+75 s from the consensus of 3 links (1:1/1, 1:1/2, 1:1/9)"},
             "--consensus: links read within 72 h that agree within 10 s, 3 at least:\n"},
        // Readings are whole seconds: +1, +1 and 0 agree with our clock.
        Case{"WithinASecondTheClocksAgree",
             {},
             LinksAt({1, 1, 0}),
             0,
             0,
             "",
             {},
             "consensus: +1 s, the median of 3 of 3 links (1:1/1, 1:1/2, 1:1/3): within the readings' 1 s, "
             "the "
             "clocks agree\n\nWow! Both clocks are syncronized! (0)\n"},
        Case{
            "TwoSecondsAreStepped", {"/q"}, LinksAt({2, 2, 1}), 8, 2, "", {kStepped + "+2 s from " + kThree}},
        Case{"BackByTheMedian",
             {"/q"},
             LinksAt({-40, -35, -31, 500}),
             8,
             -35,
             "",
             {kStepped + "-35 s from " + kThree}}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Options, Selection,
    testing::Values(
        // Within 30 s of each other 2:250/9 agrees too: four of five, their
        // median the mean of +72 and +75 rounded down.
        Case{"WiderTolerance",
             {"--tolerance=30", "/q"},
             kExampleLog,
             8,
             73,
             "",
             {kStepped + "+73 s from the consensus of 4 links (2:250/1, 2:250/5, 2:250/7, 2:250/9)"}},
        Case{"MoreLinksAsked",
             {"binkley.log", "--min-links=4", "/q"},
             kExampleLog,
             3,
             0,
             "merol: not enough links: 3 of 5 links agree, 4 needed\n",
             {kNotice + "not enough links: 3 of 5 links agree, 4 needed"}},
        Case{"OneLinkAsked",
             {"--min-links=1", "/q"},
             LinksAt({75}),
             8,
             75,
             "",
             {kStepped + "+75 s from the consensus of 1 link (1:1/1)"}},
        // Every run switch as in a run: the offsets on each reading, the
        // limits held back and told, /n deciding only.
        Case{"OffsetsOnEveryReading", {"/s75", "/q"}, LinksAt({75, 76, 74}), 0, 0, "", {}},
        Case{"HeldBackByALimit",
             {"/m60", "/q"},
             LinksAt({75, 76, 74}),
             0,
             0,
             "merol: clock not stepped by +75 s from " + kThree + ": exceeds /m60\n",
             {"<28>merol[PID]: clock not stepped by +75 s from " + kThree + ": exceeds /m60"}},
        Case{"NoWrite",
             {"/n"},
             LinksAt({75, 76, 74}),
             0,
             0,
             "",
             {},
             "\nCMOS clock NOT updated .. NoWrite switch ON\n"},
        Case{"NoRemoteToName",
             {"/o2:250/1"},
             kExampleLog,
             6,
             0,
             "merol: --consensus takes every link: /o names a remote\n",
             {},
             "Improper command line syntax (6)\n"},
        Case{"ToleranceOfNoNumber",
             {"--tolerance=ten"},
             kExampleLog,
             6,
             0,
             "merol: --tolerance wants a number of seconds after \"=\" (--tolerance=ten)\n",
             {}},
        Case{"NoLinkAtAll",
             {"/q"},
             "+ 23 Dec 03:20:00 BINK Begin, BinkleyTerm for Linux\n",
             3,
             0,
             "merol: not enough links: 0 read within 24 h, 3 needed\n",
             {kNotice + "not enough links: 0 read within 24 h, 3 needed"}}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

// binkd logs: only the sessions that were password protected and ended OK
// give readings, and none from a sender known to send a wrong zone.
std::string BinkdLine(int pid, const std::string& text) {
  return "+ 23 Dec 03:05:00 [" + std::to_string(pid) + "] " + text + "\n";
}

std::string BinkdCall(int pid, const std::string& address, const std::string& time, bool protectedSession,
                      const std::string& version = "binkd/1.1a-115/Linux binkp/1.1",
                      const std::string& akas = "") {
  return BinkdLine(pid, "call to " + address) + BinkdLine(pid, "outgoing session with 127.0.0.1:24555") +
         BinkdLine(pid, "TIME " + time) + BinkdLine(pid, "VER " + version) +
         BinkdLine(pid, "addr: " + address) + akas +
         (protectedSession ? BinkdLine(pid, "pwd protected session (MD5)") : "") +
         BinkdLine(pid, "done (to " + address + ", OK, S/R: 0/0 (0/0 bytes))");
}

TEST(Consensus, BinkdLeavesOutUnprotectedSessionsAndWrongZones) {
  std::string log = BinkdCall(101, "2:5020/1@fidonet", "Wed, 23 Dec 2026 03:06:15 +0000", true) +
                    BinkdCall(102, "2:5020/2@fidonet", "Wed, 23 Dec 2026 03:06:16 +0000", true) +
                    BinkdCall(103, "2:5020/3@fidonet", "Wed, 23 Dec 2026 03:06:14 +0000", true) +
                    // Anyone may claim an address before authentication.
                    BinkdCall(104, "2:5020/4@fidonet", "Wed, 23 Dec 2026 04:05:00 +0000", false) +
                    BinkdCall(105, "2:5020/5@fidonet", "Wed, 23 Dec 2026 04:05:00 +0100", true,
                              "Argus/3.210/Win32 binkp/1.0");
  Invocation run{{"--consensus", "/b"}, {{"binkd.log", log}}};
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 8);
  EXPECT_EQ(o.clock, kNow + 76);
  EXPECT_NE(
      o.out.find("S link      last reading         offset  state\n"
                 "* 2:5020/1  2026-12-23 03:05:00     +75  used\n"
                 "* 2:5020/2  2026-12-23 03:05:00     +76  used\n"
                 "* 2:5020/3  2026-12-23 03:05:00     +74  used\n"
                 "? 2:5020/4  -                         -  the session was not password protected\n"
                 "? 2:5020/5  -                         -  TIME not used: Argus sends its TIME with a wrong "
                 "zone\n"),
      std::string::npos)
      << o.out;
}

// A remote presents as many addresses as it likes in one session: its one
// reading is one voice, or three addresses of one wrong clock would outvote
// two links.
TEST(Consensus, OneSessionIsOneVoiceWhateverItsAddresses) {
  std::string akas = BinkdLine(103, "addr: 2:5020/31@fidonet") + BinkdLine(103, "addr: 2:5020/32@fidonet");
  std::string log = BinkdCall(101, "2:5020/1@fidonet", "Wed, 23 Dec 2026 03:06:15 +0000", true) +
                    BinkdCall(102, "2:5020/2@fidonet", "Wed, 23 Dec 2026 03:06:16 +0000", true) +
                    BinkdCall(103, "2:5020/3@fidonet", "Wed, 23 Dec 2026 04:05:00 +0000", true,
                              "binkd/1.1a-115/Linux binkp/1.1", akas);
  Invocation run{{"--consensus", "/b"}, {{"binkd.log", log}}};
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 3) << o.out;
  EXPECT_EQ(o.clock, kNow);
  EXPECT_EQ(o.err, "merol: not enough links: 2 of 3 links agree, 3 needed\n");
  EXPECT_NE(o.out.find("S link       last reading         offset  state\n"
                       "  2:5020/1   2026-12-23 03:05:00     +75  no consensus\n"
                       "  2:5020/2   2026-12-23 03:05:00     +76  no consensus\n"
                       "  2:5020/3   2026-12-23 03:05:00   +3600  no consensus\n"
                       "? 2:5020/31  2026-12-23 03:05:00   +3600  the same reading as 2:5020/3\n"
                       "? 2:5020/32  2026-12-23 03:05:00   +3600  the same reading as 2:5020/3\n"),
            std::string::npos)
      << o.out;
}

}  // namespace

namespace {

// --links shows the selection --consensus would make, by the same options:
// the same table, in the document, with its outcome.
TEST(Consensus, TheLinksReportShowsItBeforeItIsDone) {
  Invocation links{{"--links", "--tolerance=30"}, {{"binkley.log", kExampleLog}}};
  Outcome shown = RunMerol(links);
  EXPECT_EQ(shown.status, 0) << shown.err;
  Invocation run{{"--consensus", "--tolerance=30"}, {{"binkley.log", kExampleLog}}};
  Outcome done = RunMerol(run);
  EXPECT_EQ(done.status, 8);
  size_t table = done.out.find("--consensus: "), end = done.out.find("\nDifference from");
  ASSERT_NE(table, std::string::npos);
  std::string selection = done.out.substr(table, end - table);
  EXPECT_NE(shown.out.find("\n\n" + selection), std::string::npos) << shown.out << selection;
  EXPECT_NE(selection.find("consensus: +73 s, the median of 4 of 5 links"), std::string::npos) << selection;

  Invocation json{{"--links", "--json", "--min-links=4"}, {{"binkley.log", kExampleLog}}};
  Outcome document = RunMerol(json);
  EXPECT_NE(
      document.out.find("\"selection\": {\"outcome\": \"too_few\", \"text\": \"not enough links: 3 of 5 "
                        "links agree, 4 needed\", \"offset_seconds\": null, \"candidates\": 5, "
                        "\"agreeing\": 3, \"max_age_seconds\": 86400, \"tolerance_seconds\": 10, "
                        "\"min_links\": 4, \"links\": ["),
      std::string::npos)
      << document.out;
  EXPECT_NE(document.out.find("{\"address\": \"2:250/9\", \"state\": \"candidate\", \"state_text\": \"no "
                              "consensus\", \"offset_seconds\": 46}"),
            std::string::npos)
      << document.out;

  Invocation improper{{"--links", "--max-age=soon"}, {{"binkley.log", kExampleLog}}};
  Outcome refused = RunMerol(improper);
  EXPECT_EQ(refused.status, 6);
  EXPECT_EQ(refused.err,
            "merol --links: --max-age wants a duration such as 90m, 24h or 2d after \"=\" (--max-age=soon); "
            "usage: merol --links [mailer-log] [/b] [--json] [--svg FILE] [--metrics FILE] [--max-age=D] "
            "[--tolerance=S] [--min-links=N] (6)\n");
}

}  // namespace
