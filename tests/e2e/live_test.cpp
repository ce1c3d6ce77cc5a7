// A live node: a lock held by another run, a clock that a time service
// keeps, a simulated clock replaced whole, root in a directory others can
// write. The heavy cases (many runs at once, writers, signals) are in
// tests/checks/45-live-node.sh.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "clock_fixture.h"
#include "harness.h"

namespace {

// 75 seconds forward: the clock moves by 76.
constexpr int32_t kOurs = 1797996700, kThem = 1797996775;

Invocation SetRun(std::vector<std::string> args) {
  Invocation invocation;
  invocation.args = std::move(args);
  invocation.files["binkley.log"] = MailerLog(kOurs, kThem);
  return invocation;
}

// As root the activity log is never reached through a link, which anyone
// who can write the directory could plant; others follow it as they always
// did. Either way the file it names is not appended to by root.
TEST(RootInASharedDirectory, ActivityLogThroughALink) {
  bool root = geteuid() == 0;
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
    Invocation run = SetRun({"1:2/3", "/Llink.log"});
    if (!dangling) run.files["other.log"] = "kept\n";
    if (!root) run.mayChange = {"other.log"};
    run.prepare = [] { (void)!symlink("other.log", "link.log"); };
    Outcome o = RunMerol(run);
    if (root) {
      EXPECT_EQ(o.status, 2);
      EXPECT_EQ(o.out, "Can't open link.log (2)..\n");
      EXPECT_EQ(o.File("other.log"), dangling ? "" : "kept\n");
      EXPECT_EQ(o.Has("other.log"), !dangling);
      EXPECT_EQ(o.clock, kNow);
    } else {
      EXPECT_EQ(o.status, 8);
      EXPECT_NE(o.File("other.log").find("# ElvlXit status (8)\r\n"), std::string::npos);
    }
  }
}

}  // namespace
