// Runs started together on one log and one record, also in rounds while
// the mailer appends newer sessions: each session is applied once, never
// an older one after a newer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "live/live_node.h"
#include "support/files.h"

namespace live {
namespace {

constexpr int kRounds = 5;  // of kRunsAtOnce runs, with a mailer appending

// Twenty runs started together on one log and one record: one applies the
// session, every other one waits for the lock and then finds it applied.
// The activity log holds each run's entry whole.
TEST_P(LiveNode, RunsStartedTogetherApplyTheSessionOnce) {
  bool dosCopy = GetParam();
  SimRun base = RunOn(SharedLog(), std::string("together-") + (dosCopy ? "d" : "b"), dosCopy);
  WriteWhole(base.dir + "/lastclok.fil", std::to_string(Them(0)));
  int gate[2];
  ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kRunsAtOnce; ++i) {
    SimRun run = base;
    run.name = base.name + "-" + std::to_string(i);
    children.push_back(Start(run, gate));
  }
  close(gate[0]);
  close(gate[1]);  // all go
  int set = 0, nothingNew = 0;
  for (int i = 0; i < kRunsAtOnce; ++i) {
    Ending ending = Finish(children[i]);
    SimRun run = base;
    run.name = base.name + "-" + std::to_string(i);
    std::string err = ReadWhole(ErrPath(run));
    if (ending.exited && ending.status == 8) ++set;
    if (ending.exited && ending.status == 5) ++nothingNew;
    EXPECT_TRUE(ending.exited && (ending.status == 8 || ending.status == 5))
        << "run " << i << ": " << ending.Describe() << "\n"
        << ReadWhole(OutPath(run)) << err;
    EXPECT_EQ(err, "") << "run " << i;
  }
  EXPECT_EQ(set, 1);
  EXPECT_EQ(nothingNew, kRunsAtOnce - 1);
  int64_t moved = ClockOf(base) - kNow;
  EXPECT_EQ(moved, kAhead + 1);
  EXPECT_EQ(ReadWhole(base.dir + "/lastclok.fil"), std::to_string(Them(kSharedLogSessions - 1)));
  EXPECT_EQ(Join(Leftovers(base.dir)), "");

  std::vector<std::string> entries = Entries(ReadWhole(base.dir + "/MEROL.LOG"));
  int whole = 0, entriesSet = 0, entriesNothingNew = 0;
  for (const std::string& entry : entries) {
    whole += WholeEntry(entry);
    entriesSet += entry.find("# ElvlXit status (8)\r\n") != std::string::npos;
    entriesNothingNew += entry.find("# ElvlXit status (5)\r\n") != std::string::npos;
  }
  EXPECT_EQ(entries.size(), static_cast<size_t>(kRunsAtOnce));
  EXPECT_EQ(whole, kRunsAtOnce);
  EXPECT_EQ(entriesSet, 1);
  EXPECT_EQ(entriesNothingNew, kRunsAtOnce - 1);
  Figure(std::string(WayName(dosCopy)) + ": " + std::to_string(kRunsAtOnce) + " runs started together on " +
         std::to_string(SizeOf(SharedLog())) + " bytes: " + std::to_string(set) + " ended 8, " +
         std::to_string(nothingNew) + " ended 5, the clock moved " + std::to_string(moved) + " s, " +
         std::to_string(whole) + " whole entries in MEROL.LOG");
}

// The sessions the entries of runs that set the clock applied, in the
// order of the entries: the order in which the runs held the lock.
std::vector<int64_t> AppliedSessions(const std::string& log) {
  std::vector<int64_t> applied;
  for (const std::string& entry : Entries(log)) {
    if (entry.find("# ElvlXit status (8)\r\n") == std::string::npos) continue;
    std::string text = ValueAfter(entry, "\r\n# Merol: (");
    applied.push_back(SessionOfText(text.substr(0, text.find(')'))));
  }
  return applied;
}

// Twenty runs at once, in rounds, while the mailer appends a newer session
// for the remote every few milliseconds: every session applied is newer
// than the one applied before it, none twice, so the clock moves once per
// newer session and never back, and the record only grows.
TEST_P(LiveNode, RunsAtOnceWhileTheMailerAppendsNeverGoBack) {
  bool dosCopy = GetParam();
  SimRun base = RunOn(SmallLog(), std::string("race-") + (dosCopy ? "d" : "b"), dosCopy);
  int fd = OwnLog(base, SmallLog());
  ASSERT_GE(fd, 0);
  int64_t next = static_cast<int64_t>(kSmallLogSessions);
  int set = 0, nothingNew = 0, other = 0;
  RecordWatch watch(base.dir + "/lastclok.fil");
  for (int round = 0; round < kRounds; ++round) {
    std::vector<SimRun> runs;
    std::vector<pid_t> children = StartTogether(base, "-" + std::to_string(round), runs);
    ASSERT_EQ(children.size(), static_cast<size_t>(kRunsAtOnce));
    std::atomic<bool> done{false};
    std::thread mailer([&] {
      while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kAppendEveryMilliseconds));
        if (!done && AppendSession(fd, next)) ++next;
      }
    });
    for (int i = 0; i < kRunsAtOnce; ++i) {
      Ending ending = Finish(children[i]);
      std::string err = ReadWhole(ErrPath(runs[i]));
      bool known = ending.exited && (ending.status == 8 || ending.status == 5);
      set += known && ending.status == 8;
      nothingNew += known && ending.status == 5;
      other += !known;
      EXPECT_TRUE(known) << runs[i].name << ": " << ending.Describe() << "\n"
                         << ReadWhole(OutPath(runs[i])) << err;
      EXPECT_EQ(err, "") << runs[i].name;
    }
    done = true;
    mailer.join();
  }
  close(fd);
  // The last session appended is applied by now, or by one run more.
  SimRun last = base;
  last.name = base.name + "-last";
  Ending ending = Finish(Start(last));
  EXPECT_TRUE(ending.exited && (ending.status == 8 || ending.status == 5)) << ending.Describe();
  set += ending.exited && ending.status == 8;
  watch.Stop();

  std::vector<int64_t> applied = AppliedSessions(ReadWhole(base.dir + "/MEROL.LOG"));
  int64_t distinct = static_cast<int64_t>(std::set<int64_t>(applied.begin(), applied.end()).size());
  int64_t again = static_cast<int64_t>(applied.size()) - distinct;
  int notNewer = 0;
  std::string firstWrong;
  for (size_t i = 1; i < applied.size(); ++i) {
    if (applied[i] > applied[i - 1]) continue;
    ++notNewer;
    if (firstWrong.empty())
      firstWrong = "session " + std::to_string(applied[i]) + " applied after session " +
                   std::to_string(applied[i - 1]);
  }
  int64_t moved = ClockOf(base) - kNow;
  EXPECT_EQ(static_cast<int>(applied.size()), set) << "entries of runs that set the clock";
  EXPECT_EQ(firstWrong, "") << notNewer << " runs applied a session no newer than the run before, " << again
                            << " a session applied before";
  EXPECT_EQ(moved, kCorrection * static_cast<int64_t>(applied.size()));
  EXPECT_EQ(watch.wentBack, 0) << "lastclok.fil went back from " << watch.firstBack;
  EXPECT_EQ(ReadWhole(base.dir + "/lastclok.fil"), std::to_string(Them(next - 1)));
  EXPECT_EQ(other, 0);
  EXPECT_EQ(Join(Leftovers(base.dir)), "");
  int64_t appended = next - static_cast<int64_t>(kSmallLogSessions);
  Figure(std::string(WayName(dosCopy)) + ": " + std::to_string(kRounds) + " rounds of " +
         std::to_string(kRunsAtOnce) + " runs at once on " + std::to_string(SizeOf(SmallLog())) +
         " bytes while the mailer appended " + std::to_string(appended) +
         " sessions: " + std::to_string(set) + " ended 8, " + std::to_string(nothingNew) + " ended 5; " +
         std::to_string(notNewer) + " applied a session no newer than the run before, " +
         std::to_string(again) + " a session applied before; the clock moved " + std::to_string(moved) +
         " s for " + std::to_string(distinct) +
         " distinct sessions (right: " + std::to_string(kCorrection * distinct) +
         " s); lastclok.fil went back " + std::to_string(watch.wentBack) + " times");
}

}  // namespace
}  // namespace live
