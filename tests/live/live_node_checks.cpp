// A live node, in both copy ways: runs started together on one log and one
// record, also in rounds while the mailer appends newer sessions, a mailer
// that appends to its log or truncates it while a log of over 100 MB is
// copied, SIGINT, SIGTERM and SIGHUP at four points of a run, a kill -9
// swept across a whole run, --consensus runs at once while five links call
// and a kill -9 swept across one, and, as root, a service user's inotify
// watcher swapping each new working copy for a link or a FIFO. Too heavy for ctest:
// tests/checks/45-live-node.sh builds and runs it. Every run is merol-sim,
// on a clock file of its own.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"

#ifndef MEROL_SIM_PATH
#error "MEROL_SIM_PATH must name the merol-sim binary"
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kFirstOurs = 0x6b2a0000;  // session k: ours kFirstOurs + k
// Our clock before the first session: each step the runs make moves it 76 s,
// and every session is still after the last of those steps, as a session
// written after a step is, so that no run refuses one as taken before it.
constexpr int64_t kNow = kFirstOurs - 100000;  // Dec 21 00:57:04 2026 UTC
constexpr uint32_t kAhead = 75;                // them is ours + 75: the clock moves 76
constexpr int64_t kRotatedFrom = 10000000;     // sessions written after a truncation
constexpr size_t kBigLogSessions = 750000;     // 107 MB
constexpr size_t kSharedLogSessions = 400000;  // 57 MB, as the log of the report
constexpr int kRunsAtOnce = 20;
constexpr int kRunSeconds = 180;  // a run that takes longer has hung

constexpr size_t kSmallLogSessions = 30000;  // 4.6 MB: a run takes tens of ms
constexpr int kRounds = 5;                   // of kRunsAtOnce runs, with a mailer appending
constexpr int kAppendEveryMilliseconds = 15;
constexpr int kKillsAcrossARun = 100;  // steps across the time a normal run takes
constexpr int kLeastKillStepMicroseconds = 200;
constexpr int64_t kCorrection = kAhead + 1;  // what applying one session moves the clock

// Lines of equal length in every session: a prefix's length tells how many
// whole sessions it holds, and the values grow with k, so the reading tells
// how far the search got. The end line marks another call.
std::string Text(int64_t k) {
  char text[32];
  std::snprintf(text, sizeof text, "%08x / %08x", static_cast<unsigned>(kFirstOurs + k),
                static_cast<unsigned>(kFirstOurs + k + kAhead));
  return text;
}
std::vector<std::string> SessionLines(int64_t k) {
  return {"+ 23 Dec 03:30:01 BINK Session with 2:250/1 Fido Hub\n",
          ": 23 Dec 03:30:02 BINK  Merol: " + Text(k) + "\n",
          "+ 23 Dec 03:31:00 BINK Dialing 2:250/9 (555-0109)\n"};
}
size_t SessionBytes() {
  size_t bytes = 0;
  for (const std::string& line : SessionLines(0)) bytes += line.size();
  return bytes;
}
int64_t Them(int64_t k) { return static_cast<int64_t>(kFirstOurs) + k + kAhead; }

void WriteLog(const std::string& path, size_t sessions) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::string chunk;
  for (size_t k = 0; k < sessions; ++k) {
    for (const std::string& line : SessionLines(static_cast<int64_t>(k))) chunk += line;
    if (chunk.size() > (1u << 20) || k + 1 == sessions) {
      ASSERT_EQ(std::fwrite(chunk.data(), 1, chunk.size(), file), chunk.size());
      chunk.clear();
    }
  }
  ASSERT_EQ(std::fclose(file), 0);
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* handle = opendir(dir.c_str())) {
    while (dirent* entry = readdir(handle)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(handle);
  }
  return names;
}

// Working copies and temporary records a run left behind.
std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> left;
  for (const std::string& name : Names(dir))
    if (name.compare(0, 4, "mrol") == 0 || name.compare(0, 13, "lastclok.fil.") == 0 ||
        name.compare(0, 15, "clocksteps.txt.") == 0)
      left.push_back(name);
  return left;
}

std::string Join(const std::vector<std::string>& names) {
  std::string all;
  for (const std::string& name : names) all += (all.empty() ? "" : " ") + name;
  return all;
}

long long SizeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// One scratch directory for the whole program, on TMPDIR.
class Scratch {
 public:
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/merol-live-XXXXXX";
    if (mkdtemp(&pattern[0])) root_ = pattern;
  }
  ~Scratch() { RemoveTree(root_); }
  std::string Dir(const std::string& name) const {
    std::string dir = root_ + "/" + name;
    mkdir(dir.c_str(), 0755);
    return dir;
  }
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
};

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

// The big logs, written once, linked into each run's directory.
const std::string& BigLog() {
  static std::string path = [] {
    std::string p = TheScratch().Root() + "/big.log";
    WriteLog(p, kBigLogSessions);
    return p;
  }();
  return path;
}
const std::string& SharedLog() {
  static std::string path = [] {
    std::string p = TheScratch().Root() + "/shared.log";
    WriteLog(p, kSharedLogSessions);
    return p;
  }();
  return path;
}

// The log of the runs at once and of the kills, for each to append to.
const std::string& SmallLog() {
  static std::string path = [] {
    std::string p = TheScratch().Root() + "/small.log";
    WriteLog(p, kSmallLogSessions);
    return p;
  }();
  return path;
}

struct SimRun {
  std::string dir;
  std::vector<std::string> args;  // after the program name
  std::vector<std::string> env;   // further NAME=value
  std::string clock;              // the simulated clock file
  std::string name = "run";       // stdout and stderr go to <dir>/../<name>.out, .err
};

std::string OutPath(const SimRun& run) { return run.dir + "/../" + run.name + ".out"; }
std::string ErrPath(const SimRun& run) { return run.dir + "/../" + run.name + ".err"; }

// Starts merol-sim in its own process group with the three signals at
// their defaults and unblocked, whatever this program's shell did with
// them. Given a pipe, the run waits until its write end is closed, so that
// many start together.
pid_t Start(const SimRun& run, const int* gate = nullptr) {
  std::vector<std::string> argv = {"merol"};
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  std::vector<std::string> env = {"MEROL_SIM_CLOCK=" + run.clock, "TZ=UTC0", "LC_ALL=C",
                                  "PATH=/usr/local/bin:/usr/bin:/bin"};
  env.insert(env.end(), run.env.begin(), run.env.end());
  std::vector<char*> a, e;
  for (std::string& s : argv) a.push_back(&s[0]);
  a.push_back(nullptr);
  for (std::string& s : env) e.push_back(&s[0]);
  e.push_back(nullptr);
  std::string out = OutPath(run), err = ErrPath(run);
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (gate) {
      close(gate[1]);
      char byte;
      while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
      }
    }
    if (chdir(run.dir.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int r = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(o, 1);
    dup2(r, 2);
    execve(MEROL_SIM_PATH, a.data(), e.data());
    _exit(127);
  }
  if (child > 0) setpgid(child, child);
  return child;
}

struct Ending {
  bool hung = false;
  bool exited = false;
  int status = -1;  // exit status, or the signal that ended it
  std::string Describe() const {
    if (hung) return "still running after " + std::to_string(kRunSeconds) + " s (killed)";
    return (exited ? "exit status " : "killed by signal ") + std::to_string(status);
  }
};

Ending Finish(pid_t child, int seconds = kRunSeconds) {
  Ending ending;
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      ending.exited = WIFEXITED(status);
      ending.status = ending.exited ? WEXITSTATUS(status) : WTERMSIG(status);
      return ending;
    }
    if (done < 0 && errno != EINTR) return ending;
    if (Clock::now() > deadline) {
      kill(-child, SIGKILL);
      waitpid(child, &status, 0);
      ending.hung = true;
      return ending;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Polls until the condition holds, for at most the given time.
bool Await(const std::function<bool()>& condition, int seconds = 60) {
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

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

std::string ValueAfter(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  if (at == std::string::npos) return "";
  at += label.size();
  size_t end = text.find_first_of("\r\n", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The activity log's entries, each from its header to its closing record.
std::vector<std::string> Entries(const std::string& log) {
  std::vector<std::string> entries;
  const std::string header = "\r\nMerol 0.C - ";
  for (size_t at = log.find(header); at != std::string::npos;) {
    size_t next = log.find(header, at + header.size());
    entries.push_back(log.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return entries;
}

// A whole entry: its header, records, and the closing record with its stamp.
bool WholeEntry(const std::string& entry) {
  size_t last = entry.rfind("\r\n", entry.size() - 3);
  return entry.size() > 4 && entry.compare(entry.size() - 2, 2, "\r\n") == 0 && last != std::string::npos &&
         entry.compare(last + 2, 12, "^ End Merol ") == 0 && entry.size() - last > 30;
}

const char* WayName(bool dosCopy) { return dosCopy ? "/d copy" : "block copy"; }

std::vector<std::string> Args(bool dosCopy) {
  std::vector<std::string> args = {"2:250/1", "/L"};
  if (dosCopy) args.push_back("/d");
  return args;
}

// A run's directory: the big log linked in as binkley.log, a clock file.
SimRun RunOn(const std::string& log, const std::string& name, bool dosCopy) {
  SimRun run;
  run.name = name;
  run.dir = TheScratch().Dir(name);
  run.clock = run.dir + "/../" + name + ".clock";
  WriteWhole(run.clock, std::to_string(kNow) + "\n");
  EXPECT_EQ(link(log.c_str(), (run.dir + "/binkley.log").c_str()), 0) << std::strerror(errno);
  run.args = Args(dosCopy);
  return run;
}

int64_t ClockOf(const SimRun& run) { return std::atoll(ReadWhole(run.clock).c_str()); }

void Figure(const std::string& text) {
  std::printf("45-live-node: %s\n", text.c_str());
  std::fflush(stdout);
}

class LiveNode : public testing::TestWithParam<bool> {};
std::string WayOf(const testing::TestParamInfo<bool>& param) { return param.param ? "DosCopy" : "BlockCopy"; }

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

// What the search saw, from the console and the activity log.
struct Seen {
  std::string text;       // the exchange text reported
  int64_t sessions = -1;  // sessions found
  int64_t ours = 0, them = 0;
};

Seen SeenBy(const SimRun& run) {
  Seen seen;
  std::string out = ReadWhole(OutPath(run));
  seen.text = ValueAfter(out, "\nLast Merol: ");
  seen.ours = std::atoll(ValueAfter(out, "\nSeconds since 1970 <ours> = ").c_str());
  seen.them = std::atoll(ValueAfter(out, "\nSeconds since 1970 <them> = ").c_str());
  std::string found = ValueAfter(ReadWhole(run.dir + "/MEROL.LOG"), "\r\n+ Search object found ");
  if (!found.empty()) seen.sessions = std::atoll(found.c_str());
  return seen;
}

// The search saw a prefix of the log: its last exchange is that of the last
// session it found, or of the one before when the prefix ends before the
// last one's exchange line. A line the mailer was still writing when the
// copy ended is never read. Returns the session the reading came from, or -1.
int64_t PrefixReading(const Seen& seen, int64_t firstSession) {
  int64_t last = firstSession + seen.sessions - 1;
  if (seen.sessions < 1) return -1;
  if (seen.text == Text(last)) return last;
  if (seen.sessions >= 2 && seen.text == Text(last - 1)) return last - 1;
  return -1;
}

// The session whose exchange text this is, or begins with (ours whole), or -1.
int64_t SessionOfText(const std::string& text) {
  if (text.size() < 8) return -1;
  int64_t k = static_cast<int64_t>(std::strtoull(text.substr(0, 8).c_str(), nullptr, 16)) - kFirstOurs;
  return k >= 0 && Text(k).compare(0, text.size(), text) == 0 ? k : -1;
}

// The run ended as its reading explains: 8 with the clock moved by them -
// ours + 1 and recorded, from a whole exchange line. (lastclok.fil holds an
// old session's time, so that no reading is taken for the missing record.)
void ExpectOutcomeOfReading(const SimRun& run, const Ending& ending, const Seen& seen) {
  bool whole = seen.text == Text(SessionOfText(seen.text));
  bool explained = ending.exited && ending.status == 8 && whole;
  EXPECT_TRUE(explained) << ending.Describe() << "\n" << ReadWhole(OutPath(run)) << ReadWhole(ErrPath(run));
  if (!explained) return;
  EXPECT_EQ(ReadWhole(ErrPath(run)), "");
  EXPECT_EQ(ClockOf(run) - kNow, seen.them - seen.ours + 1);
  EXPECT_EQ(ReadWhole(run.dir + "/lastclok.fil"), std::to_string(seen.them));
}

std::string ReadingFigure(const SimRun& run, const Ending& ending, const Seen& seen) {
  return "reading \"" + seen.text + "\", ended " + std::to_string(ending.status) + ", the clock moved " +
         std::to_string(ClockOf(run) - kNow) + " s";
}

// Appends whole sessions, one write per line as a mailer writes its log,
// as fast as it can, until told to stop; or truncates the log first, as a
// rotation by copy and truncate does, when the run's working copy has
// begun.
struct Writer {
  std::string log;
  int64_t next = 0;  // the session to write next
  std::atomic<bool> stop{false};
  std::atomic<int64_t> whole{0};  // sessions before this one are in the log
  std::atomic<long long> bytes{0};
  static constexpr long long kMostBytes = 2LL << 30;  // a copy that never ends would fill the disk
  bool capped = false;

  void Append(int fd) {
    while (!stop && bytes < kMostBytes) {
      for (const std::string& line : SessionLines(next)) {
        if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return;
        bytes += static_cast<long long>(line.size());
      }
      whole = ++next;
    }
    capped = bytes >= kMostBytes;
  }
};

// The run's own copy of a log, for a writer to change, open for
// appending; lastclok.fil holds an old session's time.
int OwnLog(const SimRun& run, const std::string& from) {
  std::string log = run.dir + "/binkley.log";
  unlink(log.c_str());
  {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(log, std::ios::binary);
    out << in.rdbuf();
  }
  WriteWhole(run.dir + "/lastclok.fil", std::to_string(Them(0)));
  return open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

// A mailer appends during the copy: the run reads a prefix of the log as it
// ended up, from at least what it held when the run started, and ends as
// the last exchange it saw explains; never a read error, a crash or a hang.
TEST_P(LiveNode, MailerAppendingDuringTheCopy) {
  bool dosCopy = GetParam();
  SimRun run = RunOn(BigLog(), std::string("append-") + (dosCopy ? "d" : "b"), dosCopy);
  int fd = OwnLog(run, BigLog());
  ASSERT_GE(fd, 0);
  Writer writer;
  writer.next = static_cast<int64_t>(kBigLogSessions);
  writer.whole = writer.next;
  std::thread thread([&] { writer.Append(fd); });
  ASSERT_TRUE(Await([&] { return writer.bytes > (1 << 20); })) << "the writer did not get going";
  int64_t wholeAtStart = writer.whole;
  long long bytesAtStart = writer.bytes;
  pid_t child = Start(run);
  Ending ending = Finish(child);
  long long appended = writer.bytes - bytesAtStart;
  bool cappedWhileRunning = writer.capped;
  writer.stop = true;
  thread.join();
  close(fd);

  EXPECT_FALSE(cappedWhileRunning) << "the copy went on as long as the writer wrote";
  Seen seen = SeenBy(run);
  ExpectOutcomeOfReading(run, ending, seen);
  int64_t from = PrefixReading(seen, 0);
  EXPECT_GE(from, 0) << "the reading \"" << seen.text << "\" of " << seen.sessions
                     << " sessions is not the last of a prefix of the log";
  EXPECT_GE(from, wholeAtStart - 1) << "the search saw less than the log held when the run started";
  EXPECT_LT(from, writer.next) << "a reading beyond what was written";
  EXPECT_EQ(Join(Leftovers(run.dir)), "");
  Figure(std::string(WayName(dosCopy)) + ": " + std::to_string(appended) +
         " bytes appended during the run to " + std::to_string(SizeOf(BigLog())) + "; the search saw " +
         std::to_string(seen.sessions) + " sessions (" +
         std::to_string(seen.sessions - static_cast<int64_t>(kBigLogSessions)) + " of them appended), " +
         ReadingFigure(run, ending, seen));
  unlink((run.dir + "/binkley.log").c_str());
}

// The log is truncated while it is copied and the mailer writes on: the
// run reads what it read before the truncation (and at most what the log
// then held past that point), ends as the last exchange it saw explains,
// and never with a read error, a crash or a hang.
TEST_P(LiveNode, LogTruncatedDuringTheCopy) {
  bool dosCopy = GetParam();
  SimRun run = RunOn(BigLog(), std::string("truncate-") + (dosCopy ? "d" : "b"), dosCopy);
  long long logBytes = SizeOf(BigLog());
  int fd = OwnLog(run, BigLog());
  ASSERT_GE(fd, 0);
  Writer writer;
  writer.next = kRotatedFrom;
  std::atomic<long long> copiedAtTruncation{-1};
  std::string copy = run.dir + "/mrolAA.AAA";
  pid_t child = Start(run);
  std::thread thread([&] {
    if (!Await([&] { return writer.stop || SizeOf(copy) >= (1 << 20); })) return;
    if (writer.stop) return;
    copiedAtTruncation = SizeOf(copy);
    if (ftruncate(fd, 0) != 0) return;
    writer.Append(fd);
  });
  Ending ending = Finish(child);
  writer.stop = true;
  thread.join();
  close(fd);

  ASSERT_GT(copiedAtTruncation, 0) << "the working copy was never seen";
  Seen seen = SeenBy(run);
  ExpectOutcomeOfReading(run, ending, seen);
  int64_t from = PrefixReading(seen, 0);
  bool rewritten = from < 0 && SessionOfText(seen.text) >= kRotatedFrom;
  EXPECT_TRUE((from >= 0 && from < static_cast<int64_t>(kBigLogSessions)) || rewritten)
      << "the reading \"" << seen.text << "\" of " << seen.sessions
      << " sessions is neither the last of a prefix of the old log nor from the new";
  if (from >= 0) {
    EXPECT_GE(from, static_cast<int64_t>(copiedAtTruncation / static_cast<long long>(SessionBytes())) - 1)
        << "less than the copy held at the truncation";
  }
  EXPECT_EQ(Join(Leftovers(run.dir)), "");
  Figure(std::string(WayName(dosCopy)) + ": truncated after " + std::to_string(copiedAtTruncation) + " of " +
         std::to_string(logBytes) + " bytes had been copied" +
         (copiedAtTruncation < logBytes ? " (during the copy)" : " (after the copy)") + ", " +
         std::to_string(writer.bytes) + " bytes written after it; the search saw " +
         std::to_string(seen.sessions) + " sessions, " + ReadingFigure(run, ending, seen) +
         (rewritten ? " (from the log as rewritten)" : ""));
}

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

// One session more, a line at a time, as a mailer writes it.
bool AppendSession(int fd, int64_t k) {
  for (const std::string& line : SessionLines(k))
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
  return true;
}

// Twenty runs of the base's, named by the suffix and their number, started
// together: each waits until all are started. None where no gate can be had.
std::vector<pid_t> StartTogether(const SimRun& base, const std::string& suffix, std::vector<SimRun>& runs) {
  int gate[2];
  if (pipe2(gate, O_CLOEXEC) != 0) return {};
  std::vector<pid_t> children;
  for (int i = 0; i < kRunsAtOnce; ++i) {
    runs.push_back(base);
    runs.back().name = base.name + suffix + "-" + std::to_string(i);
    children.push_back(Start(runs.back(), gate));
  }
  close(gate[0]);
  close(gate[1]);  // all go
  return children;
}

// lastclok.fil read as often as possible while runs go on: how often it
// was seen to hold an older value than when read before.
struct RecordWatch {
  std::string path;
  std::atomic<bool> stop{false};
  int wentBack = 0;
  std::string firstBack;
  std::thread thread;

  explicit RecordWatch(std::string file) : path(std::move(file)) {
    thread = std::thread([this] {
      int64_t previous = 0;
      while (!stop) {
        std::string text = ReadWhole(path);
        int64_t value = text.empty() ? 0 : std::atoll(text.c_str());
        if (value < previous && wentBack++ == 0)
          firstBack = std::to_string(previous) + " to " + std::to_string(value);
        previous = value;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
  }
  void Stop() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  ~RecordWatch() { Stop(); }
};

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

// What a user who can write the directory puts under the working copy's
// name the moment it appears.
enum class Swap { kLinkToRootsFile, kFifo };
const char* SwapName(Swap swap) { return swap == Swap::kFifo ? "a FIFO" : "a link to a file of root's"; }

constexpr uid_t kServiceUser = 65534;  // nobody, a service user with a directory of its own
constexpr int kSwapTries = 50;
constexpr int kSwapRunSeconds = 20;  // a run that takes longer waits on the FIFO

// A watcher of the service user's, as the mailer's user could run one: on
// inotify's word that a working copy's name was made in dir, it removes the
// copy and puts the swap in its place. One byte down `told` for each swap.
pid_t StartWatcher(const std::string& dir, Swap swap, const std::string& target, int told) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return -1;
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    if (setgroups(0, nullptr) != 0 || setgid(kServiceUser) != 0 || setuid(kServiceUser) != 0) _exit(125);
    int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || chdir(dir.c_str()) != 0 || inotify_add_watch(watch, ".", IN_CREATE) < 0) _exit(126);
    (void)!write(ready[1], "r", 1);
    close(ready[1]);
    alignas(inotify_event) char events[4096];
    for (;;) {
      ssize_t size = read(watch, events, sizeof events);
      if (size <= 0) _exit(0);
      for (char* at = events; at < events + size;) {
        const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
        at += sizeof(inotify_event) + event->len;
        struct stat info;
        const char* name = event->name;
        if (event->len == 0 || std::strncmp(name, "mrol", 4) != 0 || lstat(name, &info) != 0 ||
            !S_ISREG(info.st_mode))
          continue;
        unlink(name);
        bool swapped = swap == Swap::kFifo ? mkfifo(name, 0666) == 0 : symlink(target.c_str(), name) == 0;
        if (swapped) (void)!write(told, "s", 1);
      }
    }
  }
  close(ready[1]);
  char byte = 0;
  bool started = child > 0 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  return started ? child : -1;
}

int Available(int fd) {
  char bytes[256];
  int count = 0;
  for (ssize_t got; (got = read(fd, bytes, sizeof bytes)) > 0;) count += static_cast<int>(got);
  return count;
}

// Root runs Merol in a directory its service user writes, with that user's
// watcher swapping each new working copy for a link to a file of root's,
// or for a FIFO. The copy is made and read through the files made and
// judged, never by its name again: nothing is written through the link,
// and no run waits on the FIFO (with the lock held).
TEST_P(LiveNode, SwapsByAWatcherOfTheServiceUser) {
  if (geteuid() != 0) GTEST_SKIP() << "a race against root's runs";
  bool dosCopy = GetParam();
  chmod(TheScratch().Root().c_str(), 0711);  // the service user reaches its directory
  for (Swap swap : {Swap::kLinkToRootsFile, Swap::kFifo}) {
    std::string name =
        std::string("swap-") + (dosCopy ? "d-" : "b-") + (swap == Swap::kFifo ? "fifo" : "link");
    SCOPED_TRACE(SwapName(swap));
    SimRun run = RunOn(SmallLog(), name, dosCopy);
    ASSERT_EQ(chown(run.dir.c_str(), kServiceUser, kServiceUser), 0) << std::strerror(errno);
    const std::string rootsFile = TheScratch().Root() + "/" + name + ".roots", rootsText = "root's own\n";
    WriteWhole(rootsFile, rootsText);
    chmod(rootsFile.c_str(), 0600);
    int told[2];
    ASSERT_EQ(pipe2(told, O_CLOEXEC | O_NONBLOCK), 0);
    pid_t watcher = StartWatcher(run.dir, swap, rootsFile, told[1]);
    ASSERT_GT(watcher, 0) << "no watcher";
    int swapped = 0, wroteThrough = 0, hung = 0, other = 0;
    std::string firstOther;
    for (int i = 0; i < kSwapTries; ++i) {
      Ending ending = Finish(Start(run), kSwapRunSeconds);
      // The watcher swaps as soon as the name is there: a swap told after
      // the run ended came too late to count.
      int swaps = Available(told[0]);
      swapped += swaps > 0;
      hung += ending.hung;
      if (ReadWhole(rootsFile) != rootsText) {
        ++wroteThrough;
        WriteWhole(rootsFile, rootsText);
      }
      bool known = ending.exited && (ending.status == 8 || ending.status == 5);
      if (!known && !ending.hung && other++ == 0)
        firstOther = ending.Describe() + "\n" + ReadWhole(OutPath(run)) + ReadWhole(ErrPath(run));
    }
    kill(watcher, SIGKILL);
    waitpid(watcher, nullptr, 0);
    close(told[0]);
    close(told[1]);
    EXPECT_EQ(wroteThrough, 0);
    EXPECT_EQ(hung, 0);
    EXPECT_EQ(other, 0) << firstOther;
    EXPECT_GT(swapped, 0) << "the watcher never swapped the name during a run";
    EXPECT_EQ(Join(Leftovers(run.dir)), "");
    Figure(std::string(WayName(dosCopy)) +
           ": as root in a directory of nobody's, whose inotify watcher swapped " + "the working copy for " +
           SwapName(swap) + " during " + std::to_string(swapped) + " of " + std::to_string(kSwapTries) +
           " runs: " + std::to_string(wroteThrough) + " wrote through, " + std::to_string(hung) + " hung, " +
           std::to_string(other) + " ended otherwise than 8 or 5");
  }
}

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

INSTANTIATE_TEST_SUITE_P(Ways, LiveNode, testing::Bool(), WayOf);

}  // namespace
