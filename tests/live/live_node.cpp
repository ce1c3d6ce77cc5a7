/*
 * Builds numbered Binkley sessions and runs the simulated merol on them in scratch directories,
 * for the tests to start, kill and inspect. Session k always yields the same text, so a record
 * read back can be traced to the session it came from. A test takes a SimRun from RunOn, gives it
 * a private log with OwnLog if it will append, starts it with Start or StartTogether, and reaps
 * each child with Finish. The runs of one SimRun share its directory and clock file, and the
 * results are read back from those.
 */
#include "live/live_node.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include "support/files.h"

namespace live {

// Both numbers are padded to eight digits, because SessionOfText takes the first eight characters
// as ours. Them is ours plus kAhead, so each session asks for the same correction.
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
int64_t Them(int64_t k) { return static_cast<int64_t>(kFirstOurs) + k + kAhead; }

namespace {

// Sessions 0 to sessions - 1.
void WriteLog(const std::string& path, size_t sessions) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::string chunk;
  for (size_t k = 0; k < sessions; ++k) {
    for (const std::string& line : SessionLines(static_cast<int64_t>(k))) chunk += line;
    // Written out once past 1 MiB, so that a big log is never held whole in memory; the last
    // session flushes what remains.
    if (chunk.size() > (1u << 20) || k + 1 == sessions) {
      ASSERT_EQ(std::fwrite(chunk.data(), 1, chunk.size(), file), chunk.size());
      chunk.clear();
    }
  }
  ASSERT_EQ(std::fclose(file), 0);
}

}  // namespace

// The session a text came from, or -1. A text cut short still counts if it has the eight digits of
// ours and matches as far as it goes: the first ten characters of Text(5) give 5, the first seven
// give -1.
int64_t SessionOfText(const std::string& text) {
  if (text.size() < 8) return -1;
  int64_t k = static_cast<int64_t>(std::strtoull(text.substr(0, 8).c_str(), nullptr, 16)) - kFirstOurs;
  return k >= 0 && Text(k).compare(0, text.size(), text) == 0 ? k : -1;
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

// The dot that ends two of the prefixes keeps lastclok.fil and clocksteps.txt themselves, which
// are meant to stay, out of the list.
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

Scratch::Scratch() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/merol-live-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards; on failure root_
  // stays empty.
  if (mkdtemp(&pattern[0])) root_ = pattern;
}
Scratch::~Scratch() { RemoveTree(root_); }
std::string Scratch::Dir(const std::string& name) const {
  std::string dir = root_ + "/" + name;
  mkdir(dir.c_str(), 0755);
  return dir;
}

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

namespace {

// A log of that many sessions in the scratch directory.
std::string WrittenLog(const std::string& name, size_t sessions) {
  std::string path = TheScratch().Root() + "/" + name;
  WriteLog(path, sessions);
  return path;
}

}  // namespace

// Written when a test first asks and kept for the whole process, so filtered-out tests cost
// nothing. Runs hard-link to these logs, so nothing may write to them.
const std::string& BigLog() {
  static const std::string path = WrittenLog("big.log", kBigLogSessions);
  return path;
}
const std::string& SharedLog() {
  static const std::string path = WrittenLog("shared.log", kSharedLogSessions);
  return path;
}
const std::string& SmallLog() {
  static const std::string path = WrittenLog("small.log", kSmallLogSessions);
  return path;
}

// Output goes beside the run's directory, so Leftovers never sees it, and under the run's name, so
// runs that share a directory need different names.
std::string OutPath(const SimRun& run) { return run.dir + "/../" + run.name + ".out"; }
std::string ErrPath(const SimRun& run) { return run.dir + "/../" + run.name + ".err"; }

pid_t Start(const SimRun& run, const int* gate) {
  std::vector<std::string> argv = {"merol"};
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  std::vector<std::string> env = {"MEROL_SIM_CLOCK=" + run.clock, "TZ=UTC0", "LC_ALL=C",
                                  "PATH=/usr/local/bin:/usr/bin:/bin"};
  env.insert(env.end(), run.env.begin(), run.env.end());
  // The pointers lead into argv and env, which must not change from here on. All strings are built
  // before the fork: other threads may be running, and the child should not allocate.
  std::vector<char*> a, e;
  for (std::string& s : argv) a.push_back(&s[0]);
  a.push_back(nullptr);
  for (std::string& s : env) e.push_back(&s[0]);
  e.push_back(nullptr);
  std::string out = OutPath(run), err = ErrPath(run);
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    // Set here and again in the parent, so that the group exists whichever runs first;
    // kill(-child) right after Start depends on it.
    setpgid(0, 0);
    // Ignored signals and the signal mask survive execve, so the run would otherwise inherit the
    // test's.
    for (int number : {SIGINT, SIGTERM, SIGHUP}) signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (gate) {
      // The child's own copy of the write end must go, or its read would never see the end of the
      // pipe.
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

// Status is the exit code if the run exited, else the signal that ended it. Past the deadline the
// whole group is killed and hung is set. The child is reaped here, so call this once for each.
Ending Finish(pid_t child, int seconds) {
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

bool Await(const std::function<bool()>& condition, int seconds) {
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// The value runs to the end of the line, not to the next space: for " before=" in "step before=100
// after=150" it is "100 after=150". Callers cut it or let atoll stop at the space.
std::string ValueAfter(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  if (at == std::string::npos) return "";
  at += label.size();
  size_t end = text.find_first_of("\r\n", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Each entry starts with its header's own line break and ends where the next header starts; text
// before the first header is dropped.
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

bool WholeEntry(const std::string& entry) {
  // Searching from size - 3 skips the closing line break and finds the one before the last line.
  // The 30 bytes below count both breaks, so the last line needs at least 27 characters, 15 of
  // them after "^ End Merol ".
  size_t last = entry.rfind("\r\n", entry.size() - 3);
  return entry.size() > 4 && entry.compare(entry.size() - 2, 2, "\r\n") == 0 && last != std::string::npos &&
         entry.compare(last + 2, 12, "^ End Merol ") == 0 && entry.size() - last > 30;
}

const char* WayName(bool dosCopy) { return dosCopy ? "/d copy" : "block copy"; }

namespace {

std::vector<std::string> Args(bool dosCopy) {
  std::vector<std::string> args = {"2:250/1", "/L"};
  if (dosCopy) args.push_back("/d");
  return args;
}

std::string WayOf(const testing::TestParamInfo<bool>& param) { return param.param ? "DosCopy" : "BlockCopy"; }

}  // namespace

SimRun RunOn(const std::string& log, const std::string& name, bool dosCopy) {
  SimRun run;
  run.name = name;
  run.dir = TheScratch().Dir(name);
  run.clock = run.dir + "/../" + name + ".clock";
  WriteWhole(run.clock, std::to_string(kNow) + "\n");
  // A hard link spares copying a big log. It fails if the name is already there, so each call
  // needs a new run name.
  EXPECT_EQ(link(log.c_str(), (run.dir + "/binkley.log").c_str()), 0) << std::strerror(errno);
  run.args = Args(dosCopy);
  return run;
}

int64_t ClockOf(const SimRun& run) { return std::atoll(ReadWhole(run.clock).c_str()); }

void Figure(const std::string& text) {
  std::printf("45-live-node: %s\n", text.c_str());
  std::fflush(stdout);
}

int OwnLog(const SimRun& run, const std::string& from) {
  std::string log = run.dir + "/binkley.log";
  // Unlinked first: writing through the hard link would truncate the log that other runs share.
  unlink(log.c_str());
  {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(log, std::ios::binary);
    out << in.rdbuf();
  }
  WriteWhole(run.dir + "/lastclok.fil", std::to_string(Them(0)));
  return open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

bool AppendSession(int fd, int64_t k) {
  // One write for each line, so a run may read the log with a session half appended.
  for (const std::string& line : SessionLines(k))
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
  return true;
}

std::vector<pid_t> StartTogether(const SimRun& base, const std::string& suffix, std::vector<SimRun>& runs) {
  int gate[2];
  if (pipe2(gate, O_CLOEXEC) != 0) return {};
  std::vector<pid_t> children;
  for (int i = 0; i < kRunsAtOnce; ++i) {
    runs.push_back(base);
    runs.back().name = base.name + suffix + "-" + std::to_string(i);
    children.push_back(Start(runs.back(), gate));
  }
  // The read in each child ends only when no write end is left, so no run starts before the last
  // child is forked and has closed its copy. The caller gets runs and children in the same order.
  close(gate[0]);
  close(gate[1]);  // all go
  return children;
}

RecordWatch::RecordWatch(std::string file) : path(std::move(file)) {
  thread = std::thread([this] {
    int64_t previous = 0;
    while (!stop) {
      std::string text = ReadWhole(path);
      int64_t value = text.empty() ? 0 : std::atoll(text.c_str());
      // An empty reading counts as 0, and so as a step back after any positive value. Only the
      // first step back is described; the rest are counted.
      if (value < previous && wentBack++ == 0)
        firstBack = std::to_string(previous) + " to " + std::to_string(value);
      previous = value;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
}

// Call this before reading wentBack or firstBack, which the thread writes until joined. A second
// call does nothing more.
void RecordWatch::Stop() {
  stop = true;
  if (thread.joinable()) thread.join();
}

// Runs each LiveNode test twice, with false for the block copy and true for /d.
INSTANTIATE_TEST_SUITE_P(Ways, LiveNode, testing::Bool(), WayOf);

}  // namespace live
