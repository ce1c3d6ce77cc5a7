// Faults from outside: a full disk, files that cannot be read or replaced,
// a copy program that fails. Each run shows its message, ends with its
// errorlevel and loses nothing; the harness checks the files of every run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "support/harness.h"

namespace {

const std::string kRemote = "2:250/1";

// ours 1797956560, them 1797956564: the clock goes 4 seconds forward.
const std::string kSession =
    "+ 23 Dec 03:30:01 BINK Remote 2:250/1, Fido Hub\n"
    ": 23 Dec 03:30:02 BINK Merol: 6b2aa3d0 / 6b2aa3d4\n"
    "+ 23 Dec 03:31:00 BINK End of connection\n";

// Two blocks and a bit of the block copy, the session at the end.
const std::string kLongLog = Repeat("+ 23 Dec 03:00:00 BINK Begin, BinkleyTerm\n", 900) + kSession;

// The activity log of a run over kLongLog that sets the clock, /q given.
const std::string kSetLog = kLogHeader +
                            "* Quiet\n# Look in  - binkley.log\n# Look for - 2:250/1\n"
                            "+ Search object found 1 time\n"
                            "# Merol: (6b2aa3d0 / 6b2aa3d4)\n"
                            "+ Add 4 seconds to 1797996753\n"
                            "# Checking Clock - 1797996758\n"
                            "# ElvlXit status (8)\n"
                            "^ End Merol Dec 23 03:32:38 2026\n";

// Files grow to at most this many bytes; the signal that would end the run
// is ignored, so that the write fails instead. The console file counts too.
std::function<void()> FileSizeLimit(size_t bytes) {
  return [bytes] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
}

// A copy program of the case's own, found first on PATH=tools.
std::function<void()> CopyProgram(const std::string& script) {
  return [script] {
    mkdir("tools", 0755);
    if (script.empty()) return;
    std::FILE* file = std::fopen("tools/cp", "w");
    std::fputs(("#!/bin/sh\n" + script).c_str(), file);
    std::fclose(file);
    chmod("tools/cp", 0755);
  };
}

const std::map<std::string, std::string> kToolsPath = {{"PATH", "tools"}};
// cp tells its reason on its own stderr, which Merol does not pass on.
const std::string kCpFailed = "merol: can't copy binkley.log to mrolAA.AAA: cp failed\n";

struct Fault {
  std::string name;
  std::vector<std::string> args;
  std::map<std::string, std::string> files;
  std::function<void()> prepare;
  int status;
  std::string out;
  std::string log;  // MEROL.LOG as written
  std::map<std::string, std::string> env = {};
  std::string err = "";
};

void PrintTo(const Fault& c, std::ostream* os) { *os << c.name; }

class Faults : public testing::TestWithParam<Fault> {};
std::string FaultName(const testing::TestParamInfo<Fault>& param) { return param.param.name; }

TEST_P(Faults, MessageStatusAndFiles) {
  const Fault& c = GetParam();
  Invocation invocation{c.args, c.files};
  invocation.prepare = c.prepare;
  invocation.env = c.env;
  Outcome o = RunMerol(invocation);
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(o.err, c.err);
  EXPECT_EQ(o.Log(), c.log);
}

const std::string kCantWrite = "Can't write mrolAA.AAA.. (2)\n";
const std::string kCopyTooLarge = "merol: can't write mrolAA.AAA: File too large\n";
const std::string kMemUnreadable = "merol: can't read /proc/self/mem: Input/output error\n";
const std::string kWriteFailed = kLogHeader + "! Write failed on mrolAA.AAA (2)\n" + kLogEnd;
const std::string kCopyFailed = kLogHeader + "* Dos level Copy\n! Open failed on mrolAA.AAA (2)\n" + kLogEnd;

INSTANTIATE_TEST_SUITE_P(FullDisk, Faults,
                         testing::Values(
                             // A copy that just fits is no failure; one byte less is.
                             Fault{"CopyFitsExactly",
                                   {kRemote, "/L", "/q"},
                                   {{"binkley.log", kLongLog}},
                                   FileSizeLimit(kLongLog.size()),
                                   8,
                                   "",
                                   kSetLog},
                             Fault{"OneByteShort",
                                   {kRemote, "/L"},
                                   {{"binkley.log", kLongLog}},
                                   FileSizeLimit(kLongLog.size() - 1),
                                   2,
                                   kBanner + kCantWrite,
                                   kWriteFailed,
                                   {},
                                   kCopyTooLarge},
                             Fault{"RoomForTheFirstBlockOnly",
                                   {kRemote, "/L"},
                                   {{"binkley.log", kLongLog}},
                                   FileSizeLimit(32767),
                                   2,
                                   kBanner + kCantWrite,
                                   kWriteFailed,
                                   {},
                                   kCopyTooLarge},
                             // The copy program fails in the same place.
                             Fault{"DosCopyOneByteShort",
                                   {kRemote, "/d", "/L"},
                                   {{"binkley.log", kLongLog}},
                                   FileSizeLimit(kLongLog.size() - 1),
                                   2,
                                   kBanner + "Can't open mrolAA.AAA.. (2)\n",
                                   kCopyFailed,
                                   {},
                                   kCpFailed}),
                         FaultName);

INSTANTIATE_TEST_SUITE_P(UnreadableLog, Faults,
                         testing::Values(
                             // Opens, and every read fails (EIO).
                             Fault{"ReadError",
                                   {kRemote, "/proc/self/mem", "/L"},
                                   {},
                                   nullptr,
                                   2,
                                   kBanner + "Can't read /proc/self/mem.. (2)\n",
                                   kLogHeader + "! Read failed on /proc/self/mem (2)\n" + kLogEnd,
                                   {},
                                   kMemUnreadable},
                             Fault{"ReadErrorQuiet",
                                   {kRemote, "/proc/self/mem", "/L", "/q"},
                                   {},
                                   nullptr,
                                   2,
                                   "",
                                   kLogHeader + "! Read failed on /proc/self/mem (2)\n" + kLogEnd,
                                   {},
                                   kMemUnreadable},
                             Fault{"ReadErrorDosCopy",
                                   {kRemote, "/proc/self/mem", "/d", "/L"},
                                   {},
                                   nullptr,
                                   2,
                                   kBanner + "Can't open mrolAA.AAA.. (2)\n",
                                   kCopyFailed,
                                   {},
                                   "merol: can't copy /proc/self/mem to mrolAA.AAA: cp failed\n"}),
                         FaultName);

INSTANTIATE_TEST_SUITE_P(CopyProgram, Faults,
                         testing::Values(
                             // What a failing copy program wrote is removed, not searched.
                             Fault{"FailsAfterWriting",
                                   {kRemote, "/d", "/L"},
                                   {{"binkley.log", kLongLog}},
                                   CopyProgram("/bin/cat \"$2\" > \"$3\"\nexit 1\n"),
                                   2,
                                   kBanner + "Can't open mrolAA.AAA.. (2)\n",
                                   kCopyFailed,
                                   kToolsPath,
                                   kCpFailed},
                             Fault{"KilledAfterWriting",
                                   {kRemote, "/d", "/L"},
                                   {{"binkley.log", kLongLog}},
                                   CopyProgram("/bin/cat \"$2\" > \"$3\"\nkill -KILL $$\n"),
                                   2,
                                   kBanner + "Can't open mrolAA.AAA.. (2)\n",
                                   kCopyFailed,
                                   kToolsPath,
                                   kCpFailed},
                             Fault{"NotFound",
                                   {kRemote, "/d", "/L", "/q"},
                                   {{"binkley.log", kLongLog}},
                                   CopyProgram(""),
                                   2,
                                   "",
                                   kCopyFailed,
                                   kToolsPath,
                                   kCpFailed}),
                         FaultName);

// Names swapped by whoever can write the directory, while the copy program
// of /d runs (here the copy program itself, first on PATH, swaps them, then
// copies as cp does): it copies the log as judged into the copy as made,
// and the search reads that copy, whatever the names lead to meanwhile.
// Nothing is written through a link, read from a device, or waited on.
struct Swap {
  std::string name;
  std::string script;  // the copy program
  std::vector<std::string> mayChange = {};
};

void PrintTo(const Swap& c, std::ostream* os) { *os << c.name; }

class SwappedNames : public testing::TestWithParam<Swap> {};

TEST_P(SwappedNames, CopiedAndReadAsJudged) {
  const Swap& c = GetParam();
  Invocation plain{{kRemote, "/d", "/n", "/L"}, {{"binkley.log", kLongLog}, {"victim", "untouched\n"}}};
  Outcome expected = RunMerol(plain);
  ASSERT_EQ(expected.status, 0);
  Invocation swapped = plain;
  swapped.prepare = [c] {
    CopyProgram(c.script)();
    FileSizeLimit(1 << 20)();  // a copy of /dev/zero stops at 1 MB
  };
  swapped.env = kToolsPath;
  swapped.mayChange = c.mayChange;
  swapped.timeoutSeconds = 10;  // a copy that waits on a FIFO is killed
  Outcome o = RunMerol(swapped);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, expected.out);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.Log(), expected.Log());
  EXPECT_EQ(o.File("victim"), "untouched\n");
}

INSTANTIATE_TEST_SUITE_P(
    CopyProgram, SwappedNames,
    testing::Values(
        // As root, cp once wrote the log's text into any file a link named.
        Swap{"CopyBecomesALinkBeforeTheCopy",
             "/bin/rm -f mrolAA.AAA && /bin/ln -s victim mrolAA.AAA && exec /bin/cp \"$@\"\n"},
        Swap{"CopyBecomesALinkAfterTheCopy",
             "/bin/cp \"$@\" && /bin/rm -f mrolAA.AAA && exec /bin/ln -s /proc/self/mem mrolAA.AAA\n"},
        // The search once opened it again by name, and waited on it with the
        // lock held.
        Swap{"CopyBecomesAFifo", "/bin/cp \"$@\" && /bin/rm -f mrolAA.AAA && exec /bin/mkfifo mrolAA.AAA\n"},
        // Judged a regular file, then swapped: cp once copied /dev/zero till
        // the disk was full, or waited on the FIFO.
        Swap{"LogBecomesDevZero",
             "/bin/rm -f binkley.log && /bin/ln -s /dev/zero binkley.log && exec /bin/cp \"$@\"\n",
             {"binkley.log"}},
        Swap{"LogBecomesAFifo",
             "/bin/rm -f binkley.log && /bin/mkfifo binkley.log && exec /bin/cp \"$@\"\n",
             {"binkley.log"}}),
    [](const testing::TestParamInfo<Swap>& param) { return param.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Obstacles, Faults,
    testing::Values(
        // A directory where the working copy would go: the next name is used.
        Fault{"DirectoryUnderTheCopyName",
              {"2:250/9", "/d", "/L", "/q"},
              {{"binkley.log", kSession}},
              [] {
                mkdir("mrolAA.AAA", 0755);
                mkdir("mrolAA.AAB", 0755);
              },
              4,
              "",
              kLogHeader +
                  "* Dos level Copy\n* Quiet\n# Look in  - binkley.log\n# Look for - 2:250/9\n"
                  "! Search failed on 2:250/9\n" +
                  kLogEnd},
        // An activity log that is a directory cannot be opened.
        Fault{"ActivityLogIsADirectory",
              {kRemote, "/Llogs"},
              {{"binkley.log", kSession}},
              [] { mkdir("logs", 0755); },
              2,
              "Can't open logs (2)..\n",
              "",
              {},
              "merol: can't open logs: Is a directory\n"},
        // A record that is no file cannot be read: the clock is left alone,
        // and under /q only standard error says why.
        Fault{"RecordIsADirectoryQuiet",
              {kRemote, "/q"},
              {{"binkley.log", kSession}},
              [] { mkdir("lastclok.fil", 0755); },
              2,
              "",
              "",
              {},
              "merol: can't open lastclok.fil: Is a directory\n"},
        // The records cannot be made durable (the step history, written
        // first): the clock stays, and under /q the console says nothing
        // (stderr does).
        Fault{"RecordCannotBeWrittenQuiet",
              {kRemote, "/q"},
              {{"binkley.log", kSession}},
              nullptr,
              2,
              "",
              "",
              {{"MEROL_SIM_FSYNC_ERRNO", "28"}},
              "merol: can't write clocksteps.txt: No space left on device\n"}),
    FaultName);

// A full disk under the activity log loses the run's entry, nothing else: the
// run sets the clock, says on the console what it says without the limit,
// and tells on stderr what was lost.
TEST(FullDisk, ActivityLogFull) {
  const std::string old =
      Repeat("\r\nMerol 0.C - Dec 22 03:32:33 2026\r\n^ End Merol Dec 22 03:32:33 2026\r\n", 2000);
  Invocation free{{kRemote, "/L"}, {{"binkley.log", kSession}, {"MEROL.LOG", old}}};
  Outcome unlimited = RunMerol(free);
  ASSERT_EQ(unlimited.status, 8);

  Invocation full = free;
  full.prepare = FileSizeLimit(old.size());
  Outcome o = RunMerol(full);
  EXPECT_EQ(o.status, 8);
  EXPECT_EQ(o.out, unlimited.out);
  EXPECT_EQ(o.err, "merol: can't write MEROL.LOG: File too large\n");
  EXPECT_EQ(o.File("MEROL.LOG"), old);
  EXPECT_EQ(o.File("lastclok.fil"), "1797956564");
  EXPECT_EQ(o.clock, unlimited.clock);
}

// A record that is a link is not read through, nor replaced: the run ends
// before the clock, the link and the file it points to are left as they were.
TEST(Obstacles, RecordThatIsALink) {
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling" : "to a file");
    Invocation run{{kRemote, "/q"}, {{"binkley.log", kSession}}};
    if (!dangling) run.files["elsewhere"] = "1797990000";
    run.prepare = [] { symlink("elsewhere", "lastclok.fil"); };
    Outcome o = RunMerol(run);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "merol: can't open lastclok.fil: a symbolic link, not followed\n");
    EXPECT_EQ(o.clock, 1797996753);
    EXPECT_FALSE(o.Has("lastclok.fil"));
    EXPECT_EQ(o.File("elsewhere"), dangling ? "" : "1797990000");
    EXPECT_EQ(o.Has("elsewhere"), !dangling);
  }
}

}  // namespace
