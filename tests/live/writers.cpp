// A mailer that appends to its log, or a rotation that truncates it,
// while a log of over 100 MB is copied: the run reads a prefix of what was
// written and ends as the last exchange it saw explains.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "live/live_node.h"
#include "support/files.h"

namespace live {
namespace {

constexpr int64_t kRotatedFrom = 10000000;  // sessions written after a truncation

size_t SessionBytes() {
  size_t bytes = 0;
  for (const std::string& line : SessionLines(0)) bytes += line.size();
  return bytes;
}

// What the search saw, from the console and the activity log.
struct Seen {
  std::string text;       // the exchange text reported
  int64_t sessions = -1;  // sessions found
  int64_t ours = 0, them = 0;
};

Seen SeenBy(const SimRun& run) {
  Seen seen;
  std::string out = ReadWhole(OutPath(run));
  seen.text = ValueAfter(out, "\nLast Merol: ");
  seen.ours = std::atoll(ValueAfter(out, "\nSeconds since 1970 <ours> = ").c_str());
  seen.them = std::atoll(ValueAfter(out, "\nSeconds since 1970 <them> = ").c_str());
  std::string found = ValueAfter(ReadWhole(run.dir + "/MEROL.LOG"), "\r\n+ Search object found ");
  if (!found.empty()) seen.sessions = std::atoll(found.c_str());
  return seen;
}

// The search saw a prefix of the log: its last exchange is that of the last
// session it found, or of the one before when the prefix ends before the
// last one's exchange line. A line the mailer was still writing when the
// copy ended is never read. Returns the session the reading came from, or -1.
int64_t PrefixReading(const Seen& seen, int64_t firstSession) {
  int64_t last = firstSession + seen.sessions - 1;
  if (seen.sessions < 1) return -1;
  if (seen.text == Text(last)) return last;
  if (seen.sessions >= 2 && seen.text == Text(last - 1)) return last - 1;
  return -1;
}

// The run ended as its reading explains: 8 with the clock moved by them -
// ours + 1 and recorded, from a whole exchange line. (lastclok.fil holds an
// old session's time, so that no reading is taken for the missing record.)
void ExpectOutcomeOfReading(const SimRun& run, const Ending& ending, const Seen& seen) {
  bool whole = seen.text == Text(SessionOfText(seen.text));
  bool explained = ending.exited && ending.status == 8 && whole;
  EXPECT_TRUE(explained) << ending.Describe() << "\n" << ReadWhole(OutPath(run)) << ReadWhole(ErrPath(run));
  if (!explained) return;
  EXPECT_EQ(ReadWhole(ErrPath(run)), "");
  EXPECT_EQ(ClockOf(run) - kNow, seen.them - seen.ours + 1);
  EXPECT_EQ(ReadWhole(run.dir + "/lastclok.fil"), std::to_string(seen.them));
}

std::string ReadingFigure(const SimRun& run, const Ending& ending, const Seen& seen) {
  return "reading \"" + seen.text + "\", ended " + std::to_string(ending.status) + ", the clock moved " +
         std::to_string(ClockOf(run) - kNow) + " s";
}

// Appends whole sessions, one write per line as a mailer writes its log,
// as fast as it can, until told to stop; or truncates the log first, as a
// rotation by copy and truncate does, when the run's working copy has
// begun.
struct Writer {
  std::string log;
  int64_t next = 0;  // the session to write next
  std::atomic<bool> stop{false};
  std::atomic<int64_t> whole{0};  // sessions before this one are in the log
  std::atomic<long long> bytes{0};
  static constexpr long long kMostBytes = 2LL << 30;  // a copy that never ends would fill the disk
  bool capped = false;

  void Append(int fd) {
    while (!stop && bytes < kMostBytes) {
      for (const std::string& line : SessionLines(next)) {
        if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return;
        bytes += static_cast<long long>(line.size());
      }
      whole = ++next;
    }
    capped = bytes >= kMostBytes;
  }
};

// A mailer appends during the copy: the run reads a prefix of the log as it
// ended up, from at least what it held when the run started, and ends as
// the last exchange it saw explains; never a read error, a crash or a hang.
TEST_P(LiveNode, MailerAppendingDuringTheCopy) {
  bool dosCopy = GetParam();
  SimRun run = RunOn(BigLog(), std::string("append-") + (dosCopy ? "d" : "b"), dosCopy);
  int fd = OwnLog(run, BigLog());
  ASSERT_GE(fd, 0);
  Writer writer;
  writer.next = static_cast<int64_t>(kBigLogSessions);
  writer.whole = writer.next;
  std::thread thread([&] { writer.Append(fd); });
  ASSERT_TRUE(Await([&] { return writer.bytes > (1 << 20); })) << "the writer did not get going";
  int64_t wholeAtStart = writer.whole;
  long long bytesAtStart = writer.bytes;
  pid_t child = Start(run);
  Ending ending = Finish(child);
  long long appended = writer.bytes - bytesAtStart;
  bool cappedWhileRunning = writer.capped;
  writer.stop = true;
  thread.join();
  close(fd);

  EXPECT_FALSE(cappedWhileRunning) << "the copy went on as long as the writer wrote";
  Seen seen = SeenBy(run);
  ExpectOutcomeOfReading(run, ending, seen);
  int64_t from = PrefixReading(seen, 0);
  EXPECT_GE(from, 0) << "the reading \"" << seen.text << "\" of " << seen.sessions
                     << " sessions is not the last of a prefix of the log";
  EXPECT_GE(from, wholeAtStart - 1) << "the search saw less than the log held when the run started";
  EXPECT_LT(from, writer.next) << "a reading beyond what was written";
  EXPECT_EQ(Join(Leftovers(run.dir)), "");
  Figure(std::string(WayName(dosCopy)) + ": " + std::to_string(appended) +
         " bytes appended during the run to " + std::to_string(SizeOf(BigLog())) + "; the search saw " +
         std::to_string(seen.sessions) + " sessions (" +
         std::to_string(seen.sessions - static_cast<int64_t>(kBigLogSessions)) + " of them appended), " +
         ReadingFigure(run, ending, seen));
  unlink((run.dir + "/binkley.log").c_str());
}

// The log is truncated while it is copied and the mailer writes on: the
// run reads what it read before the truncation (and at most what the log
// then held past that point), ends as the last exchange it saw explains,
// and never with a read error, a crash or a hang.
TEST_P(LiveNode, LogTruncatedDuringTheCopy) {
  bool dosCopy = GetParam();
  SimRun run = RunOn(BigLog(), std::string("truncate-") + (dosCopy ? "d" : "b"), dosCopy);
  long long logBytes = SizeOf(BigLog());
  int fd = OwnLog(run, BigLog());
  ASSERT_GE(fd, 0);
  Writer writer;
  writer.next = kRotatedFrom;
  std::atomic<long long> copiedAtTruncation{-1};
  std::string copy = run.dir + "/mrolAA.AAA";
  pid_t child = Start(run);
  std::thread thread([&] {
    if (!Await([&] { return writer.stop || SizeOf(copy) >= (1 << 20); })) return;
    if (writer.stop) return;
    copiedAtTruncation = SizeOf(copy);
    if (ftruncate(fd, 0) != 0) return;
    writer.Append(fd);
  });
  Ending ending = Finish(child);
  writer.stop = true;
  thread.join();
  close(fd);

  ASSERT_GT(copiedAtTruncation, 0) << "the working copy was never seen";
  Seen seen = SeenBy(run);
  ExpectOutcomeOfReading(run, ending, seen);
  int64_t from = PrefixReading(seen, 0);
  bool rewritten = from < 0 && SessionOfText(seen.text) >= kRotatedFrom;
  EXPECT_TRUE((from >= 0 && from < static_cast<int64_t>(kBigLogSessions)) || rewritten)
      << "the reading \"" << seen.text << "\" of " << seen.sessions
      << " sessions is neither the last of a prefix of the old log nor from the new";
  if (from >= 0) {
    EXPECT_GE(from, static_cast<int64_t>(copiedAtTruncation / static_cast<long long>(SessionBytes())) - 1)
        << "less than the copy held at the truncation";
  }
  EXPECT_EQ(Join(Leftovers(run.dir)), "");
  Figure(std::string(WayName(dosCopy)) + ": truncated after " + std::to_string(copiedAtTruncation) + " of " +
         std::to_string(logBytes) + " bytes had been copied" +
         (copiedAtTruncation < logBytes ? " (during the copy)" : " (after the copy)") + ", " +
         std::to_string(writer.bytes) + " bytes written after it; the search saw " +
         std::to_string(seen.sessions) + " sessions, " + ReadingFigure(run, ending, seen) +
         (rewritten ? " (from the log as rewritten)" : ""));
}

}  // namespace
}  // namespace live
