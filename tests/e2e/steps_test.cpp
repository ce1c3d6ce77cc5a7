// A run to leave unattended: each correction is made once, since a reading
// taken before the last step Merol made here (clocksteps.txt) measured a
// clock that no longer exists; where a step back makes the clocks overlap,
// the log tells; old readings are told and --max-age refuses them; a change
// a limit held back is told. Each node is a directory that runs go on in,
// each run in what the one before left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/clock_fixture.h"
#include "support/example_log.h"
#include "support/harness.h"

namespace {

const std::string kWarning = "<28>merol[PID]: ";
const std::string kStepped = "<28>merol[PID]: clock stepped by ";

// A node's directory, run after run.
struct Node {
  std::map<std::string, std::string> files;
  int64_t clock = kNow;

  Outcome Run(const std::vector<std::string>& args) {
    Invocation invocation;
    invocation.args = args;
    invocation.files = files;
    invocation.clock = clock;
    invocation.listsStepHistory = true;
    Outcome outcome = RunMerol(invocation);
    files = outcome.files;
    if (outcome.clock) clock = *outcome.clock;
    return outcome;
  }
};

Node ExampleNode() { return Node{{{"binkley.log", kExampleLog}}}; }

// A session of the example's shape, ours and them by our clock.
std::string Session(const std::string& remote, int32_t ours, int32_t them) {
  return ": 23 Dec 03:40:00 BINK Dialing " + remote + " (555-0101)\n* 23 Dec 03:40:31 BINK Session with " +
         remote + " Somewhere\n* 23 Dec 03:40:33 BINK  Merol: " + ExchangeText(ours, them) +
         "\n* 23 Dec 03:40:40 BINK End of session with " + remote + "\n";
}

// The DOS ending of a run with nothing new, after the banner.
std::string NothingNew(const std::string& remote, const std::string& record) {
  return kBanner + "No updateable session with " + remote + "\nLast Merol: (" + record + ") update.. (5)\n";
}

// The step the first run makes: 2:250/1's reading of 03:12:33, +75 s.
TEST(Steps, ACorrectionIsMadeOnce) {
  Node node = ExampleNode();
  Outcome first = node.Run({"2:250/1", "binkley.log", "/q"});
  ASSERT_EQ(first.status, 8);
  EXPECT_EQ(node.clock, kNow + 76);
  std::string history = first.File("clocksteps.txt");
  EXPECT_NE(history.find("\nstep before=1797996753 after=1797996829 change=+75 record=1797995612 was=- "
                         "log=binkley.log reach=" +
                         std::to_string(kExampleLog.size()) + " print="),
            std::string::npos)
      << history;
  EXPECT_NE(history.find("\nlink 2:250/1 ours=1797995537 them=1797995612\n"), std::string::npos) << history;

  // 2:250/5's session was 37 minutes before that step: it measured the
  // clock before it, and is not applied a second time, nor through /o.
  const std::string told =
      "merol: the reading from 2:250/5 of 2026-12-23 02:55:33 was taken before the clock step of "
      "2026-12-23 03:32:33 (+75 s): not applied\n";
  Outcome second = node.Run({"2:250/5", "binkley.log", "/q"});
  EXPECT_EQ(second.status, 5);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err, told);
  EXPECT_EQ(second.systemLog, std::vector<std::string>{});
  Outcome shown = node.Run({"2:250/5", "binkley.log"});
  EXPECT_EQ(shown.out, NothingNew("2:250/5", "6b2b3c5c"));
  EXPECT_EQ(shown.err, told);
  Outcome secondary = node.Run({"2:251/9", "binkley.log", "/o2:250/5", "/q"});
  EXPECT_EQ(secondary.status, 5);
  EXPECT_EQ(secondary.err, told);
  EXPECT_EQ(node.clock, kNow + 76);
  EXPECT_EQ(node.files["lastclok.fil"], "1797995612");
  EXPECT_EQ(node.files["clocksteps.txt"], history);

  // A session after the step is applied, and the history holds both steps.
  node.files["binkley.log"] += Session("2:250/5", node.clock + 100, node.clock + 102);
  node.clock += 120;
  Outcome later = node.Run({"2:250/5", "binkley.log", "/q"});
  EXPECT_EQ(later.status, 8);
  EXPECT_EQ(later.err, "");
  EXPECT_EQ(node.clock, kNow + 76 + 120 + 3);
  std::string both = later.File("clocksteps.txt");
  EXPECT_EQ(both.substr(0, history.size()), history);
  EXPECT_NE(both.find("\nlink 2:250/5 ours=1797996929 them=1797996931\n"), std::string::npos) << both;
}

// A step back of a minute: readings of the minute before it and of the
// minute after it show the same clock. The log tells which came first where
// it is the log the step read; a rotated one cannot tell.
TEST(Steps, AfterAStepBackTheLogPlacesWhatTheClocksCannot) {
  const int32_t now = static_cast<int32_t>(kNow);
  Node node;
  // 1:1/1 at 03:32:13, in the minute that the step back repeats; then the
  // session that steps the clock back: ours 03:32:23, them 60 s behind.
  node.files["binkley.log"] = Session("1:1/1", now - 20, now - 20) + Session("1:2/2", now - 10, now - 70);
  ASSERT_EQ(node.Run({"1:2/2", "/q"}).status, 8);
  ASSERT_EQ(node.clock, kNow - 59);
  node.clock += 40;  // 03:32:14 by the clock as set

  Outcome inLog = node.Run({"1:1/1", "/q"});
  EXPECT_EQ(inLog.status, 5);
  EXPECT_EQ(inLog.err,
            "merol: the reading from 1:1/1 of 2026-12-23 03:32:13 was taken before the clock step of "
            "2026-12-23 03:32:33 (-60 s): not applied\n");

  Node rotated = node;
  // Written since the step, at 03:32:14 by the clock as set: applied.
  node.files["binkley.log"] += Session("1:1/1", now - 19, now - 17);
  Outcome since = node.Run({"1:1/1", "/q"});
  EXPECT_EQ(since.status, 8);
  EXPECT_EQ(since.err, "");
  EXPECT_EQ(node.clock, kNow - 19 + 3);

  // The same session in a log rotated since: nothing tells which came first.
  rotated.files["binkley.log"] = Session("1:1/1", now - 19, now - 17);
  Outcome cannotTell = rotated.Run({"1:1/1", "/q"});
  EXPECT_EQ(cannotTell.status, 5);
  EXPECT_EQ(cannotTell.err,
            "merol: the reading from 1:1/1 of 2026-12-23 03:32:14 falls within the clock step of 2026-12-23 "
            "03:32:33 (-60 s), and the log no longer shows which came first: not applied\n");
  EXPECT_EQ(rotated.clock, kNow - 19);
}

// A step whose lastclok.fil a killed run never wrote: lastclok.fil holds
// what it held before that step, which is taken out again, and the session
// is applied. Where lastclok.fil got it too, the session counts as applied.
TEST(Steps, AStepThatLastclokFilNeverGotIsTakenOut) {
  const std::string step =
      "step before=1797996753 after=1797996829 change=+75 record=1797995612 was=1797990000 log=binkley.log "
      "reach=2304 print=0123456789abcdef\nlink 2:250/1 ours=1797995537 them=1797995612\n";
  const std::string earlier =
      "step before=1797900000 after=1797900010 change=+9 record=1797990000 was=- log=binkley.log "
      "reach=1000 print=0123456789abcdef\nlink 2:250/7 ours=1797899000 them=1797899009\n";
  Node killed = ExampleNode();
  killed.files["lastclok.fil"] = "1797990000";
  killed.files["clocksteps.txt"] = earlier + step;
  Outcome mended = killed.Run({"2:250/1", "/q"});
  EXPECT_EQ(mended.status, 8);
  EXPECT_EQ(mended.err, "");
  std::string history = killed.files["clocksteps.txt"];
  EXPECT_NE(history.find(earlier), std::string::npos) << history;
  EXPECT_EQ(history.find("was=1797990000"), history.rfind("was=1797990000")) << history;  // the new step's
  EXPECT_EQ(killed.files["lastclok.fil"], "1797995612");

  Node recorded = ExampleNode();
  recorded.files["lastclok.fil"] = "1797995612";
  recorded.files["clocksteps.txt"] = earlier + step;
  Outcome applied = recorded.Run({"2:250/1"});
  EXPECT_EQ(applied.status, 5);
  EXPECT_EQ(applied.err, "");
  EXPECT_EQ(applied.out, NothingNew("2:250/1", "6b2b3c5c"));
  EXPECT_EQ(recorded.files["clocksteps.txt"], earlier + step);
}

struct OneRun {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string err;
  std::vector<std::string> systemLog;
  int64_t clockAfter = kNow;
};

void PrintTo(const OneRun& c, std::ostream* os) { *os << c.name; }

class ExampleRun : public testing::TestWithParam<OneRun> {};

TEST_P(ExampleRun, TellsWhatItDidNot) {
  const OneRun& c = GetParam();
  Node node = ExampleNode();
  Outcome o = node.Run(c.args);
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.err, c.err);
#ifndef MEROL_SIM_TARGET_WINDOWS  // wine has no syslog socket
  EXPECT_EQ(o.systemLog, c.systemLog);
#endif
  EXPECT_EQ(node.clock, c.clockAfter);
  EXPECT_EQ(o.Has("clocksteps.txt"), c.status == 8);
}

const std::string kTenDaysOld = "the reading from 1:234/7 is 10 d 6 h old";

INSTANTIATE_TEST_SUITE_P(
    OldReadings, ExampleRun,
    testing::Values(
        // 1:234/7 has not called for ten days: applied as ever, but told.
        OneRun{"TenDaysOld",
               {"1:234/7", "/q"},
               8,
               "merol: " + kTenDaysOld + "\n",
               {kWarning + kTenDaysOld, kStepped + "+70 s from 1:234/7, session of 2026-12-12 21:10 local"},
               kNow + 71},
        OneRun{"OlderThanMaxAge",
               {"1:234/7", "--max-age=24h", "/q"},
               5,
               "merol: " + kTenDaysOld + ", more than --max-age allows (1 d): not applied\n",
               {kWarning + kTenDaysOld + ", more than --max-age allows (1 d): not applied"}},
        // 2:250/5 read 37 minutes ago: within 90m, not within 30m.
        OneRun{"WithinMaxAge",
               {"2:250/5", "binkley.log", "--max-age=90m", "/q"},
               8,
               "",
               {kStepped + "+77 s from 2:250/5, session of 2026-12-23 02:55 local"},
               kNow + 78},
        OneRun{"NotWithinMaxAge",
               {"2:250/5", "--max-age=30m", "/q"},
               5,
               "merol: the reading from 2:250/5 is 37 min old, more than --max-age allows (30 min): not "
               "applied\n",
               {kWarning +
                "the reading from 2:250/5 is 37 min old, more than --max-age allows (30 min): not applied"}}),
    [](const testing::TestParamInfo<OneRun>& param) { return param.param.name; });

INSTANTIATE_TEST_SUITE_P(
    HeldBack, ExampleRun,
    testing::Values(
        // The link an hour off, held back by /m: status 0 as in DOS, but told.
        OneRun{"ByALimit",
               {"2:251/4", "/m600", "/q"},
               0,
               "merol: clock not stepped by +3675 s from 2:251/4: exceeds /m600\n",
               {kWarning + "clock not stepped by +3675 s from 2:251/4: exceeds /m600"}},
        OneRun{"ByTwoLimits",
               {"2:251/4", "/]60", "/m600", "/q"},
               0,
               "merol: clock not stepped by +3675 s from 2:251/4: exceeds /]60 and exceeds /m600\n",
               {kWarning + "clock not stepped by +3675 s from 2:251/4: exceeds /]60 and exceeds /m600"}},
        // At 03:32:33 an hour forward reaches no further than today.
        OneRun{"NotByTheDay",
               {"2:251/4", "/t", "/q"},
               8,
               "",
               {kStepped + "+3675 s from 2:251/4, session of 2026-12-23 02:51 local"},
               kNow + 3676}),
    [](const testing::TestParamInfo<OneRun>& param) { return param.param.name; });

const std::string kImproper = "Improper command line syntax (6)\n";

INSTANTIATE_TEST_SUITE_P(
    LongOptions, ExampleRun,
    testing::Values(
        // 2:250/5 is 2220 seconds old: the age that --max-age allows is refused
        // no reading; a second less is.
        OneRun{"MaxAgeWithoutAUnitIsSeconds",
               {"2:250/5", "--max-age=2219", "/q"},
               5,
               "merol: the reading from 2:250/5 is 37 min old, more than --max-age allows (36 min): not "
               "applied\n",
               {kWarning +
                "the reading from 2:250/5 is 37 min old, more than --max-age allows (36 min): not applied"}},
        OneRun{"MaxAgeAtTheReadingsAge",
               {"2:250/5", "--max-age=2220", "/q"},
               8,
               "",
               {kStepped + "+77 s from 2:250/5, session of 2026-12-23 02:55 local"},
               kNow + 78},
        OneRun{"MaxAgeAsArgumentTwoIsNoLogName",
               {"2:250/5", "--max-age=1d", "/q"},
               8,
               "",
               {kStepped + "+77 s from 2:250/5, session of 2026-12-23 02:55 local"},
               kNow + 78},
        OneRun{"MaxAgeOfNoDuration",
               {"2:250/5", "binkley.log", "--max-age=24x", "/q"},
               6,
               "merol: --max-age wants a duration such as 90m, 24h or 2d after \"=\" (--max-age=24x)\n",
               {}},
        OneRun{"MaxAgeWithoutAValue",
               {"2:250/5", "binkley.log", "--max-age", "/q"},
               6,
               "merol: --max-age wants a duration such as 90m, 24h or 2d after \"=\" (--max-age)\n",
               {}},
        OneRun{"ToleranceIsForChoosingAmongLinks",
               {"2:250/5", "binkley.log", "--tolerance=5", "/q"},
               6,
               "merol: --tolerance applies to --consensus and --links only\n",
               {}}),
    [](const testing::TestParamInfo<OneRun>& param) { return param.param.name; });

struct HistoryCase {
  const char* name;
  std::function<void()> prepare;
  std::string contents;
  std::string err;
  std::string verb;
};

// clocksteps.txt is read only as a regular file with steps in it: anything
// else under its name ends the run before the clock is looked at.
void CheckHistoryEndsTheRun(const std::vector<HistoryCase>& cases) {
  for (const HistoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    Invocation invocation;
    invocation.args = {"2:250/1", "/L"};
    invocation.files = {{"binkley.log", kExampleLog}, {"elsewhere.txt", "step\n"}};
    if (!c.contents.empty()) invocation.files["clocksteps.txt"] = c.contents;
    invocation.prepare = c.prepare;
    Outcome o = RunMerol(invocation);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, kBanner + "Can't " + c.verb + " clocksteps.txt.. (2)\n");
    EXPECT_EQ(o.clock, kNow);
  }
}

TEST(Steps, AHistoryWithALineThatIsNoStepEndsTheRun) {
  CheckHistoryEndsTheRun(
      {{"no step", nullptr, "step before=1\n",
        "merol: can't read clocksteps.txt: line 1 is no step (mend the line, or remove the file to forget "
        "the steps)\n",
        "read"}});
}

TEST(Steps, AHistoryThatIsALinkOrAFifoEndsTheRun) {
  CheckHistoryEndsTheRun({{"a link", [] { (void)!symlink("elsewhere.txt", "clocksteps.txt"); }, "",
                           "merol: can't open clocksteps.txt: a symbolic link, not followed\n", "open"},
                          {"a FIFO", [] { mkfifo("clocksteps.txt", 0600); }, "",
                           "merol: can't open clocksteps.txt: not a regular file\n", "open"}});
}

}  // namespace

namespace {

// After the step from 2:250/1 the readings taken before it measured our
// clock before it: as of now they lie about 0, the step's +75 in brackets,
// and so does the consensus; the document gives both.
TEST(Steps, TheLinksReportShiftsTheReadingsBeforeAStep) {
  Node node = ExampleNode();
  ASSERT_EQ(node.Run({"2:250/1", "/q"}).status, 8);
  Outcome table = node.Run({"--links"});
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(
      table.out,
      "remote   readings  last reading            offset  median 7 d  verdict\n"
      "1:234/7         1  2026-12-12 21:10       -6[+70]           -  stale\n"
      "2:250/1         2  2026-12-23 03:12       -1[+75]          -1  agrees\n"
      "2:250/5         1  2026-12-23 02:55       +1[+77]          +1  agrees\n"
      "2:250/7         1  2026-12-23 03:07       -4[+72]          -4  agrees\n"
      "2:250/9         1  2026-12-23 03:11      -30[+46]         -30  disagrees by 29 s\n"
      "2:251/4         1  2026-12-23 02:51  +3599[+3675]       +3599  off by 1 h\n"
      "\n"
      "consensus: -1 s, the median of the last offsets of 5 remotes read within 7 days of 2026-12-23 03:12\n"
      "best to name: 2:250/1 (2 readings within those 7 days)\n"
      "sessions without a reading: 2:250/3\n"
      "\n"
      "--consensus: links read within 24 h that agree within 10 s, 3 at least:\n"
      "S link     last reading               offset  state\n"
      "? 1:234/7  2026-12-12 21:10:37       -6[+70]  before the last step\n"
      "? 2:250/1  2026-12-23 03:12:17       -1[+75]  before the last step\n"
      "? 2:250/3  -                               -  no exchange line in its sessions\n"
      "? 2:250/5  2026-12-23 02:55:33       +1[+77]  before the last step\n"
      "? 2:250/7  2026-12-23 03:07:33       -4[+72]  before the last step\n"
      "? 2:250/9  2026-12-23 03:11:19      -30[+46]  before the last step\n"
      "? 2:251/4  2026-12-23 02:51:16  +3599[+3675]  before the last step\n"
      "\n"
      "no consensus: nothing new: every link was read before the last step\n");
  Outcome json = node.Run({"--links", "--json"});
  EXPECT_NE(json.out.find("\"offset_seconds\": -1, \"offset_read_seconds\": 75,"), std::string::npos)
      << json.out;
}

}  // namespace
