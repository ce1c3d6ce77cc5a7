// The cases that cannot hold for merol-sim.exe under wine, each with its
// reason: what they set up is POSIX's own (links wine follows unseen, file
// size limits, permissions, signals, terminals, the syslog socket), or a
// name Windows cannot give a file. Each was run there and seen to fail for
// that reason alone.
// In the Windows build they are skipped as they start; everywhere the list
// is checked to name only cases that exist, so that it stays true.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pairs full test names with the reason they are skipped, and uses the pairs twice. In the Windows
// build a listener compares each starting test with the table and records a skip on the first
// match. In every build a test walks the registered tests and fails for an entry that matches
// none. Both go through FullName and Matches, so an entry that passes the check is one the
// listener can act on. The table is constant and holds bare pointers to string literals, so
// nothing is freed.
struct Skip {
  const char* name;  // the case's full name; a trailing '*' takes every case so begun
  // Printed after "not on Windows: " in the skip message. Both fields are const char*, so a
  // swapped pair would still compile; the name comes first.
  const char* reason;
};

const char* const kLinks = "a Unix link, which wine follows unseen";
// FileSizeLimit in wrong_clock_test.cpp, for one, needs both: the limit makes the write fail, and
// ignoring the signal keeps the run alive to report it.
const char* const kSizeLimit = "a file size limit (RLIMIT_FSIZE, SIGXFSZ), which Windows has not";
const char* const kProc = "a read of Linux's /proc by cmd's copy";
const char* const kPermissions = "Unix permissions and owners, which wine does not carry to Windows";
const char* const kOtherUser = "a run as another Unix user";
const char* const kCopyProgram = "a cp of the case's own on PATH; the Windows /d copy is cmd's";
// The OverlappingRuns cases hold lastclok.lck by flock in a forked child; a run that ignored it
// could copy the log before the newer session is appended.
const char* const kFlock =
    "a lock held by a Unix process: LockFileEx under wine ignores a flock, and a record lock at times";
const char* const kSignals = "POSIX signals";
const char* const kTerminal = "a pseudo-terminal, which is no Windows console";
const char* const kSyslog = "the syslog socket (MEROL_SIM_SYSLOG): wine has no AF_UNIX sockets";
const char* const kUnixSocket = "a Unix socket";
const char* const kUnixName = "a file name with characters a Windows name cannot hold";

// Parameterized cases are spelled instantiation/suite.test/parameter, so renaming any of these
// parts means changing the entry too. Keep a pattern as narrow as its reason: "EntryCut*" takes
// EntryCutByAFileSizeLimit and EntryCutQuietNamedLog but leaves DevFull and DevFullQuiet running.
const std::vector<Skip> kSkips = {
    {"Record/Files.RefusedOrReadAsTheyAre/LinkToASecret", kLinks},
    {"Record/Files.RefusedOrReadAsTheyAre/DanglingLink", kLinks},
    {"Record/Files.RefusedOrReadAsTheyAre/LockFileIsALink", kLinks},
    {"MailerLog/Files.RefusedOrReadAsTheyAre/LinkOfAnotherUser", kLinks},
    {"MailerLog/Files.RefusedOrReadAsTheyAre/LinkOfAnotherUserDosCopy", kLinks},
    {"MailerLog/Files.RefusedOrReadAsTheyAre/LinkOfAnotherUserForLinks", kLinks},
    {"Obstacles.RecordThatIsALink", kLinks},
    {"WorkingCopy/SearchCase.Run/PlantedLinkBlockCopy", kLinks},
    {"WorkingCopy/SearchCase.Run/PlantedLinkDosCopy", kLinks},
    {"UpdateLock.OnlyAPlainFileIsTheLockFile", kLinks},
    {"Steps.AHistoryThatIsALinkOrAFifoEndsTheRun", kLinks},
    {"Leftovers/WrongClock.ConsoleLogRecordAndClock/OthersStay", kLinks},
    {"RootInASharedDirectory.ActivityLogThroughALink", kLinks},
    {"Picture/Files.RefusedOrReadAsTheyAre/OverAPlantedLink", kLinks},
    {"RenameWritten/OutputObstacles.RefusedAndLeftAsTheyAre/Link*", kLinks},
    {"RenameWritten/OutputObstacles.RefusedAndLeftAsTheyAre/Socket", kUnixSocket},
    {"Picture/Files.RefusedOrReadAsTheyAre/OnAFullDisk", kSizeLimit},
    {"FullDisk/Faults.MessageStatusAndFiles/OneByteShort", kSizeLimit},
    {"FullDisk/Faults.MessageStatusAndFiles/RoomForTheFirstBlockOnly", kSizeLimit},
    {"FullDisk/Faults.MessageStatusAndFiles/DosCopyOneByteShort", kSizeLimit},
    {"FullDisk.ActivityLogFull", kSizeLimit},
    {"LinksMetrics.AFailedWriteLeavesTheOldFileWhole", kSizeLimit},
    {"Links.StandardOutputThatFails", kSizeLimit},
    {"ActivityLogFailures/WrongClock.ConsoleLogRecordAndClock/EntryCut*", kSizeLimit},
    {"UnreadableLog/Faults.MessageStatusAndFiles/ReadErrorDosCopy", kProc},
    {"WorkingCopy/SearchCase.Run/CopyOfNotFoundCannotBeCreated", kPermissions},
    {"WorkingCopy/SearchCase.Run/CopyCannotBeCreated", kPermissions},
    {"WorkingCopy/SearchCase.Run/CopyCannotBeCreatedQuiet", kPermissions},
    {"WorkingCopy/SearchCase.Run/DosCopyCannotBeCreated", kPermissions},
    {"WorkingCopy.NoFreeName", kPermissions},
    {"ClockUpdate.RecordThatCannotBeReplacedStopsTheSet", kPermissions},
    {"ClockUpdate.RecordIsReplacedAtomically", kPermissions},
    {"Record/Files.RefusedOrReadAsTheyAre/OfAnotherUser", kPermissions},
    {"Picture/Files.RefusedOrReadAsTheyAre/OverAnOldPicture", kPermissions},
    {"Quiet.WorkingCopyFailureKeepsTheDosText", kOtherUser},
    {"CopyProgram/Faults.*", kCopyProgram},
    {"CopyProgram/SwappedNames.*", kCopyProgram},
    {"BinkdZoneCopy.ALogWrittenWhileCopiedTellsNothing", kCopyProgram},
    {"UpdateLock.WaitRunsOutOrTheLockIsHad", kFlock},
    {"OverlappingRuns/WrongClock.*", kFlock},
    {"EndingSignals.BlockedByTheCallerStaysBlocked", kSignals},
    {"Screens/OutputRedirected.*", kTerminal},
    {"OnATerminal.TheDosScreenWaitsForAKey", kTerminal},
    {"Set/SystemLog.*", kSyslog},
    {"Refused/SystemLog.*", kSyslog},
    {"HeldBack/SystemLog.*", kSyslog},
    {"Ending/Quiet.FailureToldOnStderr/MailerLogMissing", kSyslog},
    {"Ending/Quiet.FailureToldOnStderr/NoMailerLogFound", kSyslog},
    {"Ending/Quiet.FailureToldOnStderr/ActivityLogCannotBeOpened", kSyslog},
    {"Ending/Quiet.FailureToldOnStderr/RecordCannotBeWritten", kSyslog},
    {"Ending/Quiet.FailureToldOnStderr/LockHeld", kSyslog},
    {"Ending/Quiet.FailureToldOnStderr/LockIsADirectory", kSyslog},
    {"Ending/Quiet.FailureToldOnStderr/LockOfRoot", kSyslog},
    {"Ending/Quiet.FailureToldOnStderr/WorkingCopyInADirectoryNotOurs", kSyslog},
    {"Ending/Quiet.FailureToldOnStderr/WorkingCopyByCpInADirectoryNotOurs", kSyslog},
    {"Ending/Quiet.FailureToldOnStderr/NoRight", kSyslog},
    {"Ending/Quiet.FailureToldOnStderr/TimeService", kSyslog},
    {"MailerLogDiscovery.CantOpenShowsTheStoredName", kUnixSocket},
    {"LinksJson.TheLogsNameIsEscaped", kUnixName},  // a quote, a backslash
    {"FormatDirectives.*", kUnixName},              // a '*'
};

// Only a final '*' is special; anywhere else it is an ordinary character. "FormatDirectives.*" has
// 18 characters, so the first 17, up to the dot, are compared. A name shorter than that prefix
// does not match, since compare clips the length.
bool Matches(const Skip& skip, const std::string& name) {
  std::string pattern = skip.name;
  if (!pattern.empty() && pattern.back() == '*')
    return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  return name == pattern;
}

// For a parameterized test the suite name already carries the instantiation and the test name the
// parameter, giving "Screens/OutputRedirected.NeverWaitsForAKey/DosHelp".
std::string FullName(const testing::TestInfo& test) {
  return std::string(test.test_suite_name()) + "." + test.name();
}

#ifdef MEROL_SIM_TARGET_WINDOWS
// A skip recorded as the case starts keeps its body from running.
class SkipOnWindows : public testing::EmptyTestEventListener {
  // GTEST_SKIP returns from this function, so the first matching entry gives the reason and later
  // ones are not looked at.
  void OnTestStart(const testing::TestInfo& test) override {
    for (const Skip& skip : kSkips)
      if (Matches(skip, FullName(test))) GTEST_SKIP() << "not on Windows: " << skip.reason;
  }
};

// Initialized for its side effect: the listener is in place before main starts the tests.
const bool kSkipping = [] {
  // The listener list takes ownership, so the object must not be deleted here.
  testing::UnitTest::GetInstance()->listeners().Append(new SkipOnWindows);
  return true;
}();
#endif

// Parameterized tests are registered before the run starts, so their full names can be found from
// inside a test.
TEST(WindowsSkips, EachNamesACase) {
  const testing::UnitTest& all = *testing::UnitTest::GetInstance();
  for (const Skip& skip : kSkips) {
    bool found = false;
    // The total counts include tests left out by a filter, so running this test alone still sees
    // them all.
    for (int s = 0; s < all.total_test_suite_count() && !found; ++s) {
      const testing::TestSuite& suite = *all.GetTestSuite(s);
      for (int t = 0; t < suite.total_test_count() && !found; ++t)
        found = Matches(skip, FullName(*suite.GetTestInfo(t)));
    }
    // EXPECT rather than ASSERT, so one run reports every stale entry. A pattern passes with a
    // single match.
    EXPECT_TRUE(found) << skip.name << " names no case";
  }
}

}  // namespace
