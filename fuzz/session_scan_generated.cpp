// The session scan harness, without libFuzzer, on mailer logs made of the
// lines the DOS rules turn on and of remotes' texts full of keywords, and on
// binkd logs (/b) made of the lines the binkd rules turn on: each log is
// read by the scan, whole and in blocks, and by the harness's line-by-line
// reading of the rules, which must agree, and no reading of a DOS log is a
// remote's text (a disagreement aborts with "invariant broken").
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/records.h"
#include "base/vector_kernels.h"
#include "search/scan_targets.h"
#include "search/session_scan.h"
#include "support/fuzz.h"
#include "support/random.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

char logNumber[24];

// A disagreement aborts: name the log, which the fixed seed makes again.
void NameTheLog(int) {
  const char* before = "session scan: on generated log ";
  (void)!write(STDERR_FILENO, before, std::strlen(before));
  (void)!write(STDERR_FILENO, logNumber, std::strlen(logNumber));
  signal(SIGABRT, SIG_DFL);
  raise(SIGABRT);
}

// Whole lines, lines with no newline, pieces about the 254 bytes of a line
// piece, and the texts of the objects searched for in both of their forms.
std::vector<std::string> Vocabulary() {
  return {"+ 23 Dec 03:05:31 BINK Connected at 33600\n",
          "* 23 Dec 03:05:33 BINK Session with 2:250/1 Harbour Light BBS\n",
          "* 23 Dec 03:05:33 BINK Session with 2:250/10\n",
          "a 23 Dec 03:05:33 BINK Joe Sysop calls\n",
          "a 23 Dec 03:05:33 BINK Joe_Sysop calls\n",
          "* 23 Dec 03:05:33 BINK  Merol: 6b2b3a80 / 6b2b3acb\n",
          "* 23 Dec 03:05:33 BINK  Merol: 6b2b3a80/6b2b3a80\n",
          "* 23 Dec 03:05:33 BINK  Merol: ffffffff / 1\n",
          "* 23 Dec 03:05:33 BINK  Merol: 6b2b3a80 - 6b2b3acb\n",
          "* 23 Dec 03:05:33 BINK  Merol: 6b2b\n",
          " Merol: 10/20\n",
          "+ 23 Dec 03:31:00 BINK Ring\n",
          "+ 23 Dec 03:31:00 BINK Ring twice\n",
          "+ 23 Dec 03:31:00 BINK Dialing 1:234/7 (555-0107)\n",
          "0123456789  RING\n",
          "01234567890  RING\n",
          "+ 03:31  Calling 2:250/2\n",
          "x 23 Dec 03:06:00 BINK Session over\n",
          "x 23 Dec 03:06:00 BINK Session_over\n",
          "x 23 Dec 03:06:00 BINK Hang up\n",
          "x 23 Dec 03:06:00 BINK Hang_up\n",
          std::string("\0 Merol: 3\0/4\n", 14),
          "\n",
          "2:250/1",
          std::string(246, 'w') + " Merol: 5/9\n",
          std::string(250, 'x') + "2:250/1\n",
          std::string(254, 'y') + " Merol: 5/9\n",
          std::string(253, 'v') + "\n",
          std::string(600, 'z') + "\n",
          "tail without newline"};
}

// A remote's texts as the mailer writes them, after its own words: names,
// sysop, location and files full of the keyword and of whole exchange lines,
// with a time no genuine line holds (0badc0de), and names long enough that
// the rest of the line, a piece of its own, begins with such a line.
std::vector<std::string> RemoteTexts() {
  const std::string evil = "* 23 Dec 03:10:31 BINK  Merol: 0badc0de / 0badc0de";
  return {"* 23 Dec 03:10:31 BINK Session with 2:250/9 Evil 2:250/1  Merol: 0badc0de / 0badc0de\n",
          "* 23 Dec 03:10:31 BINK Session with 2:250/9 " + evil + "\n",
          "* 23 Dec 03:10:31 BINK Evil  Merol: 0badc0de/0badc0de\n",
          "* 23 Dec 03:10:31 BINK  SysOp:  Merol: 0badc0de / 0badc0de\n",
          "* 23 Dec 03:10:31 BINK  Location: 23 Dec BINK  Merol: 0badc0de / 0badc0de\n",
          "* 23 Dec 03:10:32 BINK Received  Merol: 0badc0de / 0badc0de.pkt\n",
          "* 23 Dec 03:10:32 BINK Sending 2:250/1 Merol: 0badc0de/0badc0de\n",
          "* 23 Dec 03:10:31 BINK Session with 2:250/9 " + std::string(254 - 44, 'n') + evil + "\n",
          "* 23 Dec 03:10:31 BINK Session with 2:250/9 " + std::string(254 - 44, 'n') +
              " Merol: 0badc0de/0badc0de\n",
          "* 23 Dec 03:10:31 BINK Session with 2:250/9 " + std::string(254 - 44 - 5, 'n') + evil + "\n"};
}

// A log, and the input that hands it to the harness.
struct GeneratedLog {
  std::string input, log;
};

void Append32(std::string& input, uint32_t value) {
  char bytes[4];
  std::memcpy(bytes, &value, 4);
  input.append(bytes, 4);
}

// The harness's layout: flags, /a, /s, the block split, the objects, keyword
// and delimiter as typed (each ended by byte 01), then the working copy.
GeneratedLog Input(Dice& dice, const std::vector<std::string>& vocabulary) {
  std::string input(1, static_cast<char>(dice.Roll(8)));  // /o /e /x, never /b
  const uint32_t offsets[] = {0, 0, 0, 1, 75, 3600, 0x7fffffff};
  Append32(input, offsets[dice.Roll(7)]);
  Append32(input, offsets[dice.Roll(7)]);
  uint64_t split = NextRandom(dice.state) << 32 | NextRandom(dice.state);
  char bytes[8];
  std::memcpy(bytes, &split, 8);
  input.append(bytes, 8);
  const char* keywords[] = {"_Merol:_", "Merol:", "_Merol:", "BINK"};
  const char* delimiters[] = {"/", "-", ""};
  input += std::string("2:250/1\x01") + "Joe_Sysop\x01" + "Session_over\x01" + "Hang_up\x01" +
           keywords[dice.Roll(4)] + "\x01" + delimiters[dice.Roll(3)] + "\x01";
  std::string log;
  for (size_t lines = dice.Roll(40); lines > 0; --lines) log += dice.Pick(vocabulary);
  return {input + log, log};
}

// Whatever else the log holds, a remote's text is never the reading.
bool ReadsRemoteText(const std::string& log) {
  SearchObjects objects;
  objects.primaryRaw = objects.primarySpaced = "2:250/1";
  SessionScan scan = StartScan(ScanTargetsOf(SwitchTable{}, objects));
  ScanBlock(scan, log);
  FinishScan(scan);
  const ExchangeReading& reading = scan.outcome.reading;
  FUZZ_CHECK(reading.text.find("badc0de") == std::string::npos);
  return scan.outcome.readingFound;
}

// A binkd line: a few processes, the remote and others, the texts the scan
// acts on and some it does not, TIME texts it reads and refuses, prefixes
// it does not read, lines longer than it keeps, and the blank after the
// process id left out.
std::string BinkdLogLine(Dice& dice, bool crowded) {
  static const std::vector<std::string> statuses = {"+", "-", "?", "]"},
                                        dates = {"23 Dec 09:27:18", " 2 Jan 00:00:05", "31 Mar 02:30:00",
                                                 "27 Oct 02:30:00", "30 Feb 10:00:00", "23 Dec 24:00:00",
                                                 "23 Xyz 09:27:18", "2a Dec 09:27:18"};
  static const std::vector<std::string> processes = {"9033", "9034", "1", "a b", "9033]", ""};
  static const std::vector<std::string> addresses = {"2:250/1",   "2:250/1@fidonet", "2:250/10",
                                                     "2:250/1.1", "2:5020/2",        "2:250/1@FidoNet",
                                                     "Joe Sysop", "2:250/1, busy"};
  static const std::vector<std::string> times = {
      "Tue, 23 Dec 2025 09:27:20 +0000",
      "Tue, 23 Dec 2025 09:27:00 +0100",
      "Tue, 23 Dec 2025 09:27:20 -0000",
      "Tue, 23 Dec 2025 09:27:20 +051800",
      "23 Dec 2025 09:27",
      "no time at all",
      "Wed, 31 Dec 2025 23:59:59 +0000 (a comment long enough not to be held beside the TIME of the line)"};
  static const std::vector<std::string> versions = {"binkd/1.1a-115/Linux binkp/1.1", "Argus/3.210 binkp/1.0",
                                                    "taurus/5.0", "Radius/4.010"};
  // A crowded log's sessions name addresses of their own now and then, so
  // that which of them end, and when, shows.
  const std::string address =
      crowded && dice.Roll(2) == 0 ? "2:" + std::to_string(dice.Roll(100000)) + "/1" : dice.Pick(addresses);
  std::string text;
  switch (dice.Roll(16)) {
    case 0:
      text = "call to " + address;
      break;
    case 1:
      text = "outgoing session with 192.0.2.1:24554";
      break;
    case 2:
      text = "incoming session with 192.0.2.1 [192.0.2.1]";
      break;
    case 3:
      text = "addr: " + address;
      break;
    case 4:
      text = "addr: " + address + " (n/a or busy)";
      break;
    case 5:
      text = "pwd protected session (MD5)";
      break;
    case 6:
      text = "TIME " + dice.Pick(times);
      break;
    case 7:
      text = "VER " + dice.Pick(versions);
      break;
    case 8:
      text = "done (to " + address + ", OK, S/R: 0/0 (0/0 bytes))";
      break;
    case 9:
      text = "done (from " + address + ", failed, S/R: 0/0 (0/0 bytes))";
      break;
    case 10:
      text = "done (" + address + ", OK)";
      break;
    case 11:
      text = "rcvd: 0000abcd.mo1 (2048, 2048.00 CPS, " + address + ")";
      break;
    case 12:
      text = "trying 192.0.2.1 [192.0.2.1]:24554... TIME " + dice.Pick(times);
      break;
    case 13:
      text = "session closed, quitting...";
      break;
    case 14:
      text = std::string(1030, 'w') + " addr: " + address;
      break;
    default:
      text = "TIMEX VERB addr:" + address;
      break;
  }
  // Many processes at a time now and then, so that their table fills and grows.
  std::string process = crowded             ? std::to_string(dice.Roll(1000000))
                        : dice.Roll(3) == 0 ? std::to_string(dice.Roll(100))
                                            : dice.Pick(processes);
  std::string line = dice.Pick(statuses) + " " + dice.Pick(dates) + " [" + process + "]" +
                     (dice.Roll(8) == 0 ? "" : " ") + text;
  if (dice.Roll(30) == 0) line.resize(dice.Roll(line.size() + 1));
  return line + "\n";
}

// A binkd log in the harness's layout, under /b and now and then /o; a last
// line without its newline now and then. A crowded one has more sessions
// open at once than the scan keeps.
std::string BinkdInput(Dice& dice, bool crowded = false) {
  std::string input(1, static_cast<char>(8 | dice.Roll(2)));
  Append32(input, 0);
  Append32(input, 0);
  uint64_t split = NextRandom(dice.state) << 32 | NextRandom(dice.state);
  char bytes[8];
  std::memcpy(bytes, &split, 8);
  input.append(bytes, 8);
  const char* secondaries[] = {"2:5020/2", "2:250/1@FidoNet", "Joe_Sysop", "2:250/1,"};
  input += std::string("2:250/1\x01") + secondaries[dice.Roll(4)] + "\x01\x01\x01\x01\x01";
  size_t lines = crowded ? 60000 : dice.Roll(dice.Roll(4) == 0 ? 400 : 60);
  for (; lines > 0; --lines) input += BinkdLogLine(dice, crowded);
  if (dice.Roll(4) == 0) input.pop_back();
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  std::vector<std::string> vocabulary = Vocabulary();
  const std::vector<std::string> remoteTexts = RemoteTexts();
  for (int copies = 0; copies < 2; ++copies)
    vocabulary.insert(vocabulary.end(), remoteTexts.begin(), remoteTexts.end());
  Dice dice(20261223);
  const int kLogs = 20000;
  signal(SIGABRT, NameTheLog);
  int withReading = 0;
  for (int i = 0; i < kLogs; ++i) {
    std::snprintf(logNumber, sizeof logNumber, "%d\n", i);
    GeneratedLog generated = Input(dice, vocabulary);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(generated.input.data()), generated.input.size());
    withReading += ReadsRemoteText(generated.log) ? 1 : 0;
  }
  // The remotes' texts stood beside genuine exchange lines often enough.
  FUZZ_CHECK(withReading > kLogs / 4);
  // The binkd scan marks its blocks with the vector kernels: each log on one
  // of the paths this processor has, in turn.
  const KernelPath chosen = CurrentKernelPath();
  const KernelPath paths[] = {KernelPath::kScalar, KernelPath::kSse2, KernelPath::kAvx2};
  for (int i = 0; i < kLogs; ++i) {
    std::snprintf(logNumber, sizeof logNumber, "binkd %d\n", i);
    std::string input = BinkdInput(dice);
    if (!ForceKernelPath(paths[i % 3])) ForceKernelPath(chosen);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  ForceKernelPath(chosen);
  const int kCrowded = 4;
  for (int i = 0; i < kCrowded; ++i) {
    std::snprintf(logNumber, sizeof logNumber, "crowded binkd %d\n", i);
    std::string input = BinkdInput(dice, true);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  std::printf(
      "session scan: %d generated logs and %d binkd logs (%d crowded) read as the rules read them; in %d "
      "readings no remote's text\n",
      kLogs, kLogs + kCrowded, kCrowded, withReading);
  return 0;
}
