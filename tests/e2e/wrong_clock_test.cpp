// The ways a run could move the clock wrongly, or leave a node that a later
// run would: a run that waited for another reads the log as that one left
// it; the record is made durable before the clock is set and put back when
// the set is refused; what a killed run left is cleared away; the activity
// log says when it could not be written, and never keeps half an entry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "support/clock_fixture.h"
#include "support/harness.h"

namespace {

// The session of MailerLog: 75 seconds forward, the clock moves by 76.
constexpr int32_t kOurs = 1797996700, kThem = 1797996775;
// A newer session with the same remote: 30 seconds forward.
constexpr int32_t kNewerOurs = 1797996760, kNewerThem = 1797996790;
const std::string kEarlierRecord = "1797990000";

std::string NewerSession() {
  return "+ 23 Dec 03:31:00 BINK Calling 1:2/3 (1-555-0100)\n"
         ": 23 Dec 03:31:02 BINK  Remote Address: 1:2/3@fidonet\n"
         ": 23 Dec 03:31:02 BINK  Merol: " +
         ExchangeText(kNewerOurs, kNewerThem) +
         "\n"
         "+ 23 Dec 03:31:20 BINK End of connection attempt\n";
}

std::string StampOf(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%b %d %H:%M:%S %Y\n", &utc);
  return text;
}

bool Quiet(const std::vector<std::string>& args) {
  for (const std::string& arg : args)
    if (arg == "/q") return true;
  return false;
}

// What a run over one forward reading shows up to the set, and the records
// up to the adjustment record; `record` is lastclok.fil before the run.
struct Reading {
  int32_t ours = kOurs, them = kThem;
  std::string record;  // "" when there is none
};

int32_t Difference(const Reading& r) { return r.them - r.ours; }

std::string ConsoleToTheSet(const Reading& r) {
  return ConsoleHead(kNowStamp, kNow, r.ours, r.them, ExchangeText(r.ours, r.them)) +
         "\nDifference from remote's clock = " + Decimal(Difference(r)) + " seconds (more)\n" +
         "\nSetting clock .. ";
}

std::string LogToTheSet(const Reading& r, bool quiet) {
  std::string found = r.record.empty() ? "" : "# lastclok from GMT " + r.record + "\n";
  found += "+ Search object found 1 time\n";
  std::string head = LogHead(kNowStamp, ExchangeText(r.ours, r.them), found);
  if (quiet) head.insert(kLogHeader.size(), "* Quiet\n");
  return head + "+ Add " + Decimal(Difference(r)) + " seconds to " + Decimal(kNow) + "\n";
}

// A set that succeeded: the clock read back one second past the new time.
std::string SetConsole(const Reading& r) {
  int64_t verified = kNow + Difference(r) + 1;
  return ConsoleToTheSet(r) + "\nNewtime = " + Decimal(kNow + Difference(r)) + "\nVerifying " +
         Decimal(verified) + "\n" + StampOf(verified);
}

std::string SetLog(const Reading& r, bool quiet) {
  int64_t verified = kNow + Difference(r) + 1;
  std::string blanks(Decimal(Difference(r)).size() - 1, ' ');
  return LogToTheSet(r, quiet) + "# Checking Clock - " + blanks + Decimal(verified) +
         "\n# ElvlXit status (8)\n^ End Merol " + StampOf(verified);
}

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> env;
  std::function<void()> prepare;
  std::vector<std::string> mayChange;  // fixtures the run is to remove or change
  int status = 0;
  int64_t clockAfter = kNow;
  std::string out, err;
  std::string logName = "MEROL.LOG";
  std::string log;                   // the activity log as left
  std::string record;                // lastclok.fil afterwards, "" when none
  std::vector<std::string> entries;  // every name left, sorted
  bool needsRoot = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WrongClock : public testing::TestWithParam<Case> {};
std::string CaseName(const testing::TestParamInfo<Case>& param) { return param.param.name; }

TEST_P(WrongClock, ConsoleLogRecordAndClock) {
  const Case& c = GetParam();
  if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  Invocation invocation;
  invocation.args = c.args;
  invocation.files = c.files;
  invocation.env = c.env;
  invocation.prepare = c.prepare;
  invocation.mayChange = c.mayChange;
  Outcome o = RunMerol(invocation);
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.clock, c.clockAfter);
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(o.err, c.err);
  EXPECT_EQ(o.Log(c.logName), c.log);
  EXPECT_EQ(o.File("lastclok.fil"), c.record);
  EXPECT_EQ(o.entries, c.entries);
}

// A run that waited for the lock reads the log as the run before it left it.

// Another run holds the lock while the mailer appends a newer session, then
// ends: a run that started meanwhile must apply that session, not the one
// its start saw (applying the older after the newer moves the clock twice).
//
// Or the run that holds the lock made its file and changed nothing, so it
// removes the name as it ends, while a third run makes the name anew and
// holds that lock as the mailer appends: the run that waited on the removed
// file must wait again, on the new one.
void HoldLockWhileTheMailerAppends(bool removeTheName) {
  int ready[2];
  if (pipe(ready) != 0) return;
  if (fork() == 0) {
    int fd = open("lastclok.lck", O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    (void)!flock(fd, LOCK_EX);
    (void)!write(ready[1], "x", 1);
    usleep(500 * 1000);  // time enough for a run to copy a log it should not yet copy
    if (removeTheName) {
      unlink("lastclok.lck");
      int made = open("lastclok.lck", O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
      (void)!flock(made, LOCK_EX);
      close(fd);
      usleep(500 * 1000);  // a run that took the removed file's lock copies the log now
    }
    int log = open("binkley.log", O_WRONLY | O_APPEND);
    std::string session = NewerSession();
    (void)!write(log, session.data(), session.size());
    _exit(0);
  }
  char byte;
  (void)!read(ready[0], &byte, 1);
  close(ready[0]);
  close(ready[1]);
}

std::vector<Case> OverlappingRuns() {
  Reading newer{kNewerOurs, kNewerThem, kEarlierRecord};
  Case c;
  c.name = "WaitedForTheLockReadsTheNewerSession";
  c.args = {"1:2/3", "/L"};
  c.files = {{"binkley.log", MailerLog(kOurs, kThem)}, {"lastclok.fil", kEarlierRecord}};
  c.prepare = [] { HoldLockWhileTheMailerAppends(false); };
  c.mayChange = {"binkley.log"};
  c.status = 8;
  c.clockAfter = kNow + Difference(newer) + 1;
  c.out = SetConsole(newer);
  c.log = SetLog(newer, false);
  c.record = Decimal(kNewerThem);
  c.entries = {"MEROL.LOG", "binkley.log", "lastclok.fil", "lastclok.lck"};
  Case removed = c;
  removed.name = "TheLockFileWaitedOnWasRemoved";
  removed.prepare = [] { HoldLockWhileTheMailerAppends(true); };
  return {c, removed};
}

// The record before the clock.

// Every fsync after the step history's fails: the new record cannot be
// made durable, so the clock is left alone and the record as it was, with
// or without one before, and the history too. With `file` the step
// history, every fsync fails: the history, written first, cannot be made
// durable either.
Case RecordNotDurable(const std::string& name, std::vector<std::string> args, const std::string& record,
                      const std::string& errnoValue, const std::string& reason,
                      const std::string& file = "lastclok.fil") {
  Reading r{kOurs, kThem, record};
  bool quiet = Quiet(args);
  Case c;
  c.name = name;
  c.args = std::move(args);
  c.files = {{"binkley.log", MailerLog(kOurs, kThem)}};
  if (!record.empty()) c.files["lastclok.fil"] = record;
  c.env = {{"MEROL_SIM_FSYNC_ERRNO", errnoValue}};
  // The step history's syncs, its file's and its directory's.
  if (file == "lastclok.fil") c.env["MEROL_SIM_SYNCS_BEFORE_FAILURE"] = "1";
  c.status = 2;
  c.out = quiet ? "" : ConsoleToTheSet(r) + "Can't write " + file + ".. (2)\n";
  c.err = "merol: can't write " + file + ": " + reason + "\n";
  c.log = LogToTheSet(r, quiet) + "! Write failed on " + file + " (2)\n^ End Merol " + kNowStamp;
  c.record = record;
  c.entries = {"MEROL.LOG", "binkley.log"};
  if (!record.empty()) c.entries.push_back("lastclok.fil");
  return c;
}

// A set the system refuses after the new record was written: the record
// before it is put back, or the new one removed where there was none.
Case SetRefused(const std::string& name, const std::string& record, const std::string& setting) {
  Reading r{kOurs, kThem, record};
  bool service = setting == "MEROL_SIM_SYNCED";
  std::string why = service ? "the clock is kept by a time service" : "Operation not permitted";
  Case c;
  c.name = name;
  c.args = {"1:2/3", "/L"};
  c.files = {{"binkley.log", MailerLog(kOurs, kThem)}};
  if (!record.empty()) c.files["lastclok.fil"] = record;
  c.env = {{setting, "1"}};
  c.status = 9;
  c.out = ConsoleToTheSet(r) + "\nNewtime = " + Decimal(kNow + Difference(r)) + "\nVerifying " +
          Decimal(kNow) + "\n\nCMOS clock NOT updated .. " + (service ? "" : "can't set the clock: ") + why +
          " (9)\n" + kNowStamp;
  c.err = service ? kTimeServiceHint : kNoRightHint;
  c.log = LogToTheSet(r, false) + "! Clock set failed - " + why + "\n# ElvlXit status (9)\n^ End Merol " +
          kNowStamp;
  c.record = record;
  c.entries = {"MEROL.LOG", "binkley.log"};
  if (!record.empty()) c.entries.push_back("lastclok.fil");
  return c;
}

std::vector<Case> RecordBeforeTheClock() {
  return {
      RecordNotDurable("DiskFullKeepsTheRecord", {"1:2/3", "/L"}, kEarlierRecord, "28",
                       "No space left on device"),
      RecordNotDurable("DiskFullQuiet", {"1:2/3", "/q", "/L"}, kEarlierRecord, "28",
                       "No space left on device"),
      RecordNotDurable("DiskFullNoRecordBefore", {"1:2/3", "/L"}, "", "28", "No space left on device"),
      RecordNotDurable("InputOutputError", {"1:2/3", "/L"}, kEarlierRecord, "5", "Input/output error"),
      RecordNotDurable("StepHistoryNotDurable", {"1:2/3", "/L"}, kEarlierRecord, "28",
                       "No space left on device", "clocksteps.txt"),
      SetRefused("RefusedPutsTheRecordBack", kEarlierRecord, "MEROL_SIM_REFUSE_SET"),
      SetRefused("RefusedNoRecordBefore", "", "MEROL_SIM_REFUSE_SET"),
      SetRefused("TimeServicePutsTheRecordBack", kEarlierRecord, "MEROL_SIM_SYNCED"),
      SetRefused("TimeServiceNoRecordBefore", "", "MEROL_SIM_SYNCED"),
  };
}

// What a killed run left: its working copy and its temporary record.

// A killed run's copy holds another reading: a run that searched it in
// place of its own copy would show it.
const std::string kKilledRunsCopy = MailerLog(1797996000, 1797996001);

Case SetRunWith(const std::string& name, std::map<std::string, std::string> planted) {
  Reading r;
  Case c;
  c.name = name;
  c.args = {"1:2/3", "/L"};
  c.files = std::move(planted);
  c.files["binkley.log"] = MailerLog(kOurs, kThem);
  c.status = 8;
  c.clockAfter = kNow + Difference(r) + 1;
  c.out = SetConsole(r);
  c.log = SetLog(r, false);
  c.record = Decimal(kThem);
  c.entries = {"MEROL.LOG", "binkley.log", "lastclok.fil"};
  return c;
}

std::vector<Case> Leftovers() {
  std::vector<Case> cases;
  Case removed = SetRunWith("KilledRunsFilesRemoved", {{"mrolAA.AAA", kKilledRunsCopy},
                                                       {"mrolZZ.ZZZ", kKilledRunsCopy},
                                                       {"lastclok.fil.Ab12Cd", "1797996001"}});
  removed.mayChange = {"mrolAA.AAA", "mrolZZ.ZZZ", "lastclok.fil.Ab12Cd"};
  cases.push_back(removed);

  // Removed also by a run that finds nothing new.
  Case nothingNew = SetRunWith("RemovedByARunThatEndsWithFive",
                               {{"mrolAB.CDE", kKilledRunsCopy}, {"lastclok.fil.x9Y8z7", "1"}});
  nothingNew.args = {"1:2/3", "/q", "/L"};
  nothingNew.files["lastclok.fil"] = Decimal(kThem);
  nothingNew.mayChange = {"mrolAB.CDE", "lastclok.fil.x9Y8z7"};
  nothingNew.status = 5;
  nothingNew.clockAfter = kNow;
  nothingNew.out = "";
  nothingNew.log = kLogHeader +
                   "* Quiet\n# Look in  - binkley.log\n# Look for - 1:2/3\n# lastclok from GMT " +
                   Decimal(kThem) + "\n- No update session with 1:2/3\n# ElvlXit status (5)\n" + kLogEnd;

  cases.push_back(nothingNew);

  // Only regular files of those two shapes are a killed run's: other names,
  // a directory and links stay (the harness checks them unchanged).
  Case kept = SetRunWith("OthersStay", {{"mrolAA.AAAA", "x"},
                                        {"mrolaa.aaa", "x"},
                                        {"mrol12.345", "x"},
                                        {"lastclok.fil.bak", "x"},
                                        {"lastclok.fil.Ab12Cd7", "x"},
                                        {"target", "x"}});
  kept.prepare = [] {
    mkdir("mrolAA.AAA", 0700);
    (void)!symlink("target", "mrolAA.AAB");
    (void)!symlink("target", "lastclok.fil.Ab12Cd");
  };
  kept.entries = {"MEROL.LOG",           "binkley.log",          "lastclok.fil",
                  "lastclok.fil.Ab12Cd", "lastclok.fil.Ab12Cd7", "lastclok.fil.bak",
                  "mrol12.345",          "mrolAA.AAA",           "mrolAA.AAAA",
                  "mrolAA.AAB",          "mrolaa.aaa",           "target"};
  std::sort(kept.entries.begin(), kept.entries.end());
  cases.push_back(kept);

  // Another user's files are not the run's to remove.
  Case foreign =
      SetRunWith("AnotherUsersStay", {{"mrolAA.AAA", kKilledRunsCopy}, {"lastclok.fil.Ab12Cd", "1"}});
  foreign.prepare = [] {
    (void)!chown("mrolAA.AAA", 65534, 65534);
    (void)!chown("lastclok.fil.Ab12Cd", 65534, 65534);
  };
  foreign.entries = {"MEROL.LOG", "binkley.log", "lastclok.fil", "lastclok.fil.Ab12Cd", "mrolAA.AAA"};
  foreign.needsRoot = true;
  cases.push_back(foreign);
  return cases;
}

// The activity log tells its failures.

// Files grow to at most this many bytes; the signal that would end the run
// is ignored, so that the write fails instead (EFBIG). The console counts.
std::function<void()> FileSizeLimit(size_t bytes) {
  return [bytes] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
}

// Earlier runs' entries, enough to be more than the console and the record.
const std::string kEarlierEntries =
    Repeat("\r\nMerol 0.C - Dec 22 03:32:33 2026\r\n^ End Merol Dec 22 03:32:33 2026\r\n", 200);

// As Outcome::Log gives a log back: "\r\n" as "\n".
std::string Unix(const std::string& text) {
  std::string plain;
  for (size_t at = 0; at < text.size(); ++at)
    if (text.compare(at, 2, "\r\n") != 0) plain += text[at];
  return plain;
}

std::vector<Case> ActivityLogFailures() {
  std::vector<Case> cases;
  // A device is no activity log: refused before anything is written, where
  // it was once appended to (and a full one lost the entry).
  for (bool quiet : {false, true}) {
    Case full = SetRunWith(quiet ? "DevFullQuiet" : "DevFull", {});
    full.args = {"1:2/3", "/L/dev/full"};
    if (quiet) full.args.push_back("/q");
    full.status = 2;
    full.clockAfter = kNow;
    full.out = quiet ? "" : "Can't open /dev/full (2)..\n";
    full.err = "merol: can't open /dev/full: not a regular file\n";
    full.log = "";
    full.record = "";
    full.entries = {"binkley.log"};
    cases.push_back(full);
  }

  // Room for a part of the entry only: the part is cut off again, so that
  // the log ends with the last whole entry, as before the run.
  struct Cut {
    const char* name;
    std::vector<std::string> args;
    std::string logName;
  };
  for (const Cut& cut : {Cut{"EntryCutByAFileSizeLimit", {"1:2/3", "/L"}, "MEROL.LOG"},
                         Cut{"EntryCutQuietNamedLog", {"1:2/3", "/Lrun.log", "/q"}, "run.log"}}) {
    Case c = SetRunWith(cut.name, {{cut.logName, kEarlierEntries}});
    c.args = cut.args;
    c.prepare = FileSizeLimit(kEarlierEntries.size() + 100);
    if (Quiet(c.args)) c.out = "";
    c.err = "merol: can't write " + std::string(cut.logName) + ": File too large\n";
    c.logName = cut.logName;
    c.log = Unix(kEarlierEntries);
    c.entries = {"binkley.log", "lastclok.fil", cut.logName};
    std::sort(c.entries.begin(), c.entries.end());
    cases.push_back(c);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(OverlappingRuns, WrongClock, testing::ValuesIn(OverlappingRuns()), CaseName);
INSTANTIATE_TEST_SUITE_P(RecordBeforeTheClock, WrongClock, testing::ValuesIn(RecordBeforeTheClock()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Leftovers, WrongClock, testing::ValuesIn(Leftovers()), CaseName);
INSTANTIATE_TEST_SUITE_P(ActivityLogFailures, WrongClock, testing::ValuesIn(ActivityLogFailures()), CaseName);

}  // namespace
