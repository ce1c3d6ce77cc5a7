// A live node: a lock held by another run, a clock that a time service
// keeps, a simulated clock replaced whole, a signal its caller blocked, root
// in a directory others can write. The heavy cases (many runs at once,
// writers, signals during a run) are in tests/checks/45-live-node.sh.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/clock_fixture.h"
#include "support/harness.h"

namespace {

// 75 seconds forward: the clock moves by 76.
constexpr int32_t kOurs = 1797996700, kThem = 1797996775;

Invocation SetRun(std::vector<std::string> args) {
  Invocation invocation;
  invocation.args = std::move(args);
  invocation.files["binkley.log"] = MailerLog(kOurs, kThem);
  return invocation;
}

const std::string kLogStart = "\nMerol 0.C - " + kNowStamp + "# Look in  - binkley.log\n# Look for - 1:2/3\n";
// The lock comes before the copy: a run that cannot have it wrote nothing else.
const std::string kLogHeader = "\nMerol 0.C - " + kNowStamp;

// Another run holds the lock: a description of lastclok.lck that the run
// inherits, locked before it starts, is to it another's.
void HoldLockFile() {
  int fd = open("lastclok.lck", O_RDONLY | O_CREAT, 0600);
  (void)!flock(fd, LOCK_EX);
}

// Another run holds the lock for a moment and then ends: a process of its
// own, which has the lock before the run starts.
void HoldLockFileBriefly() {
  int ready[2];
  if (pipe(ready) != 0) return;
  if (fork() == 0) {
    int fd = open("lastclok.lck", O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    (void)!flock(fd, LOCK_EX);
    (void)!write(ready[1], "x", 1);
    usleep(300 * 1000);
    _exit(0);
  }
  char byte;
  (void)!read(ready[0], &byte, 1);
  close(ready[0]);
  close(ready[1]);
}

// A run waits for the lock at most MEROL_SIM_LOCK_WAIT_MS milliseconds here
// (60 seconds in the product; the wait is told in whole seconds, rounded),
// then ends with 2, its working copy removed and lastclok.fil as it was. A
// lock let go in time is taken, and the run goes on.
TEST(UpdateLock, WaitRunsOutOrTheLockIsHad) {
  Invocation held = SetRun({"1:2/3", "/L"});
  held.files["lastclok.fil"] = "1797990000";
  held.env["MEROL_SIM_LOCK_WAIT_MS"] = "500";  // told as 1 second
  held.prepare = HoldLockFile;
  Outcome o = RunMerol(held);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, kBanner + "Can't lock lastclok.lck.. (2)\n");
  EXPECT_EQ(o.err, "merol: another run in this directory held lastclok.lck for 1 second\n");
  EXPECT_EQ(o.Log(), kLogHeader + "! Lock failed on lastclok.lck (2)\n^ End Merol " + kNowStamp);
  EXPECT_EQ(o.entries,
            (std::vector<std::string>{"MEROL.LOG", "binkley.log", "lastclok.fil", "lastclok.lck"}));
  EXPECT_EQ(o.clock, kNow);

  Invocation quiet = held;
  quiet.args = {"1:2/3", "/q"};
  quiet.env["MEROL_SIM_LOCK_WAIT_MS"] = "0";  // one try
  Outcome q = RunMerol(quiet);
  EXPECT_EQ(q.status, 2);
  EXPECT_EQ(q.out, "");  // /q silences the console, not the reason
  EXPECT_EQ(q.err, "merol: another run in this directory held lastclok.lck for 0 seconds\n");

  Invocation brief = SetRun({"1:2/3", "/q"});
  brief.prepare = HoldLockFileBriefly;
  Outcome b = RunMerol(brief);
  EXPECT_EQ(b.status, 8);
  EXPECT_EQ(b.clock, kNow + 76);
  EXPECT_EQ(b.File("lastclok.fil"), Decimal(kThem));
}

// A run that made the lock file and changed nothing takes it away, so that a
// trial as root leaves nothing in the way of the service's user; one that
// set the clock leaves it, and a lock file that was there stays. Windows
// keeps every lock file.
TEST(UpdateLock, ARunThatChangesNothingLeavesNoLockFileOfItsOwn) {
  struct Kept {
    const char* name;
    std::vector<std::string> args;
    bool lockBefore;
    int status;
    bool lockAfter;
  };
  const Kept cases[] = {
      {"trial", {"1:2/3", "/n"}, false, 0, false},
      {"nothing new", {"1:2/3", "/q"}, false, 5, false},
      {"set", {"1:2/3", "/q"}, false, 8, true},
      {"trial on a lock file there", {"1:2/3", "/n"}, true, 0, true},
  };
  for (const Kept& c : cases) {
    SCOPED_TRACE(c.name);
    Invocation run = SetRun(c.args);
    if (c.status == 5) run.files["lastclok.fil"] = Decimal(kThem);
    if (c.lockBefore) run.files["lastclok.lck"] = "";
    run.listsLockFile = true;
    Outcome o = RunMerol(run);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.Has("lastclok.lck"), c.lockAfter || kWindows);
  }
}

// The lock file is never reached through a link, nor is anything but a
// plain file taken for it; a FIFO does not stall the run.
TEST(UpdateLock, OnlyAPlainFileIsTheLockFile) {
  struct Obstacle {
    const char* name;
    std::function<void()> plant;
  };
  const Obstacle obstacles[] = {
      {"link to a file", [] { (void)!symlink("target", "lastclok.lck"); }},
      {"dangling link", [] { (void)!symlink("nowhere", "lastclok.lck"); }},
      {"directory", [] { mkdir("lastclok.lck", 0700); }},
      {"FIFO", [] { mkfifo("lastclok.lck", 0600); }},
  };
  for (const Obstacle& obstacle : obstacles) {
    SCOPED_TRACE(obstacle.name);
    Invocation run = SetRun({"1:2/3", "/L"});
    run.files["target"] = "";
    run.prepare = obstacle.plant;
    run.timeoutSeconds = 10;
    Outcome o = RunMerol(run);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, kBanner + "Can't open lastclok.lck.. (2)\n");
    EXPECT_EQ(o.Log(), kLogHeader + "! Open failed on lastclok.lck (2)\n^ End Merol " + kNowStamp);
    EXPECT_FALSE(o.Has("nowhere"));
    EXPECT_EQ(o.clock, kNow);
  }
}

// The simulated clock is replaced whole, never emptied and rewritten, so
// that runs at once always read a time: a second name of the old file
// (a fixture, checked unchanged) still holds the old time.
TEST(SimulatedClock, ReplacedWholeBySetting) {
  Invocation run = SetRun({"1:2/3", "/q"});
  run.prepare = [] { (void)!link("../clock", "old-clock"); };
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 8);
  EXPECT_EQ(o.clock, kNow + 76);
  EXPECT_EQ(o.File("old-clock"), Decimal(kNow) + "\n");
}

// A clock that a time service keeps synchronized is never stepped: the set
// ends as refused, lastclok.fil and the hardware clock untouched, and
// standard error names the services. With /n nothing is asked.
TEST(TimeService, SynchronizedClockIsNotStepped) {
  Invocation kept = SetRun({"1:2/3", "/L"});
  kept.files["lastclok.fil"] = "1797990000";
  kept.env = {{"MEROL_SIM_SYNCED", "1"}, {"MEROL_SIM_RTC", "@rtc"}};
  Outcome o = RunMerol(kept);
  std::string text = ExchangeText(kOurs, kThem);
  EXPECT_EQ(o.status, 9);
  EXPECT_EQ(o.out, ConsoleHead(kNowStamp, kNow, kOurs, kThem, text) +
                       "\nDifference from remote's clock = 75 seconds (more)\n"
                       "\nSetting clock .. "
                       "\nNewtime = 1797996828\n"
                       "Verifying 1797996753\n"
                       "\nCMOS clock NOT updated .. the clock is kept by a time service (9)\n" +
                       kNowStamp);
  EXPECT_EQ(o.err, kTimeServiceHint);
  EXPECT_EQ(o.Log(),
            LogHead(kNowStamp, text, "# lastclok from GMT 1797990000\n+ Search object found 1 time\n") +
                "+ Add 75 seconds to 1797996753\n"
                "! Clock set failed - the clock is kept by a time service\n"
                "# ElvlXit status (9)\n"
                "^ End Merol " +
                kNowStamp);
  EXPECT_EQ(o.clock, kNow);
  EXPECT_EQ(o.File("lastclok.fil"), "1797990000");
  EXPECT_EQ(o.hardwareClock, "");

  Invocation quiet = kept;
  quiet.args = {"1:2/3", "/q"};
  Outcome q = RunMerol(quiet);
  EXPECT_EQ(q.status, 9);
  EXPECT_EQ(q.out, "");
  EXPECT_EQ(q.err, o.err);

  Invocation withheld = kept;
  withheld.args = {"1:2/3", "/n"};
  Outcome n = RunMerol(withheld);
  EXPECT_EQ(n.status, 0);
  EXPECT_EQ(n.err, "");
  EXPECT_NE(n.out.find("\nCMOS clock NOT updated .. NoWrite switch ON\n"), std::string::npos);

  Invocation free = kept;
  free.env["MEROL_SIM_SYNCED"] = "0";
  Outcome f = RunMerol(free);
  EXPECT_EQ(f.status, 8);
  EXPECT_EQ(f.clock, kNow + 76);
  EXPECT_NE(f.hardwareClock, "");

  // Stopped, but set to synchronize and to start by itself (Windows' stock
  // W32Time): refused alike, with a hint of its own.
  Invocation stopped = kept;
  stopped.env["MEROL_SIM_SYNCED"] = "stopped";
  Outcome s = RunMerol(stopped);
  EXPECT_EQ(s.status, 9);
  EXPECT_EQ(s.out, o.out);
  EXPECT_EQ(s.err, kStoppedTimeServiceHint);
  EXPECT_EQ(s.Log(), o.Log());
  EXPECT_EQ(s.clock, kNow);
  EXPECT_EQ(s.File("lastclok.fil"), "1797990000");
}

// A signal the caller blocked stays blocked to the end: the run does not
// give it effect on its own, and ends as it would have.
TEST(EndingSignals, BlockedByTheCallerStaysBlocked) {
  Invocation run = SetRun({"1:2/3", "/q"});
  run.prepare = [] {
    sigset_t hangup;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    sigprocmask(SIG_BLOCK, &hangup, nullptr);
    raise(SIGHUP);  // pending across the exec
  };
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 8);
  EXPECT_EQ(o.clock, kNow + 76);
}

// As root the activity log is never reached through a link, which anyone
// who can write the directory could plant; others follow it as they always
// did. Either way the file it names is not appended to by root.
TEST(RootInASharedDirectory, ActivityLogThroughALink) {
  bool root = geteuid() == 0;
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
    Invocation run = SetRun({"1:2/3", "/Llink.log"});
    if (!dangling) run.files["other.log"] = "kept\n";
    if (!root) run.mayChange = {"other.log"};
    run.prepare = [] { (void)!symlink("other.log", "link.log"); };
    Outcome o = RunMerol(run);
    if (root) {
      EXPECT_EQ(o.status, 2);
      EXPECT_EQ(o.out, "Can't open link.log (2)..\n");
      EXPECT_EQ(o.err, "merol: can't open link.log: a symbolic link, not followed\n");
      EXPECT_EQ(o.File("other.log"), dangling ? "" : "kept\n");
      EXPECT_EQ(o.Has("other.log"), !dangling);
      EXPECT_EQ(o.clock, kNow);
    } else {
      EXPECT_EQ(o.status, 8);
      EXPECT_NE(o.File("other.log").find("# ElvlXit status (8)\r\n"), std::string::npos);
    }
  }
}

}  // namespace
