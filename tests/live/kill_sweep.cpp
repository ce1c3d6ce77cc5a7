// A kill -9 swept across a run, each kill followed by a normal run: per
// session the clock moves once or not at all, never twice, and the next
// run leaves nothing of the killed one behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "live/live_node.h"
#include "support/files.h"

namespace live {
namespace {

// What a kill -9 at one instant left, and what the next run made of it.
struct KillTally {
  int kills = 0, noTrace = 0, leftCopy = 0, leftTemporaryRecord = 0, recordedNotSet = 0, setByKilled = 0;
  int doubled = 0, lost = 0, leftAfterNext = 0, halfEntries = 0, nextFailed = 0;
  std::string firstFault;
  void Fault(const std::string& what) {
    if (firstFault.empty()) firstFault = what;
  }
};

// A kill -9 swept across a run, from before the copy to its end in steps
// of a hundredth of a normal run, on a node that goes on: each kill is
// followed by a normal run, and before each a newer session is appended, so
// that each kill has one session to apply. Per session the clock moves once, or not
// at all when the kill fell between the record and the set; never twice.
// The next run leaves no working copy and no temporary record, whatever
// the killed one left; no entry of the activity log is cut.
TEST_P(LiveNode, KillNineAtEveryStepOfARun) {
  bool dosCopy = GetParam();
  SimRun killed = RunOn(SmallLog(), std::string("kill-") + (dosCopy ? "d" : "b"), dosCopy);
  int fd = OwnLog(killed, SmallLog());
  ASSERT_GE(fd, 0);
  killed.env.push_back("MEROL_SIM_SET_DELAY_MS=5");  // a set long enough for kills to fall in
  SimRun following = killed;
  following.name = killed.name + "-next";
  int64_t next = static_cast<int64_t>(kSmallLogSessions);
  // A normal run first, to learn how long one takes here.
  ASSERT_TRUE(AppendSession(fd, next++));
  auto probeStart = Clock::now();
  Ending probe = Finish(Start(following));
  ASSERT_TRUE(probe.exited && probe.status == 8) << probe.Describe();
  long long probeMicroseconds =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - probeStart).count();
  long long stepMicroseconds =
      std::max<long long>(kLeastKillStepMicroseconds, probeMicroseconds / kKillsAcrossARun);
  KillTally tally;
  bool endedByItself = false;
  for (int step = 0; step < 3 * kKillsAcrossARun && !endedByItself; ++step) {
    ASSERT_TRUE(AppendSession(fd, next));
    int64_t session = next++;
    std::string at = "kill at " + std::to_string(step * stepMicroseconds) + " us";
    int64_t clockBefore = ClockOf(killed);
    std::string record = std::to_string(Them(session));

    auto start = Clock::now();
    pid_t child = Start(killed);
    std::this_thread::sleep_until(start + std::chrono::microseconds(step * stepMicroseconds));
    kill(-child, SIGKILL);
    Ending ending = Finish(child);
    endedByItself = ending.exited;
    ++tally.kills;
    int64_t movedByKilled = ClockOf(killed) - clockBefore;
    bool recorded = ReadWhole(killed.dir + "/lastclok.fil") == record;
    std::string left = Join(Leftovers(killed.dir));
    tally.noTrace += left.empty() && movedByKilled == 0 && !recorded;
    tally.leftCopy += left.find("mrol") != std::string::npos;
    tally.leftTemporaryRecord += left.find("lastclok.fil.") != std::string::npos;
    tally.recordedNotSet += recorded && movedByKilled == 0;
    tally.setByKilled += movedByKilled != 0;

    Ending after = Finish(Start(following));
    if (!(after.exited && (after.status == 8 || after.status == 5))) {
      ++tally.nextFailed;
      tally.Fault(at + ": the next run " + after.Describe() + "\n" + ReadWhole(OutPath(following)));
    }
    if (!ReadWhole(ErrPath(following)).empty())
      tally.Fault(at + ": the next run said " + ReadWhole(ErrPath(following)));
    int64_t moved = ClockOf(killed) - clockBefore;
    if (moved == 0) ++tally.lost;
    if (moved != 0 && moved != kCorrection) {
      ++tally.doubled;
      tally.Fault(at + ": the clock moved " + std::to_string(moved) + " s for one session");
    }
    if (ReadWhole(killed.dir + "/lastclok.fil") != record)
      tally.Fault(at + ": lastclok.fil holds " + ReadWhole(killed.dir + "/lastclok.fil") + ", not " + record);
    std::string leftAfter = Join(Leftovers(killed.dir));
    if (!leftAfter.empty()) {
      ++tally.leftAfterNext;
      tally.Fault(at + ": after the next run " + leftAfter + " (the killed run left " + left + ")");
    }
  }
  close(fd);
  for (const std::string& entry : Entries(ReadWhole(killed.dir + "/MEROL.LOG")))
    tally.halfEntries += !WholeEntry(entry);

  EXPECT_TRUE(endedByItself) << "no run ended by itself within " << tally.kills * stepMicroseconds
                             << " us; a normal run took " << probeMicroseconds << " us";
  EXPECT_EQ(tally.firstFault, "");
  EXPECT_EQ(tally.doubled, 0);
  EXPECT_EQ(tally.leftAfterNext, 0);
  EXPECT_EQ(tally.nextFailed, 0);
  EXPECT_EQ(tally.halfEntries, 0);
  int64_t moved = ClockOf(killed) - kNow;
  int64_t sessions = next - static_cast<int64_t>(kSmallLogSessions);
  EXPECT_LE(moved, kCorrection * sessions);
  Figure(std::string(WayName(dosCopy)) + ": " + std::to_string(tally.kills) + " kill -9 from 0 to " +
         std::to_string((tally.kills - 1) * stepMicroseconds) + " us after the start, in steps of " +
         std::to_string(stepMicroseconds) + " us (a normal run took " + std::to_string(probeMicroseconds) +
         " us), the last run ending by itself: " + std::to_string(tally.noTrace) + " left no trace, " +
         std::to_string(tally.leftCopy) + " left a working copy, " +
         std::to_string(tally.leftTemporaryRecord) + " a temporary record, " +
         std::to_string(tally.recordedNotSet) + " recorded the session but had not set the clock, " +
         std::to_string(tally.setByKilled) + " had set it; with the next runs the clock moved " +
         std::to_string(moved) + " s for " + std::to_string(sessions) + " sessions (" +
         std::to_string(tally.lost) + " lost, " + std::to_string(tally.doubled) + " doubled), " +
         std::to_string(tally.leftAfterNext) + " next runs left files behind, " +
         std::to_string(tally.halfEntries) + " cut entries in MEROL.LOG");
}

}  // namespace
}  // namespace live
