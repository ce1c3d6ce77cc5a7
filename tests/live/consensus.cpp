// --consensus runs at once while five links call, and a kill -9 swept
// across one: the clock moves once for each new set that agrees, never
// back, and the step history and lastclok.fil agree after the next run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "live/live_node.h"
#include "support/files.h"

namespace live {
namespace {

// --consensus on a node whose five links call while it runs. The links'
// clocks stand still with ours (the simulated clock ticks only by a step):
// a session's ours is our clock as the writer reads it, its them the true
// time plus a second or two for each link, and each round our clock falls
// 100 s further behind the true time, so that each round brings a new set
// that agrees.
constexpr int kLinks = 5;
constexpr int kConsensusRounds = 5;
constexpr int64_t kRoundDrift = 100;

std::string LinkAddress(int link) { return "2:260/" + std::to_string(link + 1); }

// A session with one link, ours and them as given.
std::string LinkSession(int link, int64_t ours, int64_t them) {
  char exchange[32];
  std::snprintf(exchange, sizeof exchange, "%08x / %08x", static_cast<unsigned>(ours),
                static_cast<unsigned>(them));
  std::string address = LinkAddress(link);
  return "+ 23 Dec 03:30:01 BINK Session with " + address +
         " Link\n: 23 Dec 03:30:02 BINK  Merol: " + exchange +
         "\n+ 23 Dec 03:31:00 BINK Dialing 2:250/9 (555-0109)\n";
}

// Our clock as the clock file holds it, read whole: a set replaces the file.
int64_t ClockNow(const SimRun& run) {
  for (;;) {
    std::string text = ReadWhole(run.clock);
    if (!text.empty() && text.back() == '\n') return std::atoll(text.c_str());
  }
}

bool AppendText(int fd, const std::string& text) {
  return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// The steps clocksteps.txt holds: our clock before and after each, and the
// ours of each link it rested on.
struct Step {
  int64_t before = 0, after = 0;
  std::vector<int64_t> ours;
};

std::vector<Step> StepsOf(const std::string& history) {
  std::vector<Step> steps;
  std::istringstream lines(history);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, 5, "step ") == 0) {
      Step step;
      step.before = std::atoll(ValueAfter(line, " before=").c_str());
      step.after = std::atoll(ValueAfter(line, " after=").c_str());
      steps.push_back(step);
    } else if (line.compare(0, 5, "link ") == 0 && !steps.empty()) {
      steps.back().ours.push_back(std::atoll(ValueAfter(line, " ours=").c_str()));
    }
  }
  return steps;
}

// A reading applied twice shows as a step resting on one taken before the
// step before it; a step's record is lastclok.fil's value where the two agree.
std::string StepFault(const std::vector<Step>& steps) {
  for (size_t k = 1; k < steps.size(); ++k)
    for (int64_t ours : steps[k].ours)
      if (ours < steps[k - 1].after)
        return "step " + std::to_string(k) + " rests on a reading of " + std::to_string(ours) +
               ", taken before the step to " + std::to_string(steps[k - 1].after);
  return "";
}

std::string RecordOfLastStep(const std::string& history) {
  size_t at = history.rfind("\nstep ");
  if (at == std::string::npos) return "";
  std::string record = ValueAfter(history.substr(at), " record=");
  return record.substr(0, record.find(' '));
}

SimRun ConsensusNode(const std::string& name, bool dosCopy) {
  SimRun run;
  run.name = name;
  run.dir = TheScratch().Dir(name);
  run.clock = run.dir + "/../" + name + ".clock";
  WriteWhole(run.clock, std::to_string(kNow) + "\n");
  WriteWhole(run.dir + "/binkley.log", "");
  run.args = {"--consensus", "/L"};
  if (dosCopy) run.args.push_back("/d");
  return run;
}

// The round's sessions, one a link, as our clock stands now.
bool AppendRound(int fd, const SimRun& run, int round) {
  int64_t trueTime = kNow + kAhead + kRoundDrift * round;
  int64_t ours = ClockNow(run);
  for (int link = 0; link < kLinks; ++link)
    if (!AppendText(fd, LinkSession(link, ours, trueTime + link))) return false;
  return true;
}

// Twenty --consensus runs at once in each round, while a writer appends a
// session from each of five links every few milliseconds: the clock moves
// once for each round's new set that agrees, and never back; no step rests
// on a reading taken before the step before it.
TEST_P(LiveNode, ConsensusRunsAtOnceWhileLinksCall) {
  bool dosCopy = GetParam();
  SimRun base = ConsensusNode(std::string("consensus-") + (dosCopy ? "d" : "b"), dosCopy);
  int fd = open((base.dir + "/binkley.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  RecordWatch clock(base.clock);
  std::map<int, int> endings;
  for (int round = 0; round < kConsensusRounds; ++round) {
    ASSERT_TRUE(AppendRound(fd, base, round));
    std::vector<SimRun> runs;
    std::vector<pid_t> children = StartTogether(base, "-" + std::to_string(round), runs);
    ASSERT_EQ(children.size(), static_cast<size_t>(kRunsAtOnce));
    std::atomic<bool> done{false};
    std::thread writer([&] {
      while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kAppendEveryMilliseconds));
        if (!done) AppendRound(fd, base, round);
      }
    });
    for (int i = 0; i < kRunsAtOnce; ++i) {
      Ending ending = Finish(children[i]);
      bool known = ending.exited &&
                   (ending.status == 8 || ending.status == 5 || ending.status == 3 || ending.status == 0);
      ++endings[known ? ending.status : -1];
      EXPECT_TRUE(known) << runs[i].name << ": " << ending.Describe() << "\n" << ReadWhole(OutPath(runs[i]));
    }
    done = true;
    writer.join();
  }
  close(fd);
  clock.Stop();
  std::string history = ReadWhole(base.dir + "/clocksteps.txt");
  std::vector<Step> steps = StepsOf(history);
  EXPECT_EQ(static_cast<int>(steps.size()), kConsensusRounds) << history;
  EXPECT_EQ(endings[8], kConsensusRounds);
  EXPECT_EQ(StepFault(steps), "");
  EXPECT_EQ(clock.wentBack, 0) << "the clock went back from " << clock.firstBack;
  int64_t moved = ClockOf(base) - kNow;
  int64_t stepped = 0;
  for (const Step& step : steps) stepped += step.after - step.before;
  EXPECT_EQ(moved, stepped);
  EXPECT_EQ(ReadWhole(base.dir + "/lastclok.fil"), RecordOfLastStep(history));
  EXPECT_EQ(Join(Leftovers(base.dir)), "");
  Figure(std::string(WayName(dosCopy)) + ": " + std::to_string(kConsensusRounds) + " rounds of " +
         std::to_string(kRunsAtOnce) + " --consensus runs at once while " + std::to_string(kLinks) +
         " links called: " + std::to_string(endings[8]) + " ended 8, " + std::to_string(endings[0]) +
         " ended 0 (agree), " + std::to_string(endings[5]) + " ended 5, " + std::to_string(endings[3]) +
         " ended 3; " + std::to_string(steps.size()) + " steps, the clock moved " + std::to_string(moved) +
         " s and went back " + std::to_string(clock.wentBack) + " times");
}

// A kill -9 swept across a --consensus run, each followed by a normal run,
// and before each a new round of sessions: after the next run
// clocksteps.txt and lastclok.fil agree, no step rests on a reading taken
// before the step before it, and a round adds one step at most, the clock
// moved by it or (the kill between the records and the set) not at all.
TEST_P(LiveNode, KillNineAcrossAConsensusRun) {
  bool dosCopy = GetParam();
  SimRun killed = ConsensusNode(std::string("consensus-kill-") + (dosCopy ? "d" : "b"), dosCopy);
  killed.env.push_back("MEROL_SIM_SET_DELAY_MS=5");
  int fd = open((killed.dir + "/binkley.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  SimRun following = killed;
  following.name = killed.name + "-next";
  // A normal run first, to learn how long one takes here.
  ASSERT_TRUE(AppendRound(fd, following, 0));
  auto probeStart = Clock::now();
  Ending probe = Finish(Start(following));
  ASSERT_TRUE(probe.exited && probe.status == 8) << probe.Describe() << ReadWhole(OutPath(following));
  long long probeMicroseconds =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - probeStart).count();
  long long stepMicroseconds =
      std::max<long long>(kLeastKillStepMicroseconds, probeMicroseconds / kKillsAcrossARun);
  int kills = 0, disagreed = 0, twice = 0, lost = 0;
  std::string firstFault;
  bool endedByItself = false;
  for (int round = 1; round <= 3 * kKillsAcrossARun && !endedByItself; ++round) {
    ASSERT_TRUE(AppendRound(fd, killed, round));
    int64_t clockBefore = ClockOf(killed);
    size_t stepsBefore = StepsOf(ReadWhole(killed.dir + "/clocksteps.txt")).size();
    std::string at = "kill at " + std::to_string((round - 1) * stepMicroseconds) + " us";
    auto start = Clock::now();
    pid_t child = Start(killed);
    std::this_thread::sleep_until(start + std::chrono::microseconds((round - 1) * stepMicroseconds));
    kill(-child, SIGKILL);
    endedByItself = Finish(child).exited;
    ++kills;
    Ending after = Finish(Start(following));
    bool known = after.exited && (after.status == 8 || after.status == 5 || after.status == 0);
    std::string history = ReadWhole(killed.dir + "/clocksteps.txt");
    int64_t moved = ClockOf(killed) - clockBefore;
    std::string fault;
    if (!known) fault = "the next run " + after.Describe() + "\n" + ReadWhole(OutPath(following));
    if (ReadWhole(killed.dir + "/lastclok.fil") != RecordOfLastStep(history)) {
      ++disagreed;
      fault = "lastclok.fil holds " + ReadWhole(killed.dir + "/lastclok.fil") + ", the history's last step " +
              RecordOfLastStep(history);
    }
    std::vector<Step> steps = StepsOf(history);
    bool stepped = steps.size() == stepsBefore + 1;
    int64_t step = stepped ? steps.back().after - steps.back().before : 0;
    if (steps.size() > stepsBefore + 1 || (moved != 0 && moved != step)) {
      ++twice;
      fault = "the round added " + std::to_string(steps.size() - stepsBefore) + " steps, the clock moved " +
              std::to_string(moved) + " s";
    }
    lost += moved == 0;
    if (firstFault.empty() && !fault.empty()) firstFault = at + ": " + fault;
    if (!Join(Leftovers(killed.dir)).empty() && firstFault.empty())
      firstFault = at + ": after the next run " + Join(Leftovers(killed.dir));
  }
  close(fd);
  std::vector<Step> steps = StepsOf(ReadWhole(killed.dir + "/clocksteps.txt"));
  EXPECT_TRUE(endedByItself) << "no run ended by itself; a normal run took " << probeMicroseconds << " us";
  EXPECT_EQ(firstFault, "");
  EXPECT_EQ(disagreed, 0);
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(StepFault(steps), "");
  Figure(std::string(WayName(dosCopy)) + ": " + std::to_string(kills) +
         " kill -9 across a --consensus run in " + "steps of " + std::to_string(stepMicroseconds) +
         " us (a normal run took " + std::to_string(probeMicroseconds) + " us): " +
         std::to_string(disagreed) + " times clocksteps.txt and lastclok.fil disagreed after the next run, " +
         std::to_string(twice) + " rounds stepped twice, " + std::to_string(lost) +
         " rounds lost their correction; " + std::to_string(steps.size()) + " steps kept");
}

}  // namespace
}  // namespace live
