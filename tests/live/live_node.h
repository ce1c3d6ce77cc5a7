// What the live-node checks share: a node's logs, made once; a run of
// merol-sim in a directory of its own, started, waited for and read back;
// the activity log's entries; the leftovers a run may not leave. Each topic
// is a file of its own beside this one: runs at once, writers, signals, the
// kill sweep, the swap race and the --consensus runs. Too heavy for ctest:
// tests/checks/45-live-node.sh builds and runs them. Every run is
// merol-sim, on a clock file of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifndef MEROL_SIM_PATH
#error "MEROL_SIM_PATH must name the merol-sim binary"
#endif

namespace live {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kFirstOurs = 0x6b2a0000;  // session k: ours kFirstOurs + k
// Our clock before the first session: each step the runs make moves it 76 s,
// and every session is still after the last of those steps, as a session
// written after a step is, so that no run refuses one as taken before it.
constexpr int64_t kNow = kFirstOurs - 100000;  // Dec 21 00:57:04 2026 UTC
constexpr uint32_t kAhead = 75;                // them is ours + 75: the clock moves 76
constexpr size_t kBigLogSessions = 750000;     // 107 MB
constexpr size_t kSharedLogSessions = 400000;  // 57 MB, as the log of the report
constexpr int kRunsAtOnce = 20;
constexpr int kRunSeconds = 180;  // a run that takes longer has hung

constexpr size_t kSmallLogSessions = 30000;  // 4.6 MB: a run takes tens of ms
constexpr int kAppendEveryMilliseconds = 15;
constexpr int kKillsAcrossARun = 100;  // steps across the time a normal run takes
constexpr int kLeastKillStepMicroseconds = 200;
constexpr int64_t kCorrection = kAhead + 1;  // what applying one session moves the clock

// Lines of equal length in every session: a prefix's length tells how many
// whole sessions it holds, and the values grow with k, so the reading tells
// how far the search got. The end line marks another call.
std::string Text(int64_t k);
std::vector<std::string> SessionLines(int64_t k);
int64_t Them(int64_t k);
// The session whose exchange text this is, or begins with (ours whole), or -1.
int64_t SessionOfText(const std::string& text);

std::vector<std::string> Names(const std::string& dir);
// Working copies and temporary records a run left behind.
std::vector<std::string> Leftovers(const std::string& dir);
std::string Join(const std::vector<std::string>& names);
long long SizeOf(const std::string& path);

// One scratch directory for the whole program, on TMPDIR.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  std::string Dir(const std::string& name) const;
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
};
Scratch& TheScratch();

// The big logs, written once, linked into each run's directory.
const std::string& BigLog();
const std::string& SharedLog();
// The log of the runs at once and of the kills, for each to append to.
const std::string& SmallLog();

struct SimRun {
  std::string dir;
  std::vector<std::string> args;  // after the program name
  std::vector<std::string> env;   // further NAME=value
  std::string clock;              // the simulated clock file
  std::string name = "run";       // stdout and stderr go to <dir>/../<name>.out, .err
};

std::string OutPath(const SimRun& run);
std::string ErrPath(const SimRun& run);

// Starts merol-sim in its own process group with the three signals at
// their defaults and unblocked, whatever this program's shell did with
// them. Given a pipe, the run waits until its write end is closed, so that
// many start together.
pid_t Start(const SimRun& run, const int* gate = nullptr);

struct Ending {
  bool hung = false;
  bool exited = false;
  int status = -1;  // exit status, or the signal that ended it
  std::string Describe() const {
    if (hung) return "still running after " + std::to_string(kRunSeconds) + " s (killed)";
    return (exited ? "exit status " : "killed by signal ") + std::to_string(status);
  }
};

Ending Finish(pid_t child, int seconds = kRunSeconds);

// Polls until the condition holds, for at most the given time.
bool Await(const std::function<bool()>& condition, int seconds = 60);

std::string ValueAfter(const std::string& text, const std::string& label);

// The activity log's entries, each from its header to its closing record.
std::vector<std::string> Entries(const std::string& log);
// A whole entry: its header, records, and the closing record with its stamp.
bool WholeEntry(const std::string& entry);

const char* WayName(bool dosCopy);
// A run's directory: the big log linked in as binkley.log, a clock file.
SimRun RunOn(const std::string& log, const std::string& name, bool dosCopy);
int64_t ClockOf(const SimRun& run);
// A line of what a check saw, "45-live-node: ...".
void Figure(const std::string& text);

// The run's own copy of a log, for a writer to change, open for
// appending; lastclok.fil holds an old session's time.
int OwnLog(const SimRun& run, const std::string& from);
// One session more, a line at a time, as a mailer writes it.
bool AppendSession(int fd, int64_t k);
// Twenty runs of the base's, named by the suffix and their number, started
// together: each waits until all are started. None where no gate can be had.
std::vector<pid_t> StartTogether(const SimRun& base, const std::string& suffix, std::vector<SimRun>& runs);

// lastclok.fil read as often as possible while runs go on: how often it
// was seen to hold an older value than when read before.
struct RecordWatch {
  std::string path;
  std::atomic<bool> stop{false};
  int wentBack = 0;
  std::string firstBack;
  std::thread thread;

  explicit RecordWatch(std::string file);
  void Stop();
  ~RecordWatch() { Stop(); }
};

// Every check runs in both copy ways: the block copy and /d.
class LiveNode : public testing::TestWithParam<bool> {};

}  // namespace live
