// The cases that cannot hold for merol-sim.exe under wine, each with its
// reason: what they set up is POSIX's own (links wine follows itself, FIFOs,
// file size limits, permissions, signals, terminals, the syslog socket).
// In the Windows build they are skipped as they start; everywhere the list
// is checked to name only cases that exist, so that it stays true.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Skip {
  const char* name;  // the case's full name; a trailing '*' takes every case so begun
  const char* reason;
};

const char* const kLinks = "a Unix link, which wine follows itself";
const char* const kSizeLimit = "a file size limit (RLIMIT_FSIZE), which Windows has not";
const char* const kLinuxFiles = "Linux's /proc and /dev files";
const char* const kOtherUser = "a run as another Unix user";
const char* const kCopyProgram = "a cp of the case's own on PATH; the Windows /d copy is cmd's";
const char* const kFlock = "a lock held with flock, which LockFileEx under wine does not see";
const char* const kSignals = "POSIX signals";
const char* const kTerminal = "a pseudo-terminal";
const char* const kSyslog = "the syslog socket (MEROL_SIM_SYSLOG), which merol-sim.exe has not";
const char* const kUnixSocket = "a Unix socket";
const char* const kUnixName = "a file name with a quote and a backslash, which a Windows name cannot hold";

const std::vector<Skip> kSkips = {
    {"Record/Files.RefusedOrReadAsTheyAre/LinkToASecret", kLinks},
    {"Record/Files.RefusedOrReadAsTheyAre/DanglingLink", kLinks},
    {"Record/Files.RefusedOrReadAsTheyAre/LockFileIsALink", kLinks},
    {"MailerLog/Files.RefusedOrReadAsTheyAre/LinkToDevZero", kLinks},
    {"MailerLog/Files.RefusedOrReadAsTheyAre/LinkToDevZeroDosCopy", kLinks},
    {"MailerLog/Files.RefusedOrReadAsTheyAre/LinkOfAnotherUser", kLinks},
    {"MailerLog/Files.RefusedOrReadAsTheyAre/LinkOfAnotherUserDosCopy", kLinks},
    {"MailerLog/Files.RefusedOrReadAsTheyAre/LinkOfAnotherUserForLinks", kLinks},
    {"MailerLog/Files.RefusedOrReadAsTheyAre/ProcFile", kLinuxFiles},
    {"MailerLog/Files.RefusedOrReadAsTheyAre/ProcFileDosCopy", kLinuxFiles},
    {"Picture/Files.RefusedOrReadAsTheyAre/OnAFullDisk", kSizeLimit},
    {"FullDisk/Faults.*", kSizeLimit},
    {"FullDisk.ActivityLogFull", kSizeLimit},
    {"UnreadableLog/Faults.*", kLinuxFiles},
    {"CopyProgram/Faults.*", kCopyProgram},
    {"Obstacles.RecordThatIsALink", kLinks},
    {"WorkingCopy/SearchCase.Run/WriteFails", kSizeLimit},
    {"WorkingCopy/SearchCase.Run/WriteFailsQuiet", kSizeLimit},
    {"WorkingCopy/SearchCase.Run/PlantedDanglingLink", kLinks},
    {"WorkingCopy/SearchCase.Run/PlantedLinkBlockCopy", kLinks},
    {"WorkingCopy/SearchCase.Run/PlantedLinkDosCopy", kLinks},
    {"WorkingCopy.EveryWayOfCopyingReadsTheSameLines", kLinuxFiles},
    {"MailerLogDiscovery.ADanglingLinkIsNoFile", kLinks},
    {"MailerLogDiscovery.CantOpenShowsTheStoredName", kUnixSocket},
    {"LinksMetrics.AFailedWriteLeavesTheOldFileWhole", kSizeLimit},
    {"Links.StandardOutputThatFails", kSizeLimit},
    {"LinksJson.TheLogsNameIsEscaped", kUnixName},
    {"UpdateLock.WaitRunsOutOrTheLockIsHad", kFlock},
    {"UpdateLock.OnlyAPlainFileIsTheLockFile", kLinks},
    {"OverlappingRuns/WrongClock.*", kFlock},
    {"Leftovers/WrongClock.ConsoleLogRecordAndClock/OthersStay", kLinks},
    {"ActivityLogFailures/WrongClock.ConsoleLogRecordAndClock/DevFull", kLinuxFiles},
    {"ActivityLogFailures/WrongClock.ConsoleLogRecordAndClock/DevFullQuiet", kLinuxFiles},
    {"ActivityLogFailures/WrongClock.ConsoleLogRecordAndClock/EntryCut*", kSizeLimit},
    {"EndingSignals.BlockedByTheCallerStaysBlocked", kSignals},
    {"RootInASharedDirectory.ActivityLogThroughALink", kLinks},
    {"Screens/OutputRedirected.*", kTerminal},
    {"OnATerminal.*", kTerminal},
    {"Set/SystemLog.*", kSyslog},
    {"Refused/SystemLog.*", kSyslog},
    {"Ending/Quiet.*", kSyslog},
    {"Quiet.WorkingCopyFailureKeepsTheDosText", kOtherUser},
};

bool Matches(const Skip& skip, const std::string& name) {
  std::string pattern = skip.name;
  if (!pattern.empty() && pattern.back() == '*')
    return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  return name == pattern;
}

std::string FullName(const testing::TestInfo& test) {
  return std::string(test.test_suite_name()) + "." + test.name();
}

#ifdef MEROL_SIM_TARGET_WINDOWS
// A skip recorded as the case starts keeps its body from running.
class SkipOnWindows : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& test) override {
    for (const Skip& skip : kSkips)
      if (Matches(skip, FullName(test))) GTEST_SKIP() << "not on Windows: " << skip.reason;
  }
};

const bool kSkipping = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new SkipOnWindows);
  return true;
}();
#endif

TEST(WindowsSkips, EachNamesACase) {
  const testing::UnitTest& all = *testing::UnitTest::GetInstance();
  for (const Skip& skip : kSkips) {
    bool found = false;
    for (int s = 0; s < all.total_test_suite_count() && !found; ++s) {
      const testing::TestSuite& suite = *all.GetTestSuite(s);
      for (int t = 0; t < suite.total_test_count() && !found; ++t)
        found = Matches(skip, FullName(*suite.GetTestInfo(t)));
    }
    EXPECT_TRUE(found) << skip.name << " names no case";
  }
}

}  // namespace
