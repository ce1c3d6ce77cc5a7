// SIGINT, SIGTERM and SIGHUP before and during the copy, waiting for the
// lock and during the set: the run cleans up and ends as the signal ends a
// program, its files as before it or as after a whole run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "live/live_node.h"
#include "support/files.h"

namespace live {
namespace {

// A field of /proc/<pid>/status, "" when the process is gone.
std::string StatusField(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, field.size() + 1, field + ":") == 0) {
      size_t value = line.find_first_not_of(" \t", field.size() + 1);
      return value == std::string::npos ? "" : line.substr(value);
    }
  return "";
}

bool SignalBitSet(pid_t pid, const std::string& field, int number) {
  std::string mask = StatusField(pid, field);
  if (mask.empty()) return false;
  unsigned long long bits = std::strtoull(mask.c_str(), nullptr, 16);
  return (bits >> (number - 1)) & 1u;
}

bool HasChildren(pid_t pid) {
  std::string id = std::to_string(pid);
  std::ifstream children("/proc/" + id + "/task/" + id + "/children");
  std::string first;
  return children >> first ? true : false;
}

// Whether the process has a file of that name open.
bool HasOpen(pid_t pid, const std::string& name) {
  std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const std::string& fd : Names(fds)) {
    char target[4096];
    ssize_t size = readlink((fds + "/" + fd).c_str(), target, sizeof target);
    std::string path = size > 0 ? std::string(target, static_cast<size_t>(size)) : "";
    if (path.size() > name.size() &&
        path.compare(path.size() - name.size() - 1, std::string::npos, "/" + name) == 0)
      return true;
  }
  return false;
}

bool Sleeping(pid_t pid) { return StatusField(pid, "State").compare(0, 1, "S") == 0; }

// Where in the run the signal is sent.
enum class Point { kBeforeTheCopy, kDuringTheCopy, kWaitingForTheLock, kDuringTheSet };
const char* PointName(Point point) {
  switch (point) {
    case Point::kBeforeTheCopy:
      return "before the copy";
    case Point::kDuringTheCopy:
      return "during the copy";
    case Point::kWaitingForTheLock:
      return "waiting for the lock";
    case Point::kDuringTheSet:
      return "during the set";
  }
  return "";
}

struct SignalCase {
  int number;
  const char* name;
  bool toTheGroup;  // as a terminal sends it (and systemd), or to the run alone
};
const SignalCase kSignals[] = {
    {SIGINT, "SIGINT", true}, {SIGTERM, "SIGTERM", false}, {SIGHUP, "SIGHUP", true}};

// Brings the run to the point; says what it found there.
bool ReachPoint(Point point, pid_t child, int number, const std::string& copy, long long logBytes,
                std::string& found) {
  switch (point) {
    case Point::kBeforeTheCopy:
      // Its handler is in place, the working copy not yet begun.
      if (!Await([&] { return SignalBitSet(child, "SigCgt", number); })) return false;
      found = SizeOf(copy) < 0 ? "no working copy yet" : "the working copy begun";
      return true;
    case Point::kDuringTheCopy:
      if (!Await([&] { return SizeOf(copy) > 0; })) return false;
      found = "working copy at " + std::to_string(SizeOf(copy)) + " bytes";
      return true;
    case Point::kWaitingForTheLock:
      // The lock file open and the run asleep: waiting for the lock held
      // here. The log is copied only once the lock is had, so that the run
      // sees every session the run before it saw.
      if (!Await([&] { return HasOpen(child, "lastclok.lck") && !HasChildren(child) && Sleeping(child); }))
        return false;
      found = SizeOf(copy) < 0 ? "no working copy yet"
                               : "working copy at " + std::to_string(SizeOf(copy)) + " bytes of " +
                                     std::to_string(logBytes);
      EXPECT_LT(SizeOf(copy), 0) << "the log was copied before the lock was had";
      return true;
    case Point::kDuringTheSet:
      // Asleep with the signals held: in the set, widened by the simulation.
      if (!Await(
              [&] { return SizeOf(copy) < 0 && SignalBitSet(child, "SigBlk", number) && Sleeping(child); }))
        return false;
      found = "signals held, in the set";
      return true;
  }
  return false;
}

// A signal at each point: the run removes its working copy and temporary
// record, kills the copy program, and ends as the signal ends a program;
// the clock, lastclok.fil and the activity log are as before the run, or,
// when the set had begun, as after a whole run.
TEST_P(LiveNode, SignalsAtEachPoint) {
  bool dosCopy = GetParam();
  const std::string earlier = "\r\nMerol 0.C - Dec 22 10:00:00 2026\r\n^ End Merol Dec 22 10:00:01 2026\r\n";
  long long logBytes = SizeOf(BigLog());
  int tried = 0;
  for (const SignalCase& signal : kSignals) {
    for (Point point :
         {Point::kBeforeTheCopy, Point::kDuringTheCopy, Point::kWaitingForTheLock, Point::kDuringTheSet}) {
      std::string name = std::string("signal-") + (dosCopy ? "d-" : "b-") + signal.name + "-" +
                         std::to_string(static_cast<int>(point));
      SCOPED_TRACE(std::string(signal.name) + " " + PointName(point));
      SimRun run = RunOn(BigLog(), name, dosCopy);
      WriteWhole(run.dir + "/MEROL.LOG", earlier);
      if (point == Point::kDuringTheSet) run.env.push_back("MEROL_SIM_SET_DELAY_MS=2000");
      int lock = -1;
      if (point == Point::kWaitingForTheLock) {
        lock = open((run.dir + "/lastclok.lck").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(flock(lock, LOCK_EX), 0);
      }
      pid_t child = Start(run);
      std::string found;
      bool reached = ReachPoint(point, child, signal.number, run.dir + "/mrolAA.AAA", logBytes, found);
      EXPECT_TRUE(reached) << "the run did not reach the point";
      kill(signal.toTheGroup ? -child : child, signal.number);
      Ending ending = Finish(child);
      if (lock >= 0) close(lock);
      ++tried;

      EXPECT_TRUE(!ending.exited && !ending.hung && ending.status == signal.number)
          << ending.Describe() << "\n"
          << ReadWhole(OutPath(run)) << ReadWhole(ErrPath(run));
      EXPECT_EQ(ReadWhole(ErrPath(run)), "");
      EXPECT_EQ(Join(Leftovers(run.dir)), "");
      std::string log = ReadWhole(run.dir + "/MEROL.LOG");
      bool asBefore = ClockOf(run) == kNow && SizeOf(run.dir + "/lastclok.fil") < 0 && log == earlier;
      std::vector<std::string> added = Entries(log.substr(std::min(log.size(), earlier.size())));
      bool asAfter = ClockOf(run) == kNow + kAhead + 1 &&
                     ReadWhole(run.dir + "/lastclok.fil") == std::to_string(Them(kBigLogSessions - 1)) &&
                     log.compare(0, earlier.size(), earlier) == 0 && added.size() == 1 &&
                     WholeEntry(added[0]) && added[0].find("# ElvlXit status (8)\r\n") != std::string::npos &&
                     log.size() == earlier.size() + added[0].size();
      if (point == Point::kDuringTheSet)
        EXPECT_TRUE(asAfter) << "not as after a whole run; clock " << ClockOf(run) << ", log:\n" << log;
      else
        EXPECT_TRUE(asBefore) << "not as before the run; clock " << ClockOf(run) << ", log:\n" << log;
      Figure(std::string(WayName(dosCopy)) + ": " + signal.name + (signal.toTheGroup ? " to the group" : "") +
             " " + PointName(point) + " (" + found + "): " + ending.Describe() + ", " +
             (asAfter    ? "as after a whole run"
              : asBefore ? "as before the run"
                         : "HALF WRITTEN"));
    }
  }
  // A copy program that outlived its run would have written its copy by now.
  for (const std::string& name : Names(TheScratch().Root()))
    if (name.compare(0, 7, "signal-") == 0) {
      EXPECT_EQ(Join(Leftovers(TheScratch().Root() + "/" + name)), "") << name;
    }
  Figure(std::string(WayName(dosCopy)) + ": " + std::to_string(tried) + " signals tried");
}

}  // namespace
}  // namespace live
