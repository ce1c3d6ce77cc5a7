// The system log and standard error: a step is logged once, as the time
// services log theirs; a refused set and a failed file are logged as errors
// and told on stderr even under /q; a run that changes nothing logs nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/clock_fixture.h"
#include "support/harness.h"

namespace {

// 75 seconds forward, the session's exchange at 03:31:40 UTC by our clock.
constexpr int32_t kOurs = 1797996700, kThem = 1797996775;
constexpr int32_t kOursLessHalf = static_cast<int32_t>(static_cast<uint32_t>(kOurs) - 2147483648u);
const std::string kStep = "<28>merol[PID]: clock stepped by ";
const std::string kNotStepped = "<27>merol[PID]: clock not stepped by ";
const std::string kError = "<27>merol[PID]: ";
constexpr unsigned kNobody = 65534;

struct LogCase {
  std::string name;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string tz;
  int32_t ours, them;
  int status;
  std::vector<std::string> systemLog;
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class SystemLog : public testing::TestWithParam<LogCase> {};

// The change is the difference the run reports (them minus ours, its sign
// the direction), not the clock's move, which has the run's second more.
TEST_P(SystemLog, OneMessageForAStepOrARefusal) {
  const LogCase& c = GetParam();
  Invocation run;
  run.args = c.args;
  run.env = c.env;
  run.tz = c.tz;
  run.files["binkley.log"] = MailerLog(c.ours, c.them);
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.systemLog, c.systemLog);
}

INSTANTIATE_TEST_SUITE_P(
    Set, SystemLog,
    testing::Values(LogCase{"Forward",
                            {"1:2/3"},
                            {},
                            "UTC0",
                            kOurs,
                            kThem,
                            8,
                            {kStep + "+75 s from 1:2/3, session of 2026-12-23 03:31 local"}},
                    // Under /q too: the journal is what a quiet run leaves.
                    LogCase{"ForwardQuiet",
                            {"1:2/3", "/q", "/L"},
                            {},
                            "UTC0",
                            kOurs,
                            kThem,
                            8,
                            {kStep + "+75 s from 1:2/3, session of 2026-12-23 03:31 local"}},
                    // The session's time in local time, here the day before.
                    LogCase{"BackInAZoneWest",
                            {"1:2/3"},
                            {},
                            "XST10",
                            kOurs,
                            kOurs - 30,
                            8,
                            {kStep + "-30 s from 1:2/3, session of 2026-12-22 17:31 local"}},
                    LogCase{"OneSecond",
                            {"1:2/3"},
                            {},
                            "UTC0",
                            kOurs,
                            kOurs + 1,
                            8,
                            {kStep + "+1 s from 1:2/3, session of 2026-12-23 03:31 local"}},
                    // /o: either ID may have been the session's.
                    LogCase{"SecondRemote",
                            {"1:2/3", "/o1:9/9"},
                            {},
                            "UTC0",
                            kOurs,
                            kThem,
                            8,
                            {kStep + "+75 s from 1:2/3 or 1:9/9, session of 2026-12-23 03:31 local"}},
                    // Texts of the command line are data, never a format.
                    LogCase{"FormatDirectivesInTheId",
                            {"1:2/3", "/o%s%n%x"},
                            {},
                            "UTC0",
                            kOurs,
                            kThem,
                            8,
                            {kStep + "+75 s from 1:2/3 or %s%n%x, session of 2026-12-23 03:31 local"}},
                    LogCase{"OffsetApplied",
                            {"1:2/3", "/a3600"},
                            {},
                            "UTC0",
                            kOurs,
                            kThem,
                            8,
                            {kStep + "+3675 s from 1:2/3, session of 2026-12-23 03:31 local"}},
                    // The hardware clock's refusal follows the step.
                    LogCase{"HardwareClockRefuses",
                            {"1:2/3", "/q"},
                            {{"MEROL_SIM_RTC", "@rtc"}, {"MEROL_SIM_RTC_REFUSE", "1"}},
                            "UTC0",
                            kOurs,
                            kThem,
                            8,
                            {kStep + "+75 s from 1:2/3, session of 2026-12-23 03:31 local",
                             kError + "can't set the hardware clock: Device or resource busy"}}),
    [](const testing::TestParamInfo<LogCase>& p) { return p.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Refused, SystemLog,
    testing::Values(
        LogCase{
            "NoRight",
            {"1:2/3", "/q"},
            {{"MEROL_SIM_REFUSE_SET", "1"}},
            "UTC0",
            kOurs,
            kThem,
            9,
            {kNotStepped + "+75 s from 1:2/3, session of 2026-12-23 03:31 local: Operation not permitted"}},
        LogCase{"TimeService",
                {"1:2/3"},
                {{"MEROL_SIM_SYNCED", "1"}},
                "UTC0",
                kOurs,
                kThem,
                9,
                {kNotStepped + "+75 s from 1:2/3, session of 2026-12-23 03:31 local: the clock is kept by a "
                               "time service"}},
        // Before 1970: the system refuses the time.
        LogCase{
            "OutOfRange",
            {"1:2/3", "/s1797996900"},
            {},
            "UTC0",
            kOurs,
            kThem,
            9,
            {kNotStepped + "-1797996825 s from 1:2/3, session of 2026-12-23 03:31 local: Invalid argument"}},
        // A difference of 2^31, back: its magnitude does not fit 32 bits.
        LogCase{
            "HalfTheCounterBack",
            {"1:2/3"},
            {},
            "UTC0",
            kOurs,
            kOursLessHalf,
            9,
            {kNotStepped + "-2147483648 s from 1:2/3, session of 2026-12-23 03:31 local: Invalid argument"}}),
    [](const testing::TestParamInfo<LogCase>& p) { return p.param.name; });

// Runs that change nothing log nothing, whatever they print.
INSTANTIATE_TEST_SUITE_P(
    Nothing, SystemLog,
    testing::Values(LogCase{"Agree", {"1:2/3"}, {}, "UTC0", kOurs, kOurs, 0, {}},
                    LogCase{"NoWrite", {"1:2/3", "/n"}, {}, "UTC0", kOurs, kThem, 0, {}},
                    LogCase{"NoSession", {"1:7/7"}, {}, "UTC0", kOurs, kThem, 4, {}},
                    LogCase{"Syntax", {"1:2/3", "/o1:9/9", "binkley.log"}, {}, "UTC0", kOurs, kThem, 6, {}},
                    // Where MEROL_SIM_SYSLOG names nothing, the simulated log is silent.
                    LogCase{
                        "NoSocketNamed", {"1:2/3"}, {{"MEROL_SIM_SYSLOG", ""}}, "UTC0", kOurs, kThem, 8, {}}),
    [](const testing::TestParamInfo<LogCase>& p) { return p.param.name; });

// A change a limit held back is no success: a warning says so.
INSTANTIATE_TEST_SUITE_P(HeldBack, SystemLog,
                         testing::Values(LogCase{
                             "OverTheLimit",
                             {"1:2/3", "/m10", "/q"},
                             {},
                             "UTC0",
                             kOurs,
                             kThem,
                             0,
                             {"<28>merol[PID]: clock not stepped by +75 s from 1:2/3: exceeds /m10"}}),
                         [](const testing::TestParamInfo<LogCase>& p) { return p.param.name; });

TEST(SystemLog, NothingForASessionAlreadyApplied) {
  Invocation run;
  run.args = {"1:2/3"};
  run.files["binkley.log"] = MailerLog(kOurs, kThem);
  run.files["lastclok.fil"] = Decimal(kThem);
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 5);
  EXPECT_EQ(o.systemLog, std::vector<std::string>{});
}

// Every failure ending under /q: the console silent, one line on stderr with
// the file as the system names it and the system's reason, and for a file's
// failure (2) the same in the system log.
struct QuietFailure {
  std::string name;
  std::vector<std::string> args;  // /q is added
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> env;
  std::function<void()> prepare;
  int status;
  std::string err;
  std::vector<std::string> systemLog;
  std::optional<unsigned> user = std::nullopt;
};

void PrintTo(const QuietFailure& c, std::ostream* os) { *os << c.name; }

class Quiet : public testing::TestWithParam<QuietFailure> {};

TEST_P(Quiet, FailureToldOnStderr) {
  const QuietFailure& c = GetParam();
  if (std::string why = c.user ? WhyNotAsAnotherUser(*c.user) : ""; !why.empty()) GTEST_SKIP() << why;
  Invocation run;
  run.args = c.args;
  run.args.push_back("/q");
  run.files = c.files;
  run.env = c.env;
  run.prepare = c.prepare;
  run.user = c.user;
  run.listsLockFile = true;
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, c.err);
  EXPECT_EQ(o.systemLog, c.systemLog);
  EXPECT_EQ(o.clock, kNow);
}

const std::map<std::string, std::string> kLog = {{"binkley.log", MailerLog(kOurs, kThem)}};
const std::string kSession = "+75 s from 1:2/3, session of 2026-12-23 03:31 local";

// Another run holds the lock.
void HoldLockFile() {
  int fd = open("lastclok.lck", O_RDONLY | O_CREAT, 0600);
  (void)!flock(fd, LOCK_EX);
}

// A lock left by a run as root, private to root.
void LockOfRoot() {
  int fd = open("lastclok.lck", O_RDONLY | O_CREAT, 0600);
  close(fd);
}

// The lock is the service user's, the directory is root's and not theirs to
// write: only the working copy fails.
void LockOfNobodyInRootsDirectory() {
  LockOfRoot();
  (void)!chown("lastclok.lck", kNobody, kNobody);
}

INSTANTIATE_TEST_SUITE_P(
    Ending, Quiet,
    testing::Values(
        QuietFailure{"MailerLogMissing",
                     {"1:2/3", "binkley.log"},
                     {},
                     {},
                     nullptr,
                     2,
                     "merol: can't open binkley.log: No such file or directory\n",
                     {kError + "can't open binkley.log: No such file or directory"}},
        QuietFailure{
            "NoMailerLogFound",
            {"1:2/3"},
            {},
            {},
            nullptr,
            2,
            "merol: no mailer log here: binkley.log, mailer.log, fd.log and max.log are all missing\n",
            {kError + "no mailer log here: binkley.log, mailer.log, fd.log and max.log are all missing"}},
        QuietFailure{"ActivityLogCannotBeOpened",
                     {"1:2/3", "/Lnodir/run.log"},
                     kLog,
                     {},
                     nullptr,
                     2,
                     "merol: can't open nodir/run.log: No such file or directory\n",
                     {kError + "can't open nodir/run.log: No such file or directory"}},
        QuietFailure{"RecordCannotBeWritten",
                     {"1:2/3"},
                     kLog,
                     {{"MEROL_SIM_FSYNC_ERRNO", "5"}},
                     nullptr,
                     2,
                     "merol: can't write clocksteps.txt: Input/output error\n",
                     {kError + "can't write clocksteps.txt: Input/output error"}},
        QuietFailure{"LockHeld",
                     {"1:2/3"},
                     kLog,
                     {{"MEROL_SIM_LOCK_WAIT_MS", "0"}},
                     HoldLockFile,
                     2,
                     "merol: another run in this directory held lastclok.lck for 0 seconds\n",
                     {kError + "another run in this directory held lastclok.lck for 0 seconds"}},
        QuietFailure{"LockIsADirectory",
                     {"1:2/3"},
                     kLog,
                     {},
                     [] { mkdir("lastclok.lck", 0700); },
                     2,
                     "merol: can't open lastclok.lck: Is a directory\n",
                     {kError + "can't open lastclok.lck: Is a directory"}},
        // The service's user meets root's lock: whose it is, and the fix.
        QuietFailure{
            "LockOfRoot",
            {"1:2/3"},
            kLog,
            {},
            LockOfRoot,
            2,
            "merol: can't open lastclok.lck: Permission denied\n"
            "merol: lastclok.lck belongs to root: chown it to the user the service runs as, or remove it\n",
            {kError + "can't open lastclok.lck: Permission denied"},
            kNobody},
        // The working copy is named, not the mailer log it was to copy.
        QuietFailure{"WorkingCopyInADirectoryNotOurs",
                     {"2:5020/2", "/b"},
                     {{"binkd.log", "+ 23 Dec 03:30:00 [77] call to 2:5020/2\n"}},
                     {},
                     LockOfNobodyInRootsDirectory,
                     2,
                     "merol: can't create mrolAA.AAA: Permission denied\n",
                     {kError + "can't create mrolAA.AAA: Permission denied"},
                     kNobody},
        QuietFailure{"WorkingCopyByCpInADirectoryNotOurs",
                     {"1:2/3", "/d"},
                     kLog,
                     {},
                     LockOfNobodyInRootsDirectory,
                     2,
                     "merol: can't create mrolAA.AAA: Permission denied\n",
                     {kError + "can't create mrolAA.AAA: Permission denied"},
                     kNobody},
        QuietFailure{"NoRight",
                     {"1:2/3"},
                     kLog,
                     {{"MEROL_SIM_REFUSE_SET", "1"}},
                     nullptr,
                     9,
                     kNoRightHint,
                     {kNotStepped + kSession + ": Operation not permitted"}},
        QuietFailure{"TimeService",
                     {"1:2/3"},
                     kLog,
                     {{"MEROL_SIM_SYNCED", "1"}},
                     nullptr,
                     9,
                     kTimeServiceHint,
                     {kNotStepped + kSession + ": the clock is kept by a time service"}},
        QuietFailure{"Syntax",
                     {"1:2/3", "/o1:9/9", "binkley.log"},
                     kLog,
                     {},
                     nullptr,
                     6,
                     "merol: /o1:9/9 as argument 2 wants a switch after it, not \"binkley.log\"\n",
                     {}}),
    [](const testing::TestParamInfo<QuietFailure>& p) { return p.param.name; });

// Without /q the DOS text stays as it was: it names the mailer log, while
// stderr names the working copy that could not be made.
TEST(Quiet, WorkingCopyFailureKeepsTheDosText) {
  if (std::string why = WhyNotAsAnotherUser(kNobody); !why.empty()) GTEST_SKIP() << why;
  Invocation run;
  run.args = {"2:5020/2", "/b"};
  run.files["binkd.log"] = "+ 23 Dec 03:30:00 [77] call to 2:5020/2\n";
  run.prepare = LockOfNobodyInRootsDirectory;
  run.user = kNobody;
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, kBanner + "Can't open binkd.log.. (2)\n");
  EXPECT_EQ(o.err, "merol: can't create mrolAA.AAA: Permission denied\n");
}

}  // namespace
