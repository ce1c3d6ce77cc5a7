// The mailer log stage: the working copy and its failures, the session
// search, its records and its outcomes (4, 3, 5). Every case also checks that
// the mailer log is left as it was and that no working copy stays behind.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <strings.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/harness.h"

namespace {

// Address the tests look for. It stands in the second line of kLog, so a search for it succeeds
// there, while 2:250/9 stands in none of the logs and serves wherever a failed search is wanted.
const std::string kRemote = "2:250/1";
const std::string kOurs = "6b2aa3d0", kThem = "6b2aa3d4";  // 1797956560, 1797956564
// The second value of kLog's exchange line in decimal, the form in which lastclok.fil holds it. A
// case that puts this text in lastclok.fil expects status 5, so it has to be changed together with
// the hex value in kLog.
const std::string kThemDecimal = "1797956564";

// One complete session in four lines, each ended by a newline. Expected messages such as
// "searching through 4 lines" depend on that count, and EarlierExchangeLineCounts cuts the text at
// its last '+', which must remain the start of the closing line.
const std::string kLog =
    "+ 23 Dec 03:20:00 BINK Begin, BinkleyTerm\n"
    "+ 23 Dec 03:30:01 BINK Remote 2:250/1, Fido Hub\n"
    ": 23 Dec 03:30:02 BINK Merol: 6b2aa3d0 / 6b2aa3d4\n"
    "+ 23 Dec 03:31:00 BINK End of connection\n";

// The two opening records of a search for kRemote in binkley.log, in the order they are written.
// Cases with another address or another log spell these records out instead.
const std::string kLookIn = "# Look in  - binkley.log\n# Look for - 2:250/1\n";

// One run and what it must leave behind. The cases fill it by position, so a new field belongs at
// the end and needs a default. A case that gives prepare must first give the list of working
// copies, which is why several have an empty {} there.
struct Case {
  std::string name;
  std::vector<std::string> args;
  // File name to content, as it lies in the run's directory at the start. The same map is read
  // again after the run as the expected content, so a case describes its files once.
  std::map<std::string, std::string> files;
  // Expected exit status. The tables use 0 for a search that found something new, 2 for a file
  // that can't be opened or written, 3 for no exchange line, 4 for no session and 5 for nothing
  // new. Statuses 6 and 8 have tests of their own.
  int status;
  std::string out;                              // "~": not compared (the adjustment decision's)
  std::string log;                              // MEROL.LOG, whole; or, after a "~", the search's part of it
  std::vector<std::string> workingCopies = {};  // mrol* names left afterwards
  // Handed to the run unchanged, null when there is nothing to prepare. The functions given here
  // use relative names such as "logs" and ".", so they count on the run's directory being the
  // current one when they are called.
  std::function<void()> prepare = nullptr;
};
// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The part of the activity log the search writes: up to the summary records,
// before the exchange record of the adjustment decision.
std::string SearchPart(const std::string& log) {
  // The text stops before the ending of the word, so that it matches both "Search object found"
  // and "Search objects found", the form written when /o names a second object.
  size_t summary = log.find("+ Search object");
  // A search that failed writes no summary. The whole log then goes back to the caller, and the
  // failed comparison shows everything that was written.
  if (summary == std::string::npos) return log;
  // The first record after the summary that begins with '#' ends the search's part. Records in
  // between with other marks stay in: after "+ Search object found 1 time" come "- CmdLine -60
  // from remote" and even the unmarked "CmdLine +3600 to remote".
  size_t next = log.find("\n#", summary);
  // Adding 1 keeps the newline that ends the last search record and drops the '#' after it, so
  // that expected texts can end in "\n" like any other record.
  return next == std::string::npos ? log : log.substr(0, next + 1);
}

// Names come in the order of outcome.entries, and callers compare them as a vector, so a case
// expecting several leftovers would have to list them in that order. The present cases expect one
// name at most.
std::vector<std::string> WorkingCopiesLeft(const Outcome& outcome) {
  std::vector<std::string> left;
  for (const std::string& name : outcome.entries)
    if (name.compare(0, 4, "mrol") == 0) left.push_back(name);
  return left;
}

// The mailer log and every other file the case put there are unchanged,
// except the activity log and the last-update record.
void ExpectFilesKept(const Invocation& invocation, const Outcome& outcome) {
  // Goes over the files the case supplied, not over those found afterwards. A file that the run
  // adds is therefore not noticed here; a test that cares, like the one for "pwned", has to ask
  // for it.
  for (const auto& file : invocation.files) {
    if (file.first == "MEROL.LOG" || file.first == "lastclok.fil") continue;
    // Supplied files under working copy names are meant to disappear, so they can't be held to
    // their old content. WorkingCopiesLeft covers them instead: PlantedFiles supplies three and
    // expects an empty list.
    if (file.first.compare(0, 4, "mrol") == 0) continue;  // a leftover, removed
    // Existence is checked apart from the content, so that a file that is gone is reported as gone
    // and not just as a difference in text.
    EXPECT_TRUE(outcome.Has(file.first)) << file.first;
    EXPECT_EQ(outcome.File(file.first), file.second) << file.first;
  }
}

// Runs one case and compares status, screen output, activity log, leftovers and files, in that
// order. These are EXPECT checks, so one wrong value doesn't hide the others, and the outcome goes
// back to the caller for further checks of its own.
Outcome Check(const Case& c) {
  Invocation invocation{c.args, c.files};
  invocation.prepare = c.prepare;
  Outcome o = RunMerol(invocation);
  // What the run wrote to its error stream is shown with a wrong status, as it often holds the
  // only reason for an unexpected end.
  EXPECT_EQ(o.status, c.status) << o.err;
  if (c.out != "~") {
    EXPECT_EQ(o.out, c.out);
  }
  // An empty expected log is not a wildcard: it takes the other branch and demands that nothing
  // was logged. With a leading "~" the rest of the text is compared with the search's part alone,
  // because the records after it belong to the adjustment decision.
  if (!c.log.empty() && c.log[0] == '~') {
    EXPECT_EQ(SearchPart(o.Log()), c.log.substr(1));
  } else {
    EXPECT_EQ(o.Log(), c.log);
  }
  EXPECT_EQ(WorkingCopiesLeft(o), c.workingCopies);
  ExpectFilesKept(invocation, o);
  return o;
}

// One fixture serves all the tables. Each INSTANTIATE_TEST_SUITE_P adds its own prefix, so a case
// runs as, for example, WorkingCopy/SearchCase.Run/NamedLogMissing, and the same case name may
// occur in two tables.
class SearchCase : public testing::TestWithParam<Case> {};
TEST_P(SearchCase, Run) { Check(GetParam()); }
// Googletest takes these names as part of the test name: they must be unique within a table and
// consist of letters, digits and underscores. A blank or a dash in Case::name would stop the test
// program.
std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// Root ignores permission bits; these runs go without that privilege, so
// that a directory the test makes unwritable or unsearchable is so for Merol.
void WithoutFilePrivilege() {
  // Dropping a capability from the bounding set takes effect at the next execve, where it limits
  // what root receives, so this has to come before the program under test is started. For an
  // ordinary user the call fails, which does no harm, since such a user doesn't hold the privilege
  // anyway.
  prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
  // The first capability bypasses read, write and search checks, this one read and directory
  // search alone. Both must go, or a directory of mode 0600 could still be searched by root.
  prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

// Mode 0555 lets existing files be opened but no new name be created, which is why those cases
// supply an empty MEROL.LOG and the lock file beforehand. Mode 0600 lacks the execute bit, so that
// not even existing names can be reached.
std::function<void()> InDirectoryOfMode(mode_t mode) {
  // Captured by value, because the function runs long after InDirectoryOfMode has returned.
  return [mode] {
    chmod(".", mode);
    WithoutFilePrivilege();
  };
}

// Files grow to at most this many bytes; the signal that would end the run
// is ignored, so that the write fails instead.
std::function<void()> FileSizeLimit(rlim_t bytes) {
  // The write failure cases copy kLog 2001 times over: 181 bytes each, 362181 in all, far beyond
  // the limit of 100000 they set. The copy therefore starts well and fails on the way, leaving a
  // partial file to be removed.
  return [bytes] {
    // An ignored signal stays ignored across execve, whereas a handler set here would be reset to
    // the default action, which ends the process.
    signal(SIGXFSZ, SIG_IGN);
    // The limit holds for every file the run writes, the activity log included. It must leave room
    // for those few records, or the failure could not be logged as the cases expect.
    struct rlimit limit = {bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
}

// The name is one of those tried when the command line gives no log, so a case using this needs no
// log argument. Cases that name nolog.log use it too, to show that a missing named log is not
// replaced by the one lying there.
std::map<std::string, std::string> Log(const std::string& text) { return {{"binkley.log", text}}; }

// ---------------------------------------------------------------------------
// The working copy stage and its failures.

INSTANTIATE_TEST_SUITE_P(
    WorkingCopy, SearchCase,
    testing::Values(
        Case{"NamedLogMissing",
             {kRemote, "nolog.log", "/L"},
             Log(kLog),
             2,
             kBanner + "Can't open nolog.log.. (2)\n",
             kLogHeader + "! Open failed on nolog.log (2)\n" + kLogEnd},
        Case{"NamedLogMissingQuiet",
             {kRemote, "nolog.log", "/L", "/q"},
             Log(kLog),
             2,
             "",
             kLogHeader + "! Open failed on nolog.log (2)\n" + kLogEnd},
        Case{"NoLogAtAll",
             {kRemote, "/L"},
             {},
             2,
             kBanner + "Can't open NotFound.Log.. (2)\n",
             kLogHeader + "! Open failed on NotFound.Log (2)\n" + kLogEnd},
        Case{"NoLogAtAllWithoutActivityLog",
             {kRemote},
             {},
             2,
             kBanner + "Can't open NotFound.Log.. (2)\n",
             ""},
        // Only the copy is made from NotFound.Log: the mailer log name, which
        // the search's messages and the failure of the copy show, stays empty.
        Case{"AFileCalledNotFound",
             {"2:250/9", "/L"},
             {{"NotFound.Log", kLog}},
             4,
             kBanner + "Couldn't find 2:250/9\nIn searching through 4 lines of  (4)\n",
             kLogHeader + "# Look in  - \n# Look for - 2:250/9\n! Search failed on 2:250/9\n" + kLogEnd},
        Case{"AFileCalledNotFoundWithoutExchange",
             {kRemote, "/L"},
             {{"NotFound.Log", "+ Remote 2:250/1\n"}},
             3,
             kBanner + "No Merol: <hextime> / <hextime> for 2:250/1 in  (3)\n",
             kLogHeader + "# Look in  - \n# Look for - 2:250/1\n! No exchange line for 2:250/1 (3)\n" +
                 kLogEnd},
        // The lock file is there already: the run gets as far as the copy.
        Case{"CopyOfNotFoundCannotBeCreated",
             {kRemote, "/L"},
             {{"NotFound.Log", kLog}, {"MEROL.LOG", ""}, {"lastclok.lck", ""}},
             2,
             kBanner + "Can't open .. (2)\n",
             kLogHeader,
             {},
             InDirectoryOfMode(0555)},
        Case{"DosCopyOfAMissingLog",
             {kRemote, "nolog.log", "/d", "/L"},
             Log(kLog),
             2,
             kBanner + "Can't open mrolAA.AAA.. (2)\n",
             kLogHeader + "* Dos level Copy\n! Open failed on mrolAA.AAA (2)\n" + kLogEnd},
        Case{"DosCopyOfNothing",
             {kRemote, "/d", "/L", "/q"},
             {},
             2,
             "",
             kLogHeader + "* Dos level Copy\n! Open failed on mrolAA.AAA (2)\n" + kLogEnd},
        // A directory that takes no new file: the copy cannot be created.
        Case{"CopyCannotBeCreated",
             {kRemote, "/L"},
             {{"binkley.log", kLog}, {"MEROL.LOG", ""}, {"lastclok.lck", ""}},
             2,
             kBanner + "Can't open binkley.log.. (2)\n",
             kLogHeader,
             {},
             InDirectoryOfMode(0555)},
        Case{"CopyCannotBeCreatedQuiet",
             {kRemote, "/L", "/q"},
             {{"binkley.log", kLog}, {"MEROL.LOG", ""}, {"lastclok.lck", ""}},
             2,
             "",
             kLogHeader,
             {},
             InDirectoryOfMode(0555)},
        Case{"DosCopyCannotBeCreated",
             {kRemote, "/d", "/L"},
             {{"binkley.log", kLog}, {"MEROL.LOG", ""}, {"lastclok.lck", ""}},
             2,
             kBanner + "Can't open mrolAA.AAA.. (2)\n",
             kLogHeader + "* Dos level Copy\n! Open failed on mrolAA.AAA (2)\n" + kLogEnd,
             {},
             InDirectoryOfMode(0555)},
        // Full disk: the partial copy goes.
        Case{"WriteFails",
             {kRemote, "/L"},
             Log(kLog + Repeat(kLog, 2000)),
             2,
             kBanner + "Can't write mrolAA.AAA.. (2)\n",
             kLogHeader + "! Write failed on mrolAA.AAA (2)\n" + kLogEnd,
             {},
             FileSizeLimit(100000)},
        Case{"WriteFailsQuiet",
             {kRemote, "/L", "/q"},
             Log(kLog + Repeat(kLog, 2000)),
             2,
             "",
             kLogHeader + "! Write failed on mrolAA.AAA (2)\n" + kLogEnd,
             {},
             FileSizeLimit(100000)},
        Case{"LogIsADirectory",
             {kRemote, "logs", "/L"},
             {},
             2,
             kBanner + "Can't open logs.. (2)\n",
             kLogHeader + "! Open failed on logs (2)\n" + kLogEnd,
             {},
             [] { mkdir("logs", 0755); }},
        Case{"DosCopyOfADirectory",
             {kRemote, "logs", "/d", "/L"},
             {},
             2,
             kBanner + "Can't open logs.. (2)\n",
             kLogHeader + "* Dos level Copy\n! Open failed on logs (2)\n" + kLogEnd,
             {},
             [] { mkdir("logs", 0755); }},
        // Left behind by an earlier run: the next free name is used, and the
        // file is neither written nor removed.
        // Files under working copy names are a killed run's leftovers: the run
        // passes them over for its own name, and removes them under the lock.
        Case{"PlantedFile",
             {kRemote, "nolog.log", "/d"},
             {{"mrolAA.AAA", "planted\n"}},
             2,
             kBanner + "Can't open mrolAA.AAB.. (2)\n",
             "",
             {}},
        Case{"PlantedFiles",
             {kRemote, "nolog.log", "/d"},
             {{"mrolAA.AAA", "planted\n"}, {"mrolAA.AAB", ""}, {"mrolAA.AAD", ""}},
             2,
             kBanner + "Can't open mrolAA.AAC.. (2)\n",
             "",
             {}},
        Case{"PlantedDanglingLink",
             {kRemote, "nolog.log", "/d"},
             {},
             2,
             kBanner + "Can't open mrolAA.AAB.. (2)\n",
             "",
             {"mrolAA.AAA"},
             [] { symlink("elsewhere", "mrolAA.AAA"); }},
        Case{"PlantedLinkBlockCopy",
             {"2:250/9", "/L"},
             {{"binkley.log", kLog}, {"target", "kept\n"}},
             4,
             kBanner + "Couldn't find 2:250/9\nIn searching through 4 lines of binkley.log (4)\n",
             kLogHeader + "# Look in  - binkley.log\n# Look for - 2:250/9\n! Search failed on 2:250/9\n" +
                 kLogEnd,
             {"mrolAA.AAA"},
             [] { symlink("target", "mrolAA.AAA"); }},
        Case{"PlantedLinkDosCopy",
             {"2:250/9", "/L", "/d"},
             {{"binkley.log", kLog}, {"target", "kept\n"}},
             4,
             kBanner + "Couldn't find 2:250/9\nIn searching through 4 lines of binkley.log (4)\n",
             kLogHeader +
                 "* Dos level Copy\n# Look in  - binkley.log\n# Look for - 2:250/9\n"
                 "! Search failed on 2:250/9\n" +
                 kLogEnd,
             {"mrolAA.AAA"},
             [] { symlink("target", "mrolAA.AAA"); }},
        // The copy program gets the names as they are, never through a shell.
        Case{"DosCopyOfADashName",
             {kRemote, "-x", "/d", "/n", "/L"},
             {{"-x", kLog}},
             0,
             "~",
             "~" + kLogHeader +
                 "* Dos level Copy\n# Look in  - -x\n# Look for - 2:250/1\n+ Search object found 1 time\n"},
        Case{"DosCopyOfANameWithBlanks",
             {kRemote, "my log $(touch x).log", "/d", "/n", "/L"},
             {{"my log $(touch x).log", kLog}},
             0,
             "~",
             "~" + kLogHeader +
                 "* Dos level Copy\n# Look in  - my log $(touch x).log\n# Look for - 2:250/1\n"
                 "+ Search object found 1 time\n"},
        Case{"DosCopyOfALongName",
             {kRemote, Repeat("long", 30) + ".log", "/d", "/n", "/L"},
             {{Repeat("long", 30) + ".log", kLog}},
             0,
             "~",
             "~" + kLogHeader + "* Dos level Copy\n# Look in  - " + Repeat("long", 30) +
                 ".log\n# Look for - 2:250/1\n+ Search object found 1 time\n"}),
    CaseName);

// Without execute permission on the directory no name in it can be tested:
// no free name. Nothing reaches the activity log, which lies elsewhere.
TEST(WorkingCopy, NoFreeName) {
  // An array and not a pointer to a literal, because mkstemp writes the chosen name over the X's.
  // The file lies outside the run's directory, since nothing inside that directory can be opened
  // once its mode is 0600.
  char path[] = "/tmp/merol-search-log-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // Quiet mode takes away the banner but not this error: the fatal message is expected on the
  // screen both times, unlike the open and write failures, which /q silences.
  for (bool quiet : {false, true}) {
    Invocation run{{kRemote, "/L" + std::string(path)}, Log(kLog)};
    if (quiet) run.args.push_back("/q");
    // Read and write without execute: names could be listed but not looked up. Each test of a
    // candidate name fails with "Permission denied", the text expected on the error stream below.
    run.prepare = InDirectoryOfMode(0600);
    Outcome o = RunMerol(run);
    EXPECT_EQ(o.status, 6);
    EXPECT_EQ(o.out, (quiet ? "" : kBanner) + "\nFatal error on temporary file creation.. (6)\n");
    EXPECT_EQ(o.err, "merol: can't make a working copy in this directory: Permission denied\n");
    // Read directly, because the outcome's own view covers the run's directory. The file was
    // created empty and must still be so: the run ends before its header record is written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), "");
    EXPECT_EQ(o.File("binkley.log"), kLog);
  }
  unlink(path);
}

// The copy program's report goes nowhere, and a file name is no command.
TEST(WorkingCopy, DosCopyStartsNoShell) {
  // Handed to a shell, this name would end a command at the semicolon and run "touch pwned" as the
  // next one. The file of that name is the trace looked for below, while status 0 shows that the
  // whole name was copied as one file.
  Outcome o =
      Check(Case{"", {kRemote, "a;touch pwned", "/d", "/n", "/q"}, {{"a;touch pwned", kLog}}, 0, "", ""});
  EXPECT_FALSE(o.Has("pwned"));
  EXPECT_EQ(o.err, "");
}

// Both ways of copying give the search the same lines: carriage returns
// dropped, the data ending at the first end-of-file mark.
TEST(WorkingCopy, BothCopiesReadTheSameLines) {
  // A second session with other values, placed after the end-of-file mark. A copy that read past
  // the mark would find two sessions instead of one and take 00000001 / 00000002 as the latest
  // exchange, so both the summary and the values would differ.
  const std::string later =
      "+ 23 Dec 03:40:00 BINK Remote 2:250/1\n: 23 Dec 03:40:01 BINK Merol: 00000001 / 00000002\n";
  // In order: carriage returns with a mark at the end, the same with data after the mark, plain
  // newlines with data between two marks, and carriage returns without a mark. Each must read like
  // the plain kLog.
  const std::string logs[] = {WithCrLf(kLog) + "\x1a", WithCrLf(kLog) + "\x1a" + WithCrLf(later),
                              kLog + "\x1a" + later + "\x1a", WithCrLf(kLog)};
  // The reference for a found session: plain newlines, no mark, copied without /d. The variants
  // are compared with its output instead of a fixed text, so the test doesn't depend on how the
  // adjustment decision words its results.
  Outcome plain = RunMerol({{kRemote, "/n", "/L"}, Log(kLog)});
  // The reference for a failed search. Its message gives the number of lines read, 4, so a variant
  // read past its mark would show up as 6.
  Outcome none = RunMerol({{"2:250/9", "/L"}, Log(kLog)});
  // The reference itself is checked first. Otherwise every run could fail in the same way and the
  // comparisons below would still agree.
  ASSERT_EQ(plain.status, 0);
  ASSERT_NE(plain.Log().find("# Merol: (6b2aa3d0 / 6b2aa3d4)\n"), std::string::npos) << plain.Log();
  for (const std::string& log : logs) {
    for (bool dosCopy : {false, true}) {
      SCOPED_TRACE(log + (dosCopy ? " /d" : ""));
      std::vector<std::string> args = {kRemote, "/n", "/L"};
      if (dosCopy) args.push_back("/d");
      Outcome found = RunMerol({args, Log(log)});
      EXPECT_EQ(found.status, 0);
      EXPECT_EQ(found.out, plain.out);
      std::string expected = plain.Log();
      // The record of the /d switch comes straight after the header, so inserting it at the
      // header's length turns the reference log into the one expected. Nothing else may differ
      // between the two ways of copying.
      if (dosCopy) expected.insert(kLogHeader.size(), "* Dos level Copy\n");
      EXPECT_EQ(found.Log(), expected);
      // Carriage returns and marks are dropped for the search, not from the mailer log, which must
      // keep them byte for byte.
      EXPECT_EQ(found.File("binkley.log"), log);
      EXPECT_EQ(WorkingCopiesLeft(found), std::vector<std::string>());

      // Only the address is replaced; the other switches stay, so that the same way of copying is
      // now tried with a failing search.
      args[0] = "2:250/9";
      Outcome missing = RunMerol({args, Log(log)});
      EXPECT_EQ(missing.status, 4);
      EXPECT_EQ(missing.out, none.out);
    }
  }
}

// Where the kernel will not copy the log itself (a log on another file
// system, a special file), reads and writes copy it:
// the search sees the same lines. A log of several megabytes goes through
// the kernel's copy in more than one stretch.
TEST(WorkingCopy, EveryWayOfCopyingReadsTheSameLines) {
  // Each line is 32 bytes, so 200000 of them make 6400000. The session is appended after them,
  // which means it is found only if the copy reaches the very end of the log.
  const std::string filler = Repeat("* 23 Dec 03:10:00 BINK Connect\r\n", 200000);  // 6.4 MB
  const std::string log = filler + WithCrLf(kLog);
  // The filler plus the four lines of kLog, 200004. A failing search reads the whole log and
  // prints this number, so a stretch of the copy lost or written twice would change it.
  const std::string lines = std::to_string(200000 + 4);
  Outcome here = RunMerol({{"2:250/9"}, Log(log)});
  EXPECT_EQ(here.status, 4);
  EXPECT_EQ(here.out,
            kBanner + "Couldn't find 2:250/9\nIn searching through " + lines + " lines of binkley.log (4)\n");
  // The count alone would not show damaged text. This run checks that the exchange values in the
  // last lines arrive intact.
  Outcome found = RunMerol({{kRemote, "/n", "/L"}, Log(log)});
  EXPECT_EQ(found.status, 0);
  EXPECT_NE(found.Log().find("# Merol: (6b2aa3d0 / 6b2aa3d4)\n"), std::string::npos) << found.Log();

  // Files under /proc report a size of 0 although reading them gives text. A copy that relied on
  // the size would be empty and the message would say 0 lines; the expected 1 shows that it is
  // read to its end.
  Outcome special = RunMerol({{"2:250/9", "/proc/version"}});
  EXPECT_EQ(special.status, 4);
  EXPECT_EQ(special.out,
            kBanner + "Couldn't find 2:250/9\nIn searching through 1 lines of /proc/version (4)\n");

  // Equal device numbers would mean that the copy doesn't cross from one file system to another,
  // and the rest would test nothing new. The skip comes this late so that the checks above run on
  // every machine.
  struct stat shm, scratch;
  if (stat("/dev/shm", &shm) != 0 || stat(testing::TempDir().c_str(), &scratch) != 0 ||
      shm.st_dev == scratch.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  std::string elsewhere = "/dev/shm/merol-e2e-XXXXXX";
  // Mkstemp replaces the X's in the string itself, so elsewhere holds the real path from here on
  // and can go to the runs and into the expected message.
  int fd = mkstemp(&elsewhere[0]);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, log.data(), log.size()), static_cast<ssize_t>(log.size()));
  close(fd);
  Outcome away = RunMerol({{"2:250/9", elsewhere}});
  Outcome awayFound = RunMerol({{kRemote, elsewhere, "/n", "/L"}});
  // Removed right after the second run and before the results are looked at, so that the large
  // file stays no longer than needed whatever the checks say.
  unlink(elsewhere.c_str());
  EXPECT_EQ(away.status, 4);
  EXPECT_EQ(away.out, kBanner + "Couldn't find 2:250/9\nIn searching through " + lines + " lines of " +
                          elsewhere + " (4)\n");
  EXPECT_EQ(awayFound.status, 0);
  EXPECT_NE(awayFound.Log().find("# Merol: (6b2aa3d0 / 6b2aa3d4)\n"), std::string::npos) << awayFound.Log();
}

// The discovery tries the DOS names in their order; a named log wins.
TEST(WorkingCopy, DiscoveryOrder) {
  // The number of lines tells the files apart: each file in a group has a different count, so the
  // number in the message shows which one was really read, whatever name is printed.
  auto lines = [](int count) { return Repeat("+ 23 Dec 03:00:00 BINK Begin\n", count); };
  struct Order {
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    std::string used;
    int lines;
  };
  // The first four entries each leave out the winner of the one before, so the next name in the
  // order has to take over: binkley.log, mailer.log, fd.log, max.log. The fifth has the name in
  // capitals, and the last two name a log that must win over binkley.log, with and without /d.
  const Order orders[] = {
      {{{"binkley.log", lines(1)}, {"mailer.log", lines(2)}, {"fd.log", lines(3)}, {"max.log", lines(4)}},
       {},
       "Binkley.log",
       1},
      {{{"mailer.log", lines(2)}, {"fd.log", lines(3)}, {"max.log", lines(4)}}, {}, "mailer.log", 2},
      {{{"fd.log", lines(3)}, {"max.log", lines(4)}}, {}, "fd.log", 3},
      {{{"max.log", lines(4)}}, {}, "max.log", 4},
      {{{"BINKLEY.LOG", lines(5)}, {"mailer.log", lines(2)}}, {}, "Binkley.log", 5},
      {{{"binkley.log", lines(1)}, {"other.log", lines(6)}}, {"other.log"}, "other.log", 6},
      {{{"binkley.log", lines(1)}, {"other.log", lines(6)}}, {"other.log", "/d"}, "other.log", 6}};
  for (const Order& order : orders) {
    // An address that is in none of the files, so each run ends with the message that gives both
    // the log's name and its line count.
    std::vector<std::string> args = {"2:250/9"};
    args.insert(args.end(), order.args.begin(), order.args.end());
    Outcome o = RunMerol({args, order.files});
    SCOPED_TRACE(order.used);
    EXPECT_EQ(o.status, 4);
    std::string expectedTail = " lines of " + order.used + " (4)\n";
    // Takes as many characters from the end as the expected text has, 21 for " lines of fd.log
    // (4)\n". The minimum keeps the start from going below zero, which would wrap round and make
    // substr throw when the output is shorter than that.
    std::string tail = o.out.substr(o.out.size() - std::min(o.out.size(), expectedTail.size()));
    // Compared without regard to case: the entries expect "Binkley.log" whether the file is called
    // binkley.log or BINKLEY.LOG, and the spelling printed is left open.
    EXPECT_EQ(strcasecmp(tail.c_str(), expectedTail.c_str()), 0) << o.out;
    // The words before the number are part of the text looked for, so that a count of 1 can't be
    // matched by the end of a longer number such as 11.
    EXPECT_NE(o.out.find("In searching through " + std::to_string(order.lines) + " lines of "),
              std::string::npos)
        << o.out;
    // This test calls RunMerol itself and not Check, so the checks on kept files and leftover
    // copies have to be repeated here.
    for (const auto& file : order.files) EXPECT_EQ(o.File(file.first), file.second);
    EXPECT_EQ(WorkingCopiesLeft(o), std::vector<std::string>());
  }
}

// ---------------------------------------------------------------------------
// The session search: records and outcomes.

const std::string kNoSession2 = "Couldn't find 2:250/9\nIn searching through 4 lines of binkley.log (4)\n";

// The loop stops at 10 because its index is the last digit of the seconds. Without its final
// newline the same text is expected to count as 9 lines: an unfinished last line isn't counted.
// Long lines count by pieces of 254 characters: 600 x's and a newline make 3, and 250 y's with the
// address make 2, hence the 5 expected by LongLinesCountByPieces, where the cut also splits the
// address into "2:25" and "0/1".
std::string TenLines() {
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "+ 23 Dec 03:00:0" + std::to_string(i) + " BINK line\n";
  return ten;
}

// A session whose one exchange line has the text given.
std::string SessionWithExchange(const std::string& text) {
  // The exchange goes on a line of its own after the start line, because one on the start line
  // itself doesn't count, as ExchangeOnlyOnTheStartLine shows.
  return "+ 23 Dec 03:30:01 BINK Remote 2:250/1\n: 23 Dec 03:30:09 BINK Merol: " + text + "\n";
}

// An exchange line that a read of 254 characters cuts after the delimiter:
// its first piece has no them, its second no keyword.
const std::string kCutAtThePiece = [] {
  std::string piece = ": 23 Dec 03:30:09 BINK ";
  // The filler makes the piece exactly 254 characters: 23 of prefix, 212 x's and 19 for " Merol:
  // 6b2b3c11 / ". A change to either text must be matched by these numbers, or the cut would fall
  // elsewhere and the line might become a valid exchange.
  piece += std::string(254 - piece.size() - 19, 'x') + " Merol: 6b2b3c11 / ";
  // This value opens the second piece, where no keyword precedes it. Neither piece is then an
  // exchange line, and the cases using this text expect status 3 or the result of an earlier
  // session.
  return piece + "6b2b3c5c\n";
}();

// The second exchange is one higher than the first, 1797956565 against 1797956564, and has no
// blanks around its slash. With the first value in lastclok.fil the log therefore still holds
// something new, which NothingNewInLaterSessionsOnly relies on for its status 0.
const std::string kTwoSessions =
    kLog + "+ 23 Dec 03:34:59 BINK Ring\n" +
    "+ 23 Dec 03:35:00 BINK Remote 2:250/1 again\n: 23 Dec 03:35:01 BINK Merol: 6b2aa3d0/6b2aa3d5\n";

// Status 5 depends on the value after any offset: with /a3600, 1797956564 becomes 1797960164, the
// record that NothingNewWithTheOffset supplies. Values are signed 32-bit numbers here, so ffffffff
// equals a record of -1. The 65537 lines of LineCountDoesNotWrap are one more than 16 bits can
// count twice over from zero: a 16-bit counter would show 1.
INSTANTIATE_TEST_SUITE_P(
    Outcome, SearchCase,
    testing::Values(
        Case{"NoSession",
             {"2:250/9", "/L"},
             Log(kLog),
             4,
             kBanner + kNoSession2,
             kLogHeader + "# Look in  - binkley.log\n# Look for - 2:250/9\n! Search failed on 2:250/9\n" +
                 kLogEnd},
        Case{"NoSessionQuiet",
             {"2:250/9", "/L", "/q"},
             Log(kLog),
             4,
             "",
             kLogHeader +
                 "* Quiet\n# Look in  - binkley.log\n# Look for - 2:250/9\n! Search failed on 2:250/9\n" +
                 kLogEnd},
        Case{"NoSessionEitherObject",
             {"2:250/9", "/oJoe_Sysop", "/L"},
             Log(kLog),
             4,
             kBanner + "Couldn't find 2:250/9\nCouldn't find Joe Sysop\nIn searching through 4 lines of "
                       "binkley.log (4)\n",
             kLogHeader +
                 "# Look in  - binkley.log\n# Look for - 2:250/9\n& Look for - Joe Sysop\n"
                 "! Search failed on 2:250/9\n! Search failed on Joe Sysop (4)\n" +
                 kLogEnd},
        Case{"EmptyLog",
             {kRemote},
             Log(""),
             4,
             kBanner + "Couldn't find 2:250/1\nIn searching through 0 lines of binkley.log (4)\n",
             ""},
        Case{"TenLines",
             {kRemote},
             Log(TenLines()),
             4,
             kBanner + "Couldn't find 2:250/1\nIn searching through 10 lines of binkley.log (4)\n",
             ""},
        Case{"TenLinesTheLastWithoutNewline",
             {kRemote},
             Log(TenLines().substr(0, TenLines().size() - 1)),
             4,
             kBanner + "Couldn't find 2:250/1\nIn searching through 9 lines of binkley.log (4)\n",
             ""},
        Case{"LongLinesCountByPieces",
             {kRemote},
             Log(Repeat("x", 600) + "\n" + Repeat("y", 250) + "2:250/1\n"),
             4,
             kBanner + "Couldn't find 2:250/1\nIn searching through 5 lines of binkley.log (4)\n",
             ""},
        Case{"LineCountDoesNotWrap",
             {kRemote},
             Log(Repeat("+ BINK line\n", 65537)),
             4,
             kBanner + "Couldn't find 2:250/1\nIn searching through 65537 lines of binkley.log (4)\n",
             ""},
        Case{"SpacedAndRawForms",
             {"Joe_Sysop", "/n", "/L"},
             Log("+ Remote Joe Sysop\n Merol: 1/2\n  RING\n+ Remote Joe_Sysop\n Merol: 1/3\n"),
             0,
             "~",
             "~" + kLogHeader +
                 "# Look in  - binkley.log\n# Look for - Joe Sysop\n+ Search object found 2 times\n"},
        // Sessions but no exchange line.
        Case{"NoExchangeLine",
             {kRemote, "/L"},
             Log("+ Remote 2:250/1\n+ Hangup\n"),
             3,
             kBanner + "No Merol: <hextime> / <hextime> for 2:250/1 in binkley.log (3)\n",
             kLogHeader + kLookIn + "! No exchange line for 2:250/1 (3)\n" + kLogEnd},
        Case{"NoExchangeLineQuiet",
             {kRemote, "/L", "/q"},
             Log("+ Remote 2:250/1\n+ Hangup\n"),
             3,
             "",
             kLogHeader + "* Quiet\n" + kLookIn + "! No exchange line for 2:250/1 (3)\n" + kLogEnd},
        Case{"NoExchangeLineOtherKeyword",
             {"Joe_Sysop", "/*Time_is:", "/L"},
             Log("+ Remote Joe Sysop\n Merol: 1/2\n"),
             3,
             kBanner + "No Timeis: <hextime> / <hextime> for Joe Sysop in binkley.log (3)\n",
             kLogHeader +
                 "# Look in  - binkley.log\n# Look for - Joe Sysop\n! No exchange line for Joe Sysop (3)\n" +
                 kLogEnd},
        Case{"ExchangeOnlyOnTheStartLine",
             {kRemote, "/L", "/q"},
             Log("+ Remote 2:250/1 Merol: 1/2\n"),
             3,
             "",
             kLogHeader + "* Quiet\n" + kLookIn + "! No exchange line for 2:250/1 (3)\n" + kLogEnd},
        Case{"ExchangeOnlyOnTheEndingLine",
             {kRemote, "/L", "/q"},
             Log("+ Remote 2:250/1\n+ BINK Dialing 2:250/2 Merol: 1/2\n"),
             3,
             "",
             kLogHeader + "* Quiet\n" + kLookIn + "! No exchange line for 2:250/1 (3)\n" + kLogEnd},
        // An exchange line whose ours or them holds no hex digit is none: the
        // run ends as the log without it would, with 3 or by an earlier one.
        Case{"ThemMissingIsNoExchangeLine",
             {kRemote, "/L"},
             Log(SessionWithExchange("6b2b3c11 / ")),
             3,
             kBanner + "No Merol: <hextime> / <hextime> for 2:250/1 in binkley.log (3)\n",
             kLogHeader + kLookIn + "! No exchange line for 2:250/1 (3)\n" + kLogEnd},
        Case{"OursMissingIsNoExchangeLine",
             {kRemote, "/q"},
             Log(SessionWithExchange(" / 6b2b3c5c")),
             3,
             "",
             ""},
        Case{"CutAtThePieceIsNoExchangeLine",
             {kRemote, "/q"},
             Log("+ 23 Dec 03:30:01 BINK Remote 2:250/1\n" + kCutAtThePiece),
             3,
             "",
             ""},
        Case{"KeywordWithoutItsColon",
             {kRemote, "/*Merol", "/L"},
             Log(kLog),
             3,
             kBanner + "No Merol <hextime> / <hextime> for 2:250/1 in binkley.log (3)\n",
             kLogHeader + kLookIn + "! No exchange line for 2:250/1 (3)\n" + kLogEnd},
        Case{
            "EarlierExchangeLineCounts",
            {kRemote},
            {{"binkley.log", kLog.substr(0, kLog.rfind('+')) + ": 23 Dec 03:30:09 BINK Merol: 6b2b3c11 / \n" +
                                 ": 23 Dec 03:30:10 BINK Merol:  / 6b2b3c5c\n"},
             {"lastclok.fil", kThemDecimal}},
            5,
            kBanner + "No updateable session with 2:250/1\nLast Merol: (6b2aa3d4) update.. (5)\n",
            ""},
        Case{"EarlierSessionCounts",
             {kRemote},
             {{"binkley.log", kLog + "+ 23 Dec 03:35:00 BINK Remote 2:250/1\n" + kCutAtThePiece},
              {"lastclok.fil", kThemDecimal}},
             5,
             kBanner + "No updateable session with 2:250/1\nLast Merol: (6b2aa3d4) update.. (5)\n",
             ""},
        // Nothing new: them equals the last-update record.
        Case{"NothingNew",
             {kRemote, "/L"},
             {{"binkley.log", kLog}, {"lastclok.fil", kThemDecimal}},
             5,
             kBanner + "No updateable session with 2:250/1\nLast Merol: (6b2aa3d4) update.. (5)\n",
             kLogHeader + kLookIn + "# lastclok from GMT " + kThemDecimal +
                 "\n- No update session with 2:250/1\n# ElvlXit status (5)\n" + kLogEnd},
        Case{"NothingNewEitherObject",
             {kRemote, "/oJoe_Sysop", "/L"},
             {{"binkley.log", kLog}, {"lastclok.fil", kThemDecimal}},
             5,
             kBanner + "No updateable session with 2:250/1\nNo updateable session with Joe Sysop\n"
                       "Last Merol: (6b2aa3d4) update.. (5)\n",
             kLogHeader + kLookIn + "& Look for - Joe Sysop\n# lastclok from GMT " + kThemDecimal +
                 "\n- No update session with 2:250/1\n@ No update session with Joe Sysop\n"
                 "# ElvlXit status (5)\n" +
                 kLogEnd},
        Case{"NothingNewWithTheOffset",
             {kRemote, "/a3600", "/q"},
             {{"binkley.log", kLog}, {"lastclok.fil", "1797960164"}},
             5,
             "",
             ""},
        Case{"NothingNewNegative",
             {kRemote},
             {{"binkley.log", "+ 2:250/1\n Merol: 5/ffffffff\n"}, {"lastclok.fil", "-1\n"}},
             5,
             kBanner + "No updateable session with 2:250/1\nLast Merol: (ffffffff) update.. (5)\n",
             ""},
        Case{"NothingNewInLaterSessionsOnly",
             {kRemote, "/n", "/q", "/L"},
             {{"binkley.log", kTwoSessions}, {"lastclok.fil", kThemDecimal}},
             0,
             "",
             "~" + kLogHeader + "* Quiet\n" + kLookIn + "# lastclok from GMT " + kThemDecimal +
                 "\n+ Search object found 2 times\n"}),
    CaseName);

// ---------------------------------------------------------------------------
// Records of a search that found something new (/n: the clock stays).

INSTANTIATE_TEST_SUITE_P(
    Records, SearchCase,
    testing::Values(
        Case{"OneSession",
             {kRemote, "/n", "/L"},
             Log(kLog),
             0,
             "~",
             "~" + kLogHeader + kLookIn + "+ Search object found 1 time\n"},
        Case{"TwoSessions",
             {kRemote, "/n", "/L"},
             Log(kTwoSessions),
             0,
             "~",
             "~" + kLogHeader + kLookIn + "+ Search object found 2 times\n"},
        Case{"EveryOpeningRecord",
             {kRemote, "/n", "/L", "/q", "/oJoe_Sysop", "/eSession_over", "/xHang_up"},
             Log(kLog),
             0,
             "",
             "~" + kLogHeader + "* Quiet\n" + kLookIn +
                 "& Look for - Joe Sysop\n* EndSearch on  \"Session_over\"\n"
                 "@ StopSearch on \"Hang_up\"\n+ Search objects found 1 time\n+ Timeset on 2:250/1\n"},
        Case{"MatchedObjectOfTheLastStart",
             {kRemote, "/n", "/L", "/q", "/oJoe_Sysop"},
             Log(kLog + "  RING\n+ Remote Joe Sysop\n Merol: 1/2\n"),
             0,
             "",
             "~" + kLogHeader + "* Quiet\n" + kLookIn +
                 "& Look for - Joe Sysop\n+ Search objects found 2 times\n"
                 "+ Timeset on Joe Sysop\n"},
        Case{"AddOffset",
             {kRemote, "/n", "/L", "/q", "/a3600"},
             Log(kLog),
             0,
             "",
             "~" + kLogHeader + "* Quiet\n" + kLookIn +
                 "+ Search object found 1 time\n+ CmdLine +3600 to remote\n"},
        Case{"SubtractOffset",
             {kRemote, "/n", "/L", "/q", "/s60"},
             Log(kLog),
             0,
             "",
             "~" + kLogHeader + "* Quiet\n" + kLookIn +
                 "+ Search object found 1 time\n- CmdLine -60 from remote\n"},
        Case{"BothOffsets",
             {kRemote, "/n", "/L", "/q", "/a3600", "/s60"},
             Log(kLog),
             0,
             "",
             "~" + kLogHeader + "* Quiet\n" + kLookIn +
                 "+ Search object found 1 time\n- CmdLine -60 from remote\nCmdLine +3600 to remote\n"},
        Case{"NegativeSubtractOffset",
             {kRemote, "/n", "/L", "/q", "/s-5"},
             Log(kLog),
             0,
             "",
             "~" + kLogHeader + "* Quiet\n" + kLookIn +
                 "+ Search object found 1 time\n- CmdLine --5 from remote\n"},
        Case{"ZeroOffsets",
             {kRemote, "/n", "/L", "/q", "/a0", "/s0"},
             Log(kLog),
             0,
             "",
             "~" + kLogHeader + "* Quiet\n" + kLookIn + "+ Search object found 1 time\n"},
        Case{"SessionCountDoesNotWrap",
             {kRemote, "/n", "/L", "/q"},
             Log(Repeat("2:250/1\n  RING\n", 65537) + "2:250/1\n Merol: 1/2\n"),
             0,
             "",
             "~" + kLogHeader + "* Quiet\n" + kLookIn + "+ Search object found 65538 times\n"}),
    CaseName);

// The last-update record as it is found.
INSTANTIATE_TEST_SUITE_P(
    LastUpdate, SearchCase,
    testing::Values(
        Case{"Missing",
             {kRemote, "/n", "/L", "/q"},
             Log(kLog),
             0,
             "",
             "~" + kLogHeader + "* Quiet\n" + kLookIn + "+ Search object found 1 time\n"},
        Case{"Empty",
             {kRemote, "/n", "/L", "/q"},
             {{"binkley.log", kLog}, {"lastclok.fil", ""}},
             0,
             "",
             "~" + kLogHeader + "* Quiet\n" + kLookIn +
                 "# lastclok from GMT \n+ Search object found 1 time\n"},
        Case{"NoNumber",
             {kRemote, "/n", "/L", "/q"},
             {{"binkley.log", kLog}, {"lastclok.fil", "abc"}},
             0,
             "",
             "~" + kLogHeader + "* Quiet\n" + kLookIn +
                 "# lastclok from GMT abc\n+ Search object found 1 time\n"},
        Case{"WithItsNewline",
             {kRemote, "/n", "/L", "/q"},
             {{"binkley.log", kLog}, {"lastclok.fil", "12\nmore\n"}},
             0,
             "",
             "~" + kLogHeader + "* Quiet\n" + kLookIn +
                 "# lastclok from GMT 12\n\n+ Search object found 1 time\n"},
        // A carriage return ends the line, and never reaches the log.
        Case{"EndedByACarriageReturn",
             {kRemote, "/n", "/L", "/q"},
             {{"binkley.log", kLog}, {"lastclok.fil", "12\rmore\r"}},
             0,
             "",
             "~" + kLogHeader + "* Quiet\n" + kLookIn +
                 "# lastclok from GMT 12\n+ Search object found 1 time\n"},
        // Anything there but a file cannot be opened: the run ends.
        Case{"ADirectory",
             {kRemote, "/n", "/L", "/q"},
             Log(kLog),
             2,
             "",
             kLogHeader + "* Quiet\n" + kLookIn + "! Open failed on lastclok.fil (2)\n" + kLogEnd,
             {},
             [] { mkdir("lastclok.fil", 0755); }},
        // A missing record is 0, and so is a reading without exchange values.
        Case{"ZeroIsNothingNew", {kRemote, "/q"}, {{"binkley.log", "+ 2:250/1\n Merol: 0/0\n"}}, 5, "", ""},
        Case{"EmptyIsZero",
             {kRemote, "/q"},
             {{"binkley.log", "+ 2:250/1\n Merol: 0/0\n"}, {"lastclok.fil", ""}},
             5,
             "",
             ""},
        Case{"NoNumberIsZero",
             {kRemote, "/q"},
             {{"binkley.log", "+ 2:250/1\n Merol: 0/0\n"}, {"lastclok.fil", "x1"}},
             5,
             "",
             ""}),
    CaseName);

// A second run over the same log finds nothing new.
TEST(Outcome, SecondRunOverTheSameLog) {
  // Without /n, so this run goes on to the adjustment and writes the last-update record. Status 8
  // is its expected end, in contrast to the 0 of the runs with /n.
  Outcome first = RunMerol({{kRemote, "/q"}, Log(kLog)});
  // A hard stop, because everything after it uses the record and the clock that this run leaves
  // behind.
  ASSERT_EQ(first.status, 8) << first.out << first.err;
  // The record is the second exchange value in decimal, without a newline. It must be exactly the
  // text the next run compares with.
  EXPECT_EQ(first.File("lastclok.fil"), kThemDecimal);
  EXPECT_EQ(WorkingCopiesLeft(first), std::vector<std::string>());
  // The second run gets the same log and the record just as the first one wrote it, not a
  // constant, so the test covers writing and reading back together.
  Invocation again{{kRemote, "/L"}, {{"binkley.log", kLog}, {"lastclok.fil", first.File("lastclok.fil")}}};
  // The clock carries on from where the first run left it, as it would on a real machine. The
  // result should follow from the record, not from a clock put back to its starting value.
  again.clock = *first.clock;
  Outcome second = RunMerol(again);
  EXPECT_EQ(second.status, 5);
  EXPECT_EQ(second.out,
            kBanner + "No updateable session with 2:250/1\nLast Merol: (6b2aa3d4) update.. (5)\n");
  EXPECT_EQ(second.File("binkley.log"), kLog);
  // Finding nothing new must leave the record as it was, so that a third run would end the same
  // way.
  EXPECT_EQ(second.File("lastclok.fil"), kThemDecimal);
  EXPECT_EQ(WorkingCopiesLeft(second), std::vector<std::string>());
}

}  // namespace
