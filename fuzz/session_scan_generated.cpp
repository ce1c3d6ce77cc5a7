// The session scan harness, without libFuzzer, on mailer logs made of the
// lines the DOS rules turn on: each log is read by the scan, whole and in
// blocks, and by the harness's line-by-line reading of the rules, which
// must agree (a disagreement aborts with "invariant broken").
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

void Append32(std::string& input, uint32_t value) {
  char bytes[4];
  std::memcpy(bytes, &value, 4);
  input.append(bytes, 4);
}

// The harness's layout: flags, /a, /s, the block split, the objects, keyword
// and delimiter as typed (each ended by byte 01), then the working copy.
std::string Input(Dice& dice, const std::vector<std::string>& vocabulary) {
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
  for (size_t lines = dice.Roll(40); lines > 0; --lines) input += dice.Pick(vocabulary);
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  const std::vector<std::string> vocabulary = Vocabulary();
  Dice dice(20261223);
  const int kLogs = 20000;
  signal(SIGABRT, NameTheLog);
  for (int i = 0; i < kLogs; ++i) {
    std::snprintf(logNumber, sizeof logNumber, "%d\n", i);
    std::string input = Input(dice, vocabulary);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  std::printf("session scan: %d generated logs read as the rules read them\n", kLogs);
  return 0;
}
