// The screens on a terminal: merol-sim run with standard input a
// pseudo-terminal, and standard output either the same terminal or a pipe.
// The pause is only for someone who reads the screen: output that goes
// elsewhere must never leave the run waiting for a key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/harness.h"
#include "support/sim_command.h"

namespace {

const char* const kClearScreen = "\033[H\033[2J";

// A scratch directory holding the simulated clock; the run starts in it.
struct Scratch {
  std::string path;
  Scratch() {
    char pattern[] = "/tmp/merol-tty-XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
    std::ofstream(path + "/clock") << "1797996753";
  }
  ~Scratch() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
};

// merol-sim on a pseudo-terminal; everything it writes, from the terminal
// and from the pipe, is gathered into `out`.
struct TerminalRun {
  int master = -1;
  int pipeRead = -1;
  pid_t child = -1;
  std::string out;

  ~TerminalRun() {
    if (child > 0 && waitpid(child, nullptr, WNOHANG) == 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (master >= 0) close(master);
    if (pipeRead >= 0) close(pipeRead);
  }

  bool Start(const Scratch& scratch, const std::vector<std::string>& args, bool outputOnTerminal) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    const char* slaveName = ptsname(master);
    if (!slaveName) return false;
    std::string slave = slaveName;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    std::vector<std::string> argv = {MEROL_SIM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> command = SimCommand(argv);
    std::vector<char*> words;
    for (std::string& word : command) words.push_back(&word[0]);
    words.push_back(nullptr);
    std::string clock = "MEROL_SIM_CLOCK=" + scratch.path + "/clock";
    child = fork();
    if (child < 0) return false;
    if (child == 0) {
      setsid();
      int terminal = open(slave.c_str(), O_RDWR);
      if (terminal < 0 || chdir(scratch.path.c_str()) != 0) _exit(127);
      dup2(terminal, STDIN_FILENO);
      dup2(outputOnTerminal ? terminal : pipeEnds[1], STDOUT_FILENO);
      dup2(pipeEnds[1], STDERR_FILENO);
      close(terminal);
      close(pipeEnds[0]);
      close(pipeEnds[1]);
      putenv(&clock[0]);
      putenv(const_cast<char*>("TZ=UTC0"));
      execv(SimProgram(command), words.data());
      _exit(127);
    }
    close(pipeEnds[1]);
    pipeRead = pipeEnds[0];
    return true;
  }

  // Reads what is there within `milliseconds`; false once both ends are shut.
  bool Drain(int milliseconds) {
    pollfd ends[2] = {{master, POLLIN, 0}, {pipeRead, POLLIN, 0}};
    if (poll(ends, 2, milliseconds) <= 0) return true;
    bool open = false;
    for (pollfd& end : ends) {
      if (end.fd < 0 || !(end.revents & (POLLIN | POLLHUP))) {
        open = open || end.fd >= 0;
        continue;
      }
      char buffer[4096];
      ssize_t got = read(end.fd, buffer, sizeof buffer);
      if (got > 0) out.append(buffer, static_cast<size_t>(got));
      open = open || got > 0;
    }
    return open;
  }

  // The exit status, or -1 when the run is still going after `seconds`.
  int WaitForEnd(int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      Drain(10);
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) {
        child = -1;
        while (Drain(50) && out.size() < (1u << 20)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }

  bool WaitForText(const std::string& text, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (out.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) Drain(10);
    return out.find(text) != std::string::npos;
  }
};

struct PipedCase {
  std::string name;
  std::vector<std::string> args;
  int status;
};

void PrintTo(const PipedCase& c, std::ostream* os) { *os << c.name; }

class OutputRedirected : public testing::TestWithParam<PipedCase> {};

std::string PipedName(const testing::TestParamInfo<PipedCase>& info) { return info.param.name; }

// Standard input a terminal, standard output a pipe: no pause, no clearing,
// and the same text as with no terminal at all.
TEST_P(OutputRedirected, NeverWaitsForAKey) {
  const PipedCase& c = GetParam();
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  TerminalRun run;
  ASSERT_TRUE(run.Start(scratch, c.args, false));
  int status = run.WaitForEnd(10);
  ASSERT_NE(status, -1) << "the run waits for a key with its output redirected";
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(run.out.find(kClearScreen), std::string::npos);
  Invocation plain;
  plain.args = c.args;
  Outcome without = RunMerol(plain);
  EXPECT_EQ(run.out, without.out + without.err);
}

INSTANTIATE_TEST_SUITE_P(Screens, OutputRedirected,
                         testing::Values(PipedCase{"DosHelp", {"?"}, 6}, PipedCase{"SlashH", {"/h"}, 6},
                                         PipedCase{"Syntax", {"-"}, 6}, PipedCase{"MissingRemote", {}, 1},
                                         PipedCase{"UnixHelp", {"--help"}, 0}),
                         PipedName);

// Both ends on the terminal: the DOS screen still waits for its key, then
// clears the screen for its second page.
TEST(OnATerminal, TheDosScreenWaitsForAKey) {
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  TerminalRun run;
  ASSERT_TRUE(run.Start(scratch, {"?"}, true));
  ASSERT_TRUE(run.WaitForText("MORE \u00b0 ", 20)) << run.out;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  run.Drain(0);
  EXPECT_EQ(run.out.find(kClearScreen), std::string::npos) << "went on without a key";
  ASSERT_EQ(waitpid(run.child, nullptr, WNOHANG), 0) << "ended without a key";
  ASSERT_EQ(write(run.master, "x", 1), 1);
  EXPECT_EQ(run.WaitForEnd(20), 6);
  EXPECT_NE(run.out.find(kClearScreen), std::string::npos);
  EXPECT_NE(run.out.find("(6)"), std::string::npos);
}

// The Unix help on a terminal: no pause, no clearing.
TEST(OnATerminal, TheUnixHelpDoesNotWait) {
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  TerminalRun run;
  ASSERT_TRUE(run.Start(scratch, {"--help"}, true));
  EXPECT_EQ(run.WaitForEnd(20), 0) << run.out;
  EXPECT_EQ(run.out.find(kClearScreen), std::string::npos);
  EXPECT_NE(run.out.find("See " + kManual), std::string::npos);
}

}  // namespace
