#include "support/harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/files.h"
#include "support/sim_command.h"

#ifndef MEROL_SIM_PATH
#error "MEROL_SIM_PATH must name the merol-sim binary"
#endif

namespace {

// merol-sim.exe run through wine (kWindows): its console lines end with CR
// LF, it has no Unix permissions and no syslog socket, and it reads the zone
// files by a Windows path.

std::string ScratchBase() {
  const char* base = std::getenv("TMPDIR");
  return base && *base ? base : "/tmp";
}

std::string MakeScratch() {
  std::string pattern = ScratchBase() + "/merol-test-XXXXXX";
  if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Whether the user may search the path (and every directory above it):
// asked of the system by a child that has become that user.
bool UserCanEnter(unsigned user, const std::string& path) {
  pid_t child = fork();
  if (child == 0) {
    bool became = setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0;
    _exit(became && access(path.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The other user may not reach the build (a clone in root's own home), so
// the run takes a copy of merol-sim in its scratch tree, which that user
// can enter. Returns the program to exec, with the copy in place of the
// build's merol-sim in argv.
std::string CopyProgramForAnotherUser(const std::string& root, std::vector<std::string>& argv) {
  std::string copy = root + "/merol-sim";
  WriteWhole(copy, ReadWhole(MEROL_SIM_PATH));
  chmod(copy.c_str(), 0755);
  std::string program = SimProgram(argv);
  for (std::string& word : argv)
    if (word == MEROL_SIM_PATH) word = copy;
  return program == MEROL_SIM_PATH ? copy : program;
}

void Snapshot(const std::string& work, Outcome& outcome) {
  DIR* dir = opendir(work.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    outcome.entries.push_back(name);
    struct stat info;
    std::string path = work + "/" + name;
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      outcome.files[name] = ReadWhole(path);
      outcome.modes[name] = info.st_mode & 07777;
      outcome.groups[name] = info.st_gid;
    }
  }
  closedir(dir);
  std::sort(outcome.entries.begin(), outcome.entries.end());
}

int Wait(pid_t child, int timeoutSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return 128 + SIGKILL;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A directory's entries as the invariants compare them: the type ('f' file,
// 'l' link, 'd' directory, 'o' other) and a file's bytes or a link's target.
struct Entry {
  char type = 'o';
  std::string content;
};
using Listing = std::map<std::string, Entry>;

Listing ListEntries(const std::string& dir) {
  Listing listing;
  DIR* handle = opendir(dir.c_str());
  if (!handle) return listing;
  while (dirent* entry = readdir(handle)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat info;
    Entry& e = listing[name];
    if (lstat(path.c_str(), &info) != 0) continue;
    if (S_ISREG(info.st_mode)) {
      e.type = 'f';
      e.content = ReadWhole(path);
    } else if (S_ISLNK(info.st_mode)) {
      e.type = 'l';
      char target[4096];
      ssize_t size = readlink(path.c_str(), target, sizeof target);
      if (size > 0) e.content.assign(target, static_cast<size_t>(size));
    } else if (S_ISDIR(info.st_mode)) {
      e.type = 'd';
    }
  }
  closedir(handle);
  return listing;
}

// The child lists the working directory after prepare and before exec, and
// sends the listing down a pipe: a file size limit set by prepare cannot cut
// it short, and the parent learns what prepare made.
void SendListing(int fd, const Listing& listing) {
  std::string data;
  for (const auto& item : listing) {
    data += item.second.type + item.first + '\0' + std::to_string(item.second.content.size()) + '\0';
    data += item.second.content;
  }
  for (size_t at = 0; at < data.size();) {
    ssize_t written = write(fd, data.data() + at, data.size() - at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    at += static_cast<size_t>(written);
  }
}

Listing ReceiveListing(int fd) {
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    data.append(buffer, static_cast<size_t>(count));
  }
  Listing listing;
  for (size_t at = 0; at < data.size();) {
    size_t nameEnd = data.find('\0', at), sizeEnd = data.find('\0', nameEnd + 1);
    if (nameEnd == std::string::npos || sizeEnd == std::string::npos) break;
    Entry& e = listing[data.substr(at + 1, nameEnd - at - 1)];
    e.type = data[at];
    size_t size = std::stoul(data.substr(nameEnd + 1, sizeEnd - nameEnd - 1));
    e.content = data.substr(sizeEnd + 1, size);
    at = sizeEnd + 1 + size;
  }
  return listing;
}

constexpr const char* kLockFile = "lastclok.lck";
constexpr const char* kStepHistory = "clocksteps.txt";

void LeaveOut(Outcome& outcome, const std::string& name) {
  auto& entries = outcome.entries;
  entries.erase(std::remove(entries.begin(), entries.end(), name), entries.end());
  outcome.files.erase(name);
  outcome.modes.erase(name);
  outcome.groups.erase(name);
}

// The lock file a run made is its owner's alone (whoever can open it can
// hold it), stays only after a run that set the clock (on Windows after
// every run), and is left out of the outcome unless the case asks; so is a
// step history the run began.
void CheckNewLockFile(const Invocation& invocation, const Listing& before, Outcome& outcome) {
  if (!before.count(kStepHistory) && !invocation.listsStepHistory) LeaveOut(outcome, kStepHistory);
  if (before.count(kLockFile)) return;
  auto mode = outcome.modes.find(kLockFile);
  if (!kWindows && mode != outcome.modes.end() && mode->second != 0600)
    ADD_FAILURE() << "the lock file " << kLockFile << " has mode " << std::oct << mode->second;
  bool killed = outcome.status >= 128;
  if (!kWindows && mode != outcome.modes.end() && outcome.status != 8 && !killed)
    ADD_FAILURE() << "a run that ended with " << outcome.status << " left the lock file it made";
  if (invocation.listsLockFile) return;
  LeaveOut(outcome, kLockFile);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The activity logs a command line names: "/L" or "-L" and the name, or the
// default. Compared without case, as the DOS names were.
std::vector<std::string> ActivityLogNames(const Invocation& invocation) {
  std::vector<std::string> names;
  for (size_t i = 1; i < invocation.args.size(); ++i) {
    const std::string& a = invocation.args[i];
    if (a.size() < 2 || (a[0] != '/' && a[0] != '-') || (a[1] != 'L' && a[1] != 'l')) continue;
    std::string name = a.size() > 2 ? a.substr(2) : "MEROL.LOG";
    if (StartsWith(name, "./")) name = name.substr(2);
    names.push_back(name);
  }
  names.push_back("MEROL.LOG");
  return names;
}

bool NamedIn(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (strcasecmp(n.c_str(), name.c_str()) == 0) return true;
  return false;
}

// The names a working copy ("mrolAA.AAA") or a temporary record
// ("lastclok.fil.XXXXXX") takes.
bool IsLeftoverName(const std::string& name) {
  bool copy = name.size() == 10 && StartsWith(name, "mrol") && name[6] == '.';
  bool record = name.size() == 19 && StartsWith(name, "lastclok.fil.");
  bool steps = name.size() == 21 && StartsWith(name, "clocksteps.txt.");
  return copy || record || steps;
}

bool IsDecimalRecord(const std::string& text) {
  size_t digits = text.size() - (StartsWith(text, "-") ? 1 : 0);
  if (digits == 0 || digits > 10) return false;
  for (size_t i = text.size() - digits; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  long long value = std::stoll(text);
  return value >= INT32_MIN && value <= INT32_MAX;
}

// A signed number at the start of text (after blanks), or nothing.
std::optional<int64_t> NumberAt(const std::string& text, size_t at) {
  if (at >= text.size()) return std::nullopt;
  const char* start = text.c_str() + at;
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(start, &end, 10);
  if (end == start || errno != 0) return std::nullopt;
  return value;
}

std::optional<int64_t> NumberAfter(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  if (at == std::string::npos) return std::nullopt;
  return NumberAt(text, at + label.size());
}

// The change a run that set the clock reported, as seconds to add to the
// clock before the extra second, with them where the console shows it.
struct ReportedChange {
  std::optional<int64_t> change, them, from;
};

ReportedChange ChangeReported(const std::string& out, const std::string& newRecords) {
  ReportedChange reported;
  std::optional<int64_t> ours = NumberAfter(out, "\nSeconds since 1970 <ours> = ");
  reported.them = NumberAfter(out, "\nSeconds since 1970 <them> = ");
  if (ours && reported.them) reported.change = *reported.them - *ours;
  // "+ Add 75 seconds to <now>" or "- Sub 75 seconds from <now>"
  for (const char* kind : {"\n+ Add", "\n- Sub"}) {
    size_t at = newRecords.find(kind);
    if (at == std::string::npos) continue;
    std::optional<int64_t> difference = NumberAt(newRecords, at + 6);
    size_t word = newRecords.find(kind[1] == '+' ? " to " : " from ", at);
    if (!difference || word == std::string::npos) continue;
    if (!reported.change) reported.change = kind[1] == '+' ? *difference : -*difference;
    reported.from = NumberAt(newRecords, word + (kind[1] == '+' ? 4 : 6));
  }
  return reported;
}

// The two agree as 32-bit counts: a wrapped difference stands for itself.
bool Agree32(int64_t a, int64_t b) { return static_cast<uint32_t>(a) == static_cast<uint32_t>(b); }

std::string NewText(const Listing& before, const Listing& after, const std::string& name) {
  auto now = after.find(name);
  if (now == after.end() || now->second.type != 'f') return "";
  auto was = before.find(name);
  size_t old = was == before.end() || was->second.type != 'f' ? 0 : was->second.content.size();
  return now->second.content.substr(std::min(old, now->second.content.size()));
}

// The clock moves only in a run that ends with 8, and then by the change the
// run reported plus one second, from the clock as the run found it (the
// simulated clock stands still). The record changes only then, and holds
// them, the value the console showed (after /a and /s).
void CheckClockAndRecord(const std::string& command, const Invocation& invocation, const Outcome& outcome,
                         const Listing& before, const Listing& after, bool clockChanged,
                         const std::string& newRecords) {
  bool set = outcome.status == 8;
  if (clockChanged && !set)
    ADD_FAILURE() << command << ": the clock moved, but the run ended with " << outcome.status;

  auto last = before.find("lastclok.fil"), now = after.find("lastclok.fil");
  bool lastBefore = last != before.end(), lastAfter = now != after.end();
  bool lastChanged =
      lastBefore != lastAfter ||
      (lastBefore && (last->second.type != now->second.type || last->second.content != now->second.content));
  if (lastChanged && !set) ADD_FAILURE() << command << ": lastclok.fil changed though the clock was not set";
  bool recorded = lastAfter && now->second.type == 'f' && IsDecimalRecord(now->second.content);
  if (lastChanged && !recorded)
    ADD_FAILURE() << command << ": lastclok.fil holds \"" << (lastAfter ? now->second.content : "")
                  << "\", not one decimal number without a line end";
  if (!set) return;

  // The record comes before the set: a clock set without it is never right.
  if (!(lastChanged && recorded))
    ADD_FAILURE() << command << ": the clock was set, but lastclok.fil was not written";
  ReportedChange reported = ChangeReported(outcome.out, newRecords);
  if (recorded && lastChanged && reported.them && std::stoll(now->second.content) != *reported.them)
    ADD_FAILURE() << command << ": lastclok.fil holds " << now->second.content
                  << ", the run showed them = " << *reported.them;
  if (reported.from && !Agree32(*reported.from, invocation.clock))
    ADD_FAILURE() << command << ": the change rests on " << *reported.from << ", the clock was "
                  << invocation.clock;
  if (outcome.clock && reported.change && !Agree32(*outcome.clock - invocation.clock, *reported.change + 1))
    ADD_FAILURE() << command << ": the clock moved from " << invocation.clock << " to " << *outcome.clock
                  << ", the run reported a change of " << *reported.change;
  if (outcome.clock && (*outcome.clock - invocation.clock > INT64_C(2147483648) ||
                        invocation.clock - *outcome.clock > INT64_C(2147483648)))
    ADD_FAILURE() << command << ": the clock jumped from " << invocation.clock << " to " << *outcome.clock;
}

// The step history changes only with a set, or where a killed run's step
// is taken out again; a set adds its step, our clock just before and after.
void CheckStepHistory(const std::string& command, const Invocation& invocation, const Outcome& outcome,
                      const Listing& before, const Listing& after) {
  auto was = before.find(kStepHistory), now = after.find(kStepHistory);
  std::string old = was == before.end() ? "" : was->second.content;
  std::string text = now == after.end() ? "" : now->second.content;
  if (outcome.status != 8) {
    if (was == before.end() && now != after.end())
      ADD_FAILURE() << command << ": began " << kStepHistory << " without a set";
    return;
  }
  size_t last = text.rfind("\nstep before=");
  std::optional<int64_t> stepBefore, stepAfter;
  if (last != std::string::npos) {
    stepBefore = NumberAfter(text.substr(last), "step before=");
    stepAfter = NumberAfter(text.substr(last), " after=");
  }
  if (!stepBefore || !stepAfter || !Agree32(*stepBefore, invocation.clock) ||
      (outcome.clock && !Agree32(*stepAfter, *outcome.clock)))
    ADD_FAILURE() << command << ": set the clock, but " << kStepHistory << " holds no step from "
                  << invocation.clock << " to " << (outcome.clock ? *outcome.clock : 0) << ":\n"
                  << text;
  if (text == old) ADD_FAILURE() << command << ": set the clock, but " << kStepHistory << " is unchanged";
}

void CheckInvariants(const Invocation& invocation, const Outcome& outcome, const Listing& before,
                     const Listing& after, bool clockChanged) {
  std::string command = "merol";
  for (const std::string& a : invocation.args) command += " " + a;
  if (outcome.status < 0 || outcome.status >= 128)
    ADD_FAILURE() << command << ": killed or lost (status " << outcome.status << ")";
  for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
    if (outcome.err.find(report) != std::string::npos)
      ADD_FAILURE() << command << ": sanitizer report:\n" << outcome.err;

  std::vector<std::string> logs = ActivityLogNames(invocation);
  std::string newRecords;
  for (const auto& item : before) {
    const std::string& name = item.first;
    const Entry& was = item.second;
    auto found = after.find(name);
    bool gone = found == after.end() || found->second.type != was.type;
    if (name == "lastclok.fil" || name == kStepHistory) continue;
    if (NamedIn(logs, name) && was.type == 'f') {
      if (gone || !StartsWith(found->second.content, was.content))
        ADD_FAILURE() << command << ": activity log " << name << " did not only grow";
      continue;
    }
    if (std::find(invocation.mayChange.begin(), invocation.mayChange.end(), name) !=
        invocation.mayChange.end())
      continue;
    // A killed run's leftovers go: a run that holds the lock removes them.
    if (IsLeftoverName(name) && was.type == 'f' && found == after.end()) continue;
    if (gone || found->second.content != was.content)
      ADD_FAILURE() << command << ": fixture " << name << " was changed or removed";
  }
  for (const auto& item : after)
    if (NamedIn(logs, item.first)) newRecords += "\n" + NewText(before, after, item.first);
  CheckClockAndRecord(command, invocation, outcome, before, after, clockChanged, newRecords);
  CheckStepHistory(command, invocation, outcome, before, after);

  for (const auto& item : after) {
    const std::string& name = item.first;
    if (before.count(name)) continue;
    if (name == kLockFile && (item.second.type != 'f' || !item.second.content.empty()))
      ADD_FAILURE() << command << ": the lock file " << name << " is not an empty file";
    if (StartsWith(name, "mrol") && !invocation.leavesWorkingCopy)
      ADD_FAILURE() << command << ": working copy " << name << " left behind";
    if (StartsWith(name, "lastclok.fil.") || StartsWith(name, "clocksteps.txt."))
      ADD_FAILURE() << command << ": temporary record " << name << " left behind";
  }
}

// The simulated system log: a datagram socket in the scratch directory,
// written to by whatever user the run is.
int ListenForSystemLog(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path)
    throw std::runtime_error("no socket for the system log");
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("cannot bind the system log socket");
  chmod(path.c_str(), 0666);
  return fd;
}

std::vector<std::string> ReceiveSystemLog(int fd, pid_t child) {
  std::vector<std::string> messages;
  char buffer[4096];
  const std::string pid = "[" + std::to_string(child) + "]: ";
  for (;;) {
    ssize_t count = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) break;
    std::string message(buffer, static_cast<size_t>(count));
    size_t at = message.find(pid);
    if (at != std::string::npos) message.replace(at, pid.size(), "[PID]: ");
    messages.push_back(message);
  }
  return messages;
}

// Only a run that set the clock, was refused it, or failed on a file logs:
// a step once, at the warning level; failures at the error level. Besides,
// at the warning level, an old reading and a change held back.
void CheckSystemLog(const Invocation& invocation, const Outcome& outcome) {
  std::string command = "merol";
  for (const std::string& a : invocation.args) command += " " + a;
  int steps = 0, refusals = 0, errors = 0, oldReadings = 0, heldBack = 0, notices = 0;
  std::vector<std::string> others;
  for (const std::string& m : outcome.systemLog) {
    if (StartsWith(m, "<28>merol[PID]: clock stepped by "))
      ++steps;
    else if (StartsWith(m, "<27>merol[PID]: clock not stepped by "))
      ++refusals;
    else if (StartsWith(m, "<27>merol[PID]: "))
      ++errors;
    else if (StartsWith(m, "<28>merol[PID]: the reading from ") && m.find(" old") != std::string::npos)
      ++oldReadings;
    else if (StartsWith(m, "<28>merol[PID]: clock not stepped by "))
      ++heldBack;
    else if (StartsWith(m, "<29>merol[PID]: "))
      ++notices;
    else
      ADD_FAILURE() << command << ": system log message \"" << m << "\" is not the run's own";
    if (!StartsWith(m, "<28>merol[PID]: the reading from ") &&
        !StartsWith(m, "<28>merol[PID]: clock not stepped") && !StartsWith(m, "<29>merol[PID]: "))
      others.push_back(m);
  }
  // --consensus tells a notice where no links agree (3).
  bool consensus = !invocation.args.empty() && invocation.args[0] == "--consensus";
  if (notices > 1 || (notices && (outcome.status != 3 || !consensus)))
    ADD_FAILURE() << command << ": ended with " << outcome.status << ", but logged " << notices << " notices";
  if (oldReadings > 1 || heldBack > 1 || (heldBack && outcome.status != 0))
    ADD_FAILURE() << command << ": ended with " << outcome.status << ", but logged " << oldReadings
                  << " old readings and " << heldBack << " changes held back";
  if (invocation.env.count("MEROL_SIM_SYSLOG")) return;  // the case listens, or not, itself
  // The links report only reads: it never logs.
  if (!invocation.args.empty() && invocation.args[0] == "--links") {
    if (!outcome.systemLog.empty()) ADD_FAILURE() << command << ": the links report logged";
    return;
  }
  int status = outcome.status;
  bool expected = status == 2 || status == 8 || status == 9 || status >= 128;
  if (!expected && !others.empty())
    ADD_FAILURE() << command << ": ended with " << status << ", but logged \"" << others[0] << "\"";
  if (status == 8 && (steps != 1 || refusals != 0))
    ADD_FAILURE() << command << ": set the clock, but logged " << steps << " steps and " << refusals
                  << " refusals";
  if (status == 9 && (refusals != 1 || steps != 0))
    ADD_FAILURE() << command << ": was refused the clock, but logged " << refusals << " refusals";
  if (status == 2 && (errors == 0 || steps != 0))
    ADD_FAILURE() << command << ": failed with 2, but logged " << errors << " failures and " << steps
                  << " steps";
}

// The console "line ends aside": CR LF read as the LF it stands for.
std::string WithoutCr(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
  return plain;
}

// What wine needs of the harness's own settings (WINEPREFIX, WINEDEBUG...),
// and the zone files by the path merol-sim.exe reads them at.
void AddWindowsSettings(std::map<std::string, std::string>& settings) {
  settings.erase("MEROL_SIM_SYSLOG");
  settings["TZDIR"] = "Z:\\usr\\share\\zoneinfo";
  for (char** e = environ; *e; ++e) {
    std::string setting = *e;
    size_t equals = setting.find('=');
    if (StartsWith(setting, "WINE") && equals != std::string::npos)
      settings.emplace(setting.substr(0, equals), setting.substr(equals + 1));
  }
}

}  // namespace

std::string Outcome::File(const std::string& name) const {
  auto found = files.find(name);
  return found == files.end() ? std::string() : found->second;
}

std::string Outcome::Log(const std::string& name) const { return WithoutCr(File(name)); }

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

std::string WithCrLf(const std::string& text) {
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

// merol never ends 1 without a word (that is the missing remote's screen):
// under wine that ending is the loader failing to start the program, seen
// now and then when many start at once. Such a run is made again, whole.
bool WineFailedToStart(const Outcome& outcome) {
  return kWindows && outcome.status == 1 && outcome.out.empty() && outcome.err.empty();
}

Outcome RunOnce(const Invocation& invocation) {
  std::string root = MakeScratch();
  std::string work = root + "/work";
  mkdir(work.c_str(), 0755);
  std::string clock = root + "/clock";
  WriteWhole(clock, std::to_string(invocation.clock) + "\n");
  std::string rtc = root + "/rtc";
  std::string systemLog = root + "/syslog";
  int systemLogFd = ListenForSystemLog(systemLog);
  // Another user reaches the clock, the socket and the program, not the files.
  if (invocation.user) chmod(root.c_str(), 0755);
  for (const auto& file : invocation.files) {
    WriteWhole(work + "/" + file.first, file.second);
    // Months from every fixture's binkd prefix, so that no log's time of
    // change tells its zone by chance of the day the tests run on.
    const timespec modified[2] = {{kFixtureModified, 0}, {kFixtureModified, 0}};
    utimensat(AT_FDCWD, (work + "/" + file.first).c_str(), modified, 0);
  }

  std::map<std::string, std::string> settings = {{"MEROL_SIM_CLOCK", clock},
                                                 {"TZ", invocation.tz},
                                                 {"PATH", "/usr/local/bin:/usr/bin:/bin"},
                                                 {"LC_ALL", "C"},
                                                 {"MEROL_SIM_SYSLOG", systemLog}};
  if (kWindows) AddWindowsSettings(settings);
  // A case's own setting replaces the default (PATH for a copy program of its own).
  for (const auto& e : invocation.env) settings[e.first] = e.second == "@rtc" ? rtc : e.second;
  std::vector<std::string> env;
  for (const auto& s : settings) env.push_back(s.first + "=" + s.second);
  // A sanitizer build's settings reach the program under test.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name); value && !invocation.env.count(name))
      env.push_back(std::string(name) + "=" + value);
  std::vector<std::string> argv = {"merol"};
  argv.insert(argv.end(), invocation.args.begin(), invocation.args.end());
  argv = SimCommand(argv);
  std::string program = invocation.user ? CopyProgramForAnotherUser(root, argv) : SimProgram(argv);

  std::string out = root + "/stdout", err = root + "/stderr";
  std::fflush(nullptr);
  int listing[2];
  if (pipe2(listing, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t child = fork();
  if (child == 0) {
    close(listing[0]);
    if (chdir(work.c_str()) != 0) _exit(126);
    if (invocation.prepare) invocation.prepare();
    SendListing(listing[1], ListEntries("."));
    close(listing[1]);
    int in = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    if (invocation.user &&
        (setgroups(0, nullptr) != 0 || setgid(*invocation.user) != 0 || setuid(*invocation.user) != 0))
      _exit(125);
    std::vector<char*> a, v;
    for (auto& s : argv) a.push_back(&s[0]);
    a.push_back(nullptr);
    for (auto& s : env) v.push_back(&s[0]);
    v.push_back(nullptr);
    execve(program.c_str(), a.data(), v.data());
    _exit(127);
  }
  close(listing[1]);
  Listing before = ReceiveListing(listing[0]);
  close(listing[0]);
  Outcome outcome;
  outcome.status = Wait(child, invocation.timeoutSeconds);
  outcome.out = ReadWhole(out);
  outcome.err = ReadWhole(err);
  if (kWindows) {
    outcome.out = WithoutCr(outcome.out);
    outcome.err = WithoutCr(outcome.err);
  }
  std::string clockText = ReadWhole(clock);
  if (!clockText.empty()) outcome.clock = std::stoll(clockText);
  outcome.hardwareClock = ReadWhole(rtc);
  outcome.systemLog = ReceiveSystemLog(systemLogFd, child);
  close(systemLogFd);
  Snapshot(work, outcome);
  if (!WineFailedToStart(outcome)) {
    CheckNewLockFile(invocation, before, outcome);
    bool clockChanged = clockText != std::to_string(invocation.clock) + "\n";
    CheckInvariants(invocation, outcome, before, ListEntries(work), clockChanged);
    if (!kWindows) CheckSystemLog(invocation, outcome);
  }
  RemoveTree(root);
  return outcome;
}

std::string WhyNotAsAnotherUser(unsigned user) {
  if (geteuid() != 0) return "only root can run a case as another user";
  if (!UserCanEnter(user, ScratchBase()))
    return "user " + std::to_string(user) + " cannot enter " + ScratchBase() +
           ", where the runs' scratch trees are made: set TMPDIR to a directory others may enter";
  std::vector<std::string> command = SimCommand({"merol"});
  std::string program = SimProgram(command);
  if (program != MEROL_SIM_PATH && !UserCanEnter(user, program))
    return "user " + std::to_string(user) + " cannot run the emulator " + program;
  return "";
}

Outcome RunMerol(const Invocation& invocation) {
  Outcome outcome = RunOnce(invocation);
  for (int retry = 0; retry < 2 && WineFailedToStart(outcome); ++retry) {
    std::fprintf(stderr, "wine ended 1 without output: the run is made again\n");
    outcome = RunOnce(invocation);
  }
  return outcome;
}
