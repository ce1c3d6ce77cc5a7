/*
 * Runs the merol-sim binary in a scratch directory of its own and gathers what the run leaves
 * behind into an Outcome. RunMerol writes the input files, forks, and lets the child exec the
 * program with a small fixed environment while the parent polls for its end. The clock, rtc,
 * stdout and stderr files sit beside the work directory, not in it, so they stay out of the
 * directory listing a test compares. Results are read back before the whole scratch tree is
 * deleted.
 */
#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef MEROL_SIM_PATH
#error "MEROL_SIM_PATH must name the merol-sim binary"
#endif

namespace {

// A file that can't be opened reads as empty, so callers can't tell a missing file from an empty
// one.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteWhole(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

void RemoveTree(const std::string& path) {
  struct stat info;
  // lstat doesn't follow symbolic links, so a link is unlinked itself and the tree it points to
  // stays untouched.
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    // A run may leave a directory without read or write permission; its owner needs both to list
    // and empty it.
    chmod(path.c_str(), 0700);
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") RemoveTree(path + "/" + name);
      }
      closedir(dir);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

std::string MakeScratch() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/merol-test-XXXXXX";
  if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Every entry is listed by name, but only regular files get contents and modes. The names are
// sorted because readdir promises no order.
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
    }
  }
  closedir(dir);
  std::sort(outcome.entries.begin(), outcome.entries.end());
}

// Gives the exit status, or 128 plus the signal number as shells do: a crash on signal 11 reads as
// 139, a timeout as 137.
int Wait(pid_t child, int timeoutSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // Reaps the killed child, so it is gone before its files are read.
      waitpid(child, &status, 0);
      return 128 + SIGKILL;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

std::string Outcome::File(const std::string& name) const {
  auto found = files.find(name);
  return found == files.end() ? std::string() : found->second;
}

std::string Outcome::Log(const std::string& name) const {
  std::string text = File(name), plain;
  // Only a carriage return right before a line feed is dropped: "a\r\r\n" becomes "a\r\n".
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
  return plain;
}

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

Outcome RunMerol(const Invocation& invocation) {
  std::string root = MakeScratch();
  std::string work = root + "/work";
  mkdir(work.c_str(), 0755);
  std::string clock = root + "/clock";
  WriteWhole(clock, std::to_string(invocation.clock) + "\n");
  // Only the path is made up here; if no file stands there after the run, hardwareClock is empty.
  std::string rtc = root + "/rtc";
  for (const auto& file : invocation.files) WriteWhole(work + "/" + file.first, file.second);

  std::vector<std::string> env = {"MEROL_SIM_CLOCK=" + clock, "TZ=" + invocation.tz,
                                  "PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C"};
  // A value of exactly "@rtc" becomes that path, which callers can't know beforehand.
  for (const auto& e : invocation.env)
    env.push_back(e.first + "=" + (e.second == "@rtc" ? rtc : e.second));
  std::vector<std::string> argv = {"merol"};
  argv.insert(argv.end(), invocation.args.begin(), invocation.args.end());

  std::string out = root + "/stdout", err = root + "/stderr";
  // fork copies unflushed stdio buffers, and a flush in the child would print them twice.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    if (chdir(work.c_str()) != 0) _exit(126);
    // Runs in the child, inside the work directory, so changes to process state don't reach the
    // test process.
    if (invocation.prepare) invocation.prepare();
    int in = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> a, v;
    for (auto& s : argv) a.push_back(&s[0]);
    a.push_back(nullptr);
    for (auto& s : env) v.push_back(&s[0]);
    v.push_back(nullptr);
    execve(MEROL_SIM_PATH, a.data(), v.data());
    // Reached only when execve fails; _exit skips the exit handlers inherited from the test
    // process.
    _exit(127);
  }
  Outcome outcome;
  outcome.status = Wait(child, invocation.timeoutSeconds);
  outcome.out = ReadWhole(out);
  outcome.err = ReadWhole(err);
  std::string clockText = ReadWhole(clock);
  if (!clockText.empty()) outcome.clock = std::stoll(clockText);
  outcome.hardwareClock = ReadWhole(rtc);
  Snapshot(work, outcome);
  RemoveTree(root);
  return outcome;
}
