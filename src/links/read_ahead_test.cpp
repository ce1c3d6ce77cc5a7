/*
 * Checks that ReadPassAhead gives the scan the same text however the reading is cut into blocks
 * and shared between threads. The reference is ScannedInMemory, which translates the log as one
 * block and scans it from memory; ReadAhead takes the same log through a scratch file under a
 * given plan. The two are compared by the Summary of their scans, so a block lost, doubled or out
 * of order shows where it changes that summary.
 */
#include "links/read_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files.h"
#include "base/text_translation.h"
#include "support/links_summary.h"
#include "support/scratch_file.h"

namespace {

// The scan fed the log translated in memory, block by block: what the
// read-ahead must give it, whatever its plan.
std::string ScannedInMemory(std::string log, bool binkd) {
  TextTranslation translation = StartTranslation(!binkd);
  // Translated in place, then cut to the length returned, so that nothing behind the translated
  // text reaches the scan.
  log.resize(TranslateBlock(translation, &log[0], log.size()));
  LinksScan scan = DatedLinksScan(binkd);
  // Each further pass is fed the same text, translated once, until EndLinksPass asks for no more.
  do ScanLinksBlock(scan, log);
  while (EndLinksPass(scan));
  return Summary(scan);
}

struct Read {
  std::string summary;
  std::vector<uint64_t> bytes;  // of each pass
  bool failed = false;
};

// Both passes as the links report reads a log.
Read ReadAhead(const std::string& log, bool binkd, const ReadAheadPlan& plan, uint64_t limit = UINT64_MAX) {
  Read read;
  platform::FileHandle file = ScratchFile(log);
  LinksScan scan = DatedLinksScan(binkd);
  for (;;) {
    PassRead pass = ReadPassAhead(file, limit, scan, plan);
    read.bytes.push_back(pass.bytes);
    read.failed = read.failed || pass.failed;
    // After a failed read EndLinksPass is not called: the summary is then of the scan as the
    // failure left it.
    if (pass.failed || !EndLinksPass(scan)) break;
    // The next pass may read no more than this one did. It also needs the rewind, since
    // ReadPassAhead starts where the file stands and does not say where it leaves it.
    limit = pass.bytes;
    EXPECT_TRUE(platform::Rewind(file));
  }
  platform::CloseFile(file);
  read.summary = Summary(scan);
  return read;
}

std::string Sessions(int count, const char* lineEnd) {
  std::string log;
  for (int i = 0; i < count; ++i) {
    std::string remote = "2:250/" + std::to_string(i % 7);
    log += ": 23 Dec 03:05:00 BINK Dialing " + remote + " (555-0101)" + lineEnd;
    log += "* 23 Dec 03:05:33 BINK Session with " + remote + ".3@fidonet Harbour Light BBS" + lineEnd;
    // 10 + i % 80 stays between 10 and 89, so the first number keeps eight digits: 6b2b3a10 for i
    // = 0, 6b2b3a89 for i = 79, then 6b2b3a10 again.
    log += "* 23 Dec 03:05:34 BINK  Merol: 6b2b3a" + std::to_string(10 + i % 80) + " / 6b2b3a40" + lineEnd;
    log += "* 23 Dec 02:40:12 BINK Ring" + std::string(lineEnd);
  }
  return log;
}

// Blocks of 5 or 7 bytes are shorter than any line of Sessions, so its words and numbers fall
// across block ends.
const std::vector<ReadAheadPlan> kPlans = {
    {},                            // as the report reads
    {kLinksBlockBytes, 8, false},  // no thread but the run's
    {7, 2, true},                  // the ring full and empty again and again
    {64, 1, true},                 // one block ahead
    {253, 3, true},
    {5, 2, true},
    {61, 16, true},
    {4096, 5, true},
    {7, 2, false},
};

}  // namespace

TEST(ReadPassAhead, EveryPlanFeedsTheScanAsTheLogReadInMemory) {
  for (const std::string& log :
       {Sessions(40, "\n"), Sessions(20, "\r\n"), std::string(), std::string("\n")}) {
    const std::string expected = ScannedInMemory(log, false);
    for (const ReadAheadPlan& plan : kPlans) {
      Read read = ReadAhead(log, false, plan);
      EXPECT_FALSE(read.failed);
      EXPECT_EQ(read.summary, expected) << plan.blockBytes << " " << plan.ringBlocks;
      // Counted as read from the file, before translation, so the \r\n log too must give its full
      // size.
      EXPECT_EQ(read.bytes.front(), log.size());
    }
  }
}

TEST(ReadPassAhead, TheTextEndsAtTheEndOfFileMarkAndTheSecondPassReadsNoMore) {
  const std::string log = Sessions(10, "\n") + "\x1A" + Sessions(10, "\n").substr(0, 500) + "2:999/9\n";
  const std::string expected = ScannedInMemory(log, false);
  // Makes sure the reference itself stops at the mark; otherwise equal summaries would prove
  // nothing about the text behind it.
  EXPECT_EQ(expected.find("2:999/9"), std::string::npos);
  for (const ReadAheadPlan& plan : kPlans) {
    Read read = ReadAhead(log, false, plan);
    EXPECT_EQ(read.summary, expected) << plan.blockBytes;
    ASSERT_EQ(read.bytes.size(), 2u);
    // At least the mark itself is read, but the block that holds it may bring in bytes behind it,
    // so the exact count depends on the plan.
    EXPECT_GE(read.bytes[0], log.find('\x1A') + 1);
    EXPECT_EQ(read.bytes[1], read.bytes[0]);
  }
}

TEST(ReadPassAhead, StopsAtTheLimit) {
  const std::string log = Sessions(50, "\n");
  for (const ReadAheadPlan& plan : kPlans) {
    Read read = ReadAhead(log, false, plan, 1000);
    // Most block sizes do not divide 1000, so the last read must be cut short: with 7 bytes, 142
    // blocks make 994 and 6 bytes remain.
    EXPECT_EQ(read.bytes, (std::vector<uint64_t>{1000, 1000})) << plan.blockBytes;
    EXPECT_EQ(read.summary, ScannedInMemory(log.substr(0, 1000), false)) << plan.blockBytes;
  }
}

TEST(ReadPassAhead, ABinkdLogIsReadOnce) {
  const std::string log =
      "+ 23 Dec 03:05:00 [1234] call to 2:250/1@fidonet\n"
      "- 23 Dec 03:05:01 [1234] TIME Sat, 23 Dec 2023 03:05:10 +0000\n";
  for (const ReadAheadPlan& plan : kPlans) {
    Read read = ReadAhead(log, true, plan);
    EXPECT_EQ(read.bytes.size(), 1u);
    EXPECT_EQ(read.summary, ScannedInMemory(log, true)) << plan.blockBytes;
  }
}

TEST(ReadPassAhead, AFailedReadIsTold) {
  for (const ReadAheadPlan& plan : kPlans) {
    // Opened for writing, so that reading it fails; each plan gets a fresh file and scan.
    platform::FileHandle file = ScratchFile("2:250/1\n", ScratchAccess::kWrite);
    LinksScan scan = DatedLinksScan(false);
    EXPECT_TRUE(ReadPassAhead(file, UINT64_MAX, scan, plan).failed) << plan.blockBytes;
    platform::CloseFile(file);
  }
}

// A pipe has no place to read at: read in turns, once.
TEST(ReadPassAhead, APipeIsReadInTurns) {
  const std::string log = Sessions(30, "\n");
  // The whole log is written before anything reads, on this same thread: a pipe that filled up
  // would block the test for good.
  ASSERT_LT(log.size(), 60000u);  // fits in the pipe
  platform::FileHandle readEnd, writeEnd;
  ASSERT_TRUE(platform::OpenPipe(&readEnd, &writeEnd));
  ASSERT_TRUE(WriteAll(writeEnd, log.data(), log.size()));
  // The reader meets the end of the file only once the write end is closed.
  platform::CloseFile(writeEnd);
  LinksScan scan = DatedLinksScan(false);
  PassRead pass = ReadPassAhead(readEnd, UINT64_MAX, scan, {});
  platform::CloseFile(readEnd);
  EXPECT_FALSE(pass.failed);
  EXPECT_EQ(pass.bytes, log.size());
}
