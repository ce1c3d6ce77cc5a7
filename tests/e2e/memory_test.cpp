// Memory: a binkd log that never ends its sessions runs in the memory of any
// other, and a run or --links that still runs out ends 7 with the DOS text
// of the free-memory check, its working copy removed, never an abort.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

std::string Line(int pid, const std::string& text) {
  return "+ 23 Dec 03:05:00 [" + std::to_string(pid) + "] " + text + "\n";
}

// The remote 2:5020/2, 75 s ahead, in a session that ends OK.
const std::string kTrusted = Line(100, "call to 2:5020/2@fidonet") +
                             Line(100, "outgoing session with 127.0.0.1:24555") +
                             Line(100, "TIME Wed, 23 Dec 2026 03:06:15 +0000") +
                             Line(100, "addr: 2:5020/2@fidonet") + Line(100, "pwd protected session (MD5)") +
                             Line(100, "done (to 2:5020/2@fidonet, OK, S/R: 0/0 (0/0 bytes))");

// Calls by processes of their own that never end.
std::string NeverEnding(int count) {
  std::string log;
  for (int k = 0; k < count; ++k)
    log += Line(1000 + k, "call to 2:" + std::to_string(k / 1000 + 1) + "/" + std::to_string(k % 1000));
  return log;
}

// Sessions that end OK, each with a remote of its own.
std::string ManyRemotes(int count) {
  std::string log;
  for (int k = 0; k < count; ++k) {
    const std::string address = "2:" + std::to_string(k / 1000 + 1) + "/" + std::to_string(k % 1000);
    log += Line(1000 + k, "incoming session with 127.0.0.1") +
           Line(1000 + k, "TIME Wed, 23 Dec 2026 03:06:15 +0000") + Line(1000 + k, "addr: " + address) +
           Line(1000 + k, "done (from " + address + ", OK, S/R: 0/0 (0/0 bytes))");
  }
  return log;
}

bool LimitApplies() {
#ifdef MEROL_SIM_EMULATOR
  return false;  // the limit would be the emulator's
#else
  return std::getenv("ASAN_OPTIONS") == nullptr;  // AddressSanitizer maps more than any limit
#endif
}

}  // namespace

// 60,000 calls that never end, under an address space of 32 MB: the reading
// of the session before them sets the clock as in any log.
TEST(Memory, SessionsThatNeverEndUnderALimit) {
  if (!LimitApplies()) GTEST_SKIP() << "no address space limit for this program";
  Invocation run{{"2:5020/2", "/b"}};
  run.files["binkd.log"] = kTrusted + NeverEnding(60000);
  run.prepare = [] {
    const rlimit limit = {32u << 20, 32u << 20};
    setrlimit(RLIMIT_AS, &limit);
  };
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 8) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.clock, run.clock + 76);
}

// The simulated heap (MEROL_SIM_HEAP_BYTES) gives out as a limit would; the
// free-memory figure is the simulated one.
struct OutOfMemoryCase {
  const char* name;
  std::vector<std::string> args;
  std::string log;  // binkd.log
  const char* heapBytes;
  std::string out;
  std::string activityLog;  // MEROL.LOG, where /L is given
};

void PrintTo(const OutOfMemoryCase& c, std::ostream* os) { *os << c.name; }

class OutOfMemory : public testing::TestWithParam<OutOfMemoryCase> {};

TEST_P(OutOfMemory, EndsSeven) {
  const OutOfMemoryCase& c = GetParam();
  Invocation run{c.args};
  run.files["binkd.log"] = c.log;
  run.env["MEROL_SIM_HEAP_BYTES"] = c.heapBytes;
  run.env["MEROL_SIM_FREE_BYTES"] = "66000";
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 7);
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(o.err, "merol: out of memory: Cannot allocate memory\n");
  EXPECT_EQ(o.clock, run.clock);
  if (!c.activityLog.empty()) {
    EXPECT_EQ(o.Log(), c.activityLog);
  }
}

const std::string kNotEnough = "Not enough memory to run Merol (7).. 65536\n";
const std::string kOpen3000 = NeverEnding(3000);

INSTANTIATE_TEST_SUITE_P(
    Memory, OutOfMemory,
    testing::Values(
        // 3000 sessions open at once need some 1 MB; a run on its own some 250 kB.
        OutOfMemoryCase{"Run",
                        {"2:5020/2", "/b", "/L"},
                        kOpen3000,
                        "600000",
                        kBanner + kNotEnough,
                        kLogHeader + "! Not enough memory to run Merol (7)\n" + kLogEnd},
        OutOfMemoryCase{"RunCopiedByProgram",
                        {"2:5020/2", "/b", "/d", "/L"},
                        kOpen3000,
                        "600000",
                        kBanner + kNotEnough,
                        kLogHeader +
                            "* Dos level Copy\n# Look in  - binkd.log\n# Look for - 2:5020/2\n"
                            "! Not enough memory to run Merol (7)\n" +
                            kLogEnd},
        OutOfMemoryCase{"Quiet", {"2:5020/2", "/b", "/q"}, kOpen3000, "600000", "", ""},
        // 6000 remotes need some 6 MB; the report on its own some 1 MB.
        OutOfMemoryCase{"Links", {"--links", "/b"}, ManyRemotes(6000), "2500000", kNotEnough, ""},
        OutOfMemoryCase{"Consensus",
                        {"--consensus", "/b", "/L"},
                        ManyRemotes(6000),
                        "2500000",
                        kBanner + kNotEnough,
                        kLogHeader + "! Not enough memory to run Merol (7)\n" + kLogEnd}),
    [](const testing::TestParamInfo<OutOfMemoryCase>& param) { return std::string(param.param.name); });
