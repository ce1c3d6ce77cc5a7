/*
 * Runs awkward logs, random logs and one system file through CopyAndScan, and turns each finished
 * scan into a string with Describe, so that two scans compare as text. Most of the work meets in
 * ExpectSameScan, which writes a log to a scratch file and copies it once for each entry of Modes,
 * with ScanAsTheDosCopyDid as the reference. PlansFor picks the step sizes by the log's length:
 * small logs meet the finest steps, the largest only the default ones. The fault test looks at the
 * returned fault alone.
 */
#include "search/block_copy.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/files.h"
#include "search/scan_targets.h"
#include "search/working_copy.h"
#include "support/scratch_file.h"

namespace {

// ---------------------------------------------------------------------------
// The block copy against the DOS copy's way: the log translated in blocks of
// 32,767 bytes and each block scanned. Whatever the sizes of the copy's
// steps and whether a second thread copies, the finished scan must agree in
// every field.

using namespace std::string_literals;

// The way the DOS copy fed the scan.
SessionScan ScanAsTheDosCopyDid(const ScanTargets& targets, std::string log) {
  // The log comes in by value because TranslateBlock works in place: the translated bytes
  // overwrite the block they came from, and the view handed to the scan covers only the size it
  // returns.
  SessionScan scan = StartScan(targets);
  TextTranslation translation = StartTranslation(!targets.binkd);
  // The step is the untranslated block size, however much the translation shortened the block. A
  // log of 40,000 bytes is read as 32,767 and then 7,233.
  for (size_t at = 0; at < log.size() && !translation.markMet; at += kCopyBlockBytes) {
    size_t size = TranslateBlock(translation, &log[at], std::min(kCopyBlockBytes, log.size() - at));
    ScanBlock(scan, std::string_view(log).substr(at, size));
  }
  FinishScan(scan);
  return scan;
}

struct Copied {
  SessionScan scan;
  BlockCopyFault fault = BlockCopyFault::kNone;
  std::string copy;  // the working copy as it was left
};

// Each read names its own offset, the length of the text so far. A failed read ends the loop just
// as the end of the file does, and what came before it is returned.
std::string Contents(platform::FileHandle file) {
  std::string text;
  char buffer[65536];
  for (;;) {
    int64_t count = platform::ReadSomeAt(file, buffer, sizeof buffer, text.size());
    if (count <= 0) return text;
    text.append(buffer, static_cast<size_t>(count));
  }
}

// The copy starts at the log's present offset, so a caller that uses one handle twice has to
// rewind it. copyAccess lets the fault test hand over a copy that cannot be read or cannot be
// written.
Copied CopyFromFile(const ScanTargets& targets, platform::FileHandle log, const BlockCopyPlan& plan,
                    ScratchAccess copyAccess = ScratchAccess::kReadWrite) {
  Copied result;
  std::string name;
  platform::FileHandle copy = ScratchFile("", copyAccess, &name);
  result.scan = StartScan(targets);
  TextTranslation translation = StartTranslation(!targets.binkd);
  result.fault = CopyAndScan(log, copy, translation, result.scan, plan);
  // The scan is finished after a fault as well, so the result can be described whatever happened.
  FinishScan(result.scan);
  // Opened again by name, since the handle used for the copy may allow writing only.
  platform::FileHandle readable = platform::OpenForReading(name);
  result.copy = Contents(readable);
  platform::CloseFile(readable);
  platform::CloseFile(copy);
  platform::RemoveFile(name);
  return result;
}

// Every field of a finished scan's outcome, the binkd scan's included.
std::string Describe(const SessionScan& s) {
  const ScanOutcome& o = s.outcome;
  // Null when the reader is binkd's; the description then says "inside 0".
  const DosScan* dos = std::get_if<DosScan>(&s.reader);
  return "lines " + std::to_string(o.lineCount) + " sessions " + std::to_string(o.sessionCount) + " inside " +
         std::to_string(dos && dos->sessions.inSession) + " exchange " + std::to_string(o.readingFound) +
         " matched [" + o.matchedObject + "] ours " + std::to_string(o.reading.ours) + " them " +
         std::to_string(o.reading.them) + " difference " + std::to_string(o.reading.difference) +
         " direction " + std::to_string(static_cast<int>(o.reading.direction)) + " text [" + o.reading.text +
         "] unused time from [" + o.unusedTimeFrom + "] because [" + o.unusedTimeBecause + "]";
}

struct Mode {
  const char* name;
  ScanTargets targets;
};

// The DOS scan plain, with /o /e /x, with /o naming every line, and binkd's.
std::vector<Mode> Modes() {
  SwitchTable switches;
  SearchObjects objects;
  objects.primaryRaw = objects.primarySpaced = "2:250/1";
  // The plain DOS mode has to stay first: the tests that need only one mode take Modes()[0].
  std::vector<Mode> modes = {{"dos", ScanTargetsOf(switches, objects)}};
  switches.secondaryObject = 3;
  objects.secondaryRaw = "Joe_Sysop";
  objects.secondarySpaced = "Joe Sysop";
  switches.endObject = 4;
  objects.endRaw = "Session_over";
  objects.endSpaced = "Session over";
  switches.stopObject = 5;
  objects.stopRaw = "Hang_up";
  objects.stopSpaced = "Hang up";
  switches.addSeconds = 3600;
  modes.push_back({"dos /o /e /x /a", ScanTargetsOf(switches, objects)});
  SwitchTable every;
  every.secondaryObject = 3;
  // Copied from the objects above, so the end and stop texts are still filled in while their
  // switches in `every` are not set.
  SearchObjects empty = objects;
  empty.secondaryRaw = empty.secondarySpaced = "";
  modes.push_back({"dos /o with nothing", ScanTargetsOf(every, empty)});
  SwitchTable binkd;
  binkd.binkdMode = 6;
  SearchObjects remote;
  remote.primaryRaw = remote.primarySpaced = "2:5020/2";
  modes.push_back({"binkd", ScanTargetsOf(binkd, remote)});
  return modes;
}

void ExpectSameScan(const std::string& log, const BlockCopyPlan& plan) {
  platform::FileHandle file = ScratchFile(log);
  for (const Mode& mode : Modes()) {
    SCOPED_TRACE(mode.name);
    // All modes share one file, and each copy leaves the offset wherever it stopped reading.
    platform::Rewind(file);
    Copied copied = CopyFromFile(mode.targets, file, plan);
    EXPECT_EQ(copied.fault, BlockCopyFault::kNone);
    EXPECT_EQ(Describe(copied.scan), Describe(ScanAsTheDosCopyDid(mode.targets, log)));
    // Untranslated, and whole up to where the scan could stop.
    size_t mark = mode.targets.binkd ? std::string::npos : log.find(kEndOfFileMark);
    // Behind a mark the copy may hold more or less of the log, depending on the steps, so only the
    // bytes through the mark are compared: 61 of them for a mark at offset 60. A copy shorter than
    // that fails too. EXPECT_TRUE keeps a failure from printing two logs of megabytes.
    if (mark == std::string::npos)
      EXPECT_TRUE(copied.copy == log);
    else
      EXPECT_TRUE(copied.copy.compare(0, mark + 1, log, 0, mark + 1) == 0);
  }
  platform::CloseFile(file);
}

// The default sizes, and for logs up to a few megabytes the same without
// the second thread; for logs up to a megabyte odd sizes and one step for
// everything; for small logs, steps of a byte or a few.
std::vector<BlockCopyPlan> PlansFor(const std::string& log) {
  // The limits nest, so a log gets the plans of every limit it stays under: six up to 20,000
  // bytes, four up to a million, two for the log of 2 MiB, and one for the line of ten million.
  std::vector<BlockCopyPlan> plans = {BlockCopyPlan{}};
  if (log.size() <= 4000000) {
    plans.push_back(BlockCopyPlan{});
    plans.back().secondThread = false;
  }
  if (log.size() <= 1000000) {
    // Sizes just short of 4096, 65536 and 32768, so that the edges of the steps drift away from
    // round offsets.
    plans.push_back({4093, 65521, 32749, true});
    plans.push_back({1 << 20, 1 << 20, 1 << 20, true});
  }
  if (log.size() <= 20000) {
    // Steps of one byte put an edge between every two bytes of the log, at a cost that only small
    // logs can bear.
    plans.push_back({1, 1, 1, true});
    plans.push_back({7, 300, 13, false});
  }
  return plans;
}

// One space stands before "Calling", where the text that ends a session has two. The line
// therefore starts a session but does not end one already open. The two clocks below lie four
// apart.
const std::string kSession =
    "+ 23 Dec 03:30:00 BINK Calling 2:250/1\n: 23 Dec 03:30:05 BINK Merol: 6b2aa3d0 / 6b2aa3d4\n";
const std::string kBinkdSession =
    "+ 23 Dec 03:05:00 [100] call to 2:5020/2@fidonet\n"
    "+ 23 Dec 03:05:00 [100] outgoing session with 127.0.0.1:24555\n"
    "+ 23 Dec 03:05:00 [100] TIME Wed, 23 Dec 2026 03:06:15 +0000\n"
    "+ 23 Dec 03:05:00 [100] addr: 2:5020/2@fidonet\n"
    "+ 23 Dec 03:05:00 [100] pwd protected session (MD5)\n"
    "+ 23 Dec 03:05:00 [100] done (to 2:5020/2@fidonet, OK, S/R: 0/0 (0/0 bytes))\n";

// Filler lines up to at least `bytes`, then both kinds of session.
std::string LogOf(size_t bytes, const std::string& lineEnd) {
  // The filler's last number runs from 2 to 98, so a search for the text 2:250/1 also hits 10 to
  // 19. Each filler line holds " BINK Dialing " as well, which ends a session so begun at the next
  // line.
  std::string log;
  for (int n = 0; log.size() < bytes; ++n)
    log += "+ 23 Dec 03:0" + std::to_string(n % 10) + ":00 BINK Dialing 2:250/" + std::to_string(n % 97 + 2) +
           lineEnd;
  std::string sessions = kSession + kBinkdSession;
  // Moves on by the whole line end just written; a step of one would find the newline inside
  // "\r\n" again and never finish.
  for (size_t at = 0; (at = sessions.find('\n', at)) != std::string::npos; at += lineEnd.size())
    sessions.replace(at, 1, lineEnd);
  return log + sessions;
}

// Where blocks of the DOS copy, the read-back and the copy's steps meet.
const std::vector<size_t> kEdges = {32766,  32767,  32768,  65534,  65535,  131071, 131072,
                                    131073, 262143, 262144, 262145, 786432, 1835008};

// A CRLF log with an end-of-file mark at `at`, which a copy step of the
// default sizes may end at.
std::string EndMarkAt(size_t at) {
  // The log runs on for at least 600,000 bytes behind the mark. With `at` 32767 the first DOS
  // block is exactly full and the mark opens the second; 131072 and 262144 do the same for the
  // default read buffer and first stretch.
  std::string log = LogOf(at + 600000, "\r\n");
  return log.substr(0, at) + "\x1A" + log.substr(at);
}

// The log is a function, so that it is built only when its case runs and not while the table is
// set up.
struct Hostile {
  const char* name;
  std::string (*log)();
};

// EndMarkInsideTheSession cuts after the 39 bytes of the first line and 21 of the second, between
// "BIN" and "K". The literals with NUL bytes need their s suffix: without it the string would end
// at the first NUL.
const Hostile kHostileLogs[] = {
    {"Empty", [] { return ""s; }},
    {"OnlyAnEndMark", [] { return "\x1A"s; }},
    {"EndMarkFirst", [] { return "\x1A" + LogOf(300000, "\r\n"); }},
    {"EndMarkInTheMiddle",
     [] { return LogOf(100000, "\r\n") + "\x1A" + "+ 23 Dec 04:00:00 BINK Calling 2:250/1\n" + kSession; }},
    {"EndMarkInsideTheSession", [] { return kSession.substr(0, 60) + "\x1A" + kSession.substr(60); }},
    {"EndMarkAtABlockEdge", [] { return EndMarkAt(32767); }},
    {"EndMarkAtAReadEdge", [] { return EndMarkAt(131072); }},
    {"EndMarkAtAStepEdge", [] { return EndMarkAt(262144); }},
    {"CarriageReturnsAtEveryEdge",
     [] {
       std::string log = LogOf(2 * 1024 * 1024, "\r\n");
       // The edges go in ascending order because an insertion shifts all that lies behind it; the
       // runs already placed stay where they are. Neighbouring edges merge: 32766 to 32768 give
       // twelve carriage returns from 32764 on.
       for (size_t edge : kEdges)
         for (size_t at = edge - 2; at <= edge + 1; ++at) log.insert(at, "\r");
       return log;
     }},
    {"LoneCarriageReturns", [] { return "+ 23 Dec\r 03:30:00 BINK Calling 2:250/1\r" + kSession + "\rx\r"; }},
    {"CarriageReturnsBeforeEachLineEnd", [] { return LogOf(400000, "\r\r\n"); }},
    {"CarriageReturnsEndingTheSessions",
     [] { return kSession + "+ 03:31 BINK Ring\r\n" + kSession + "0123456789  RING\r\r\n" + kSession; }},
    {"NulBytes",
     [] { return "\0\0"s + kSession + "\0\n\0\0\0\n"s + ": BINK Merol: 6b2aa3d0\0 / 6b2aa3d4\n"s; }},
    {"OnlyCarriageReturns", [] { return std::string(300000, '\r'); }},
    {"TenMegabyteLine",
     [] {
       std::string line(10 * 1000 * 1000, 'x');
       for (size_t at = 4095; at < line.size(); at += 32767) line[at] = '\r';
       // An exchange text far inside a line is the rest of a longer one, so it must not become the
       // reading. The newline ends the long line here and leaves 23 x behind it.
       line.replace(line.size() - 40, 17, " Merol: 10 / 20\n");
       // The first 39 bytes of kSession are its Calling line with the newline; the 23 x left over
       // stand in front of it.
       return kSession + line + kSession.substr(0, 39) + std::string(1000, 'y') + "\n" + kBinkdSession;
     }},
};

class HostileLog : public testing::TestWithParam<Hostile> {};

TEST_P(HostileLog, ScannedAsTheDosCopyDid) {
  std::string log = GetParam().log();
  // A log under 20,000 bytes is copied 24 times here, six plans by four modes.
  for (const BlockCopyPlan& plan : PlansFor(log)) ExpectSameScan(log, plan);
}

// GoogleTest takes only letters, digits and underscores in such a name, and no name twice.
std::string HostileName(const testing::TestParamInfo<Hostile>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(BlockCopy, HostileLog, testing::ValuesIn(kHostileLogs), HostileName);

// Lines the scans turn on, with carriage returns, NUL bytes and
// end-of-file marks thrown in.
std::string RandomLog(std::mt19937& random) {
  // Many lines come in near pairs, one that meets a rule and one that just misses it, such as the
  // two RING lines of 17 and 18 characters. The entry without a newline runs into whichever line
  // follows.
  const std::vector<std::string> vocabulary = {
      kSession,
      " Merol: 10/20\n",
      " Merol: 7/7\n",
      "+ 03:31 BINK Ring\n",
      "+ 03:31 BINK Ring more\n",
      "0123456789  RING\n",
      "01234567890  RING\n",
      "+ 03:31  Calling 2:250/2\n",
      "+ 03:40 BINK Dialing 2:250/1\n",
      "a Joe Sysop\n",
      "a Joe_Sysop\n",
      "x Session over\n",
      "x Hang_up\n",
      std::string(250, 'x') + "2:250/1\n",
      std::string(600, 'z') + "\n",
      "\n",
      "2:250/1",
      "+ 23 Dec 03:05:00 [101] call to 2:5020/2\n",
      "+ 23 Dec 03:05:01 [101] incoming session with 1.2.3.4\n",
      "+ 23 Dec 03:05:02 [101] TIME Wed, 23 Dec 2026 03:07:15 +0000\n",
      "+ 23 Dec 03:05:02 [100] TIME not a time\n",
      "+ 23 Dec 03:05:03 [101] addr: 2:5020/2@fidonet\n",
      "+ 23 Dec 03:05:04 [101] pwd protected session (MD5)\n",
      "+ 23 Dec 03:05:05 [101] done (from 2:5020/2@fidonet, OK, S/R: 0/0 (0/0 bytes))\n",
      kBinkdSession};
  std::string log;
  for (size_t lines = random() % 200; lines > 0; --lines) log += vocabulary[random() % vocabulary.size()];
  const char hostile[] = {'\r', '\r', '\r', '\0', '\n', '\x1A'};
  // An empty log is left alone, as a remainder by its size would divide by zero. The end-of-file
  // mark is last in the table and within reach only one time in four, so about one insertion in 24
  // is a mark; more would leave little log to scan.
  for (size_t k = random() % 40; k > 0 && !log.empty(); --k)
    log.insert(random() % log.size(), 1, hostile[random() % (random() % 4 == 0 ? 6 : 5)]);
  return log;
}

TEST(BlockCopy, RandomLogsInRandomSteps) {
  std::mt19937 random(20261223);
  for (int round = 0; round < 150; ++round) {
    std::string log = RandomLog(random);
    // The added 1 keeps every size above zero. The first stretch may come out larger than the
    // bound for the later ones.
    BlockCopyPlan plan{1 + random() % 3000, 1 + random() % 20000, 1 + random() % 5000, random() % 4 != 0};
    SCOPED_TRACE("round " + std::to_string(round));
    ExpectSameScan(log, plan);
  }
}

// A special file that reports no size: the kernel copies nothing, reads do.
TEST(BlockCopy, FileWithoutASize) {
  platform::FileHandle file = platform::OpenForReading("/proc/version");
  if (!file.IsOpen()) GTEST_SKIP() << "no /proc on this system";
  // No rewind follows: Contents reads by explicit offsets, while the copy starts at the file's
  // own.
  std::string text = Contents(file);
  ASSERT_FALSE(text.empty());
  Mode dos = Modes()[0];
  Copied copied = CopyFromFile(dos.targets, file, BlockCopyPlan{});
  platform::CloseFile(file);
  EXPECT_EQ(copied.fault, BlockCopyFault::kNone);
  EXPECT_EQ(copied.copy, text);
  EXPECT_EQ(Describe(copied.scan), Describe(ScanAsTheDosCopyDid(dos.targets, text)));
}

// Each side's fault is told apart, also where the kernel would copy.
TEST(BlockCopy, FaultsNameTheirSide) {
  const std::string log = LogOf(100000, "\n");
  const ScanTargets targets = Modes()[0].targets;
  for (bool secondThread : {true, false}) {
    SCOPED_TRACE(secondThread ? "second thread" : "one thread");
    BlockCopyPlan plan;
    plan.secondThread = secondThread;
    // A log open for writing only fails at the first read, before there is anything to copy.
    platform::FileHandle unreadable = ScratchFile(log, ScratchAccess::kWrite);
    EXPECT_EQ(CopyFromFile(targets, unreadable, plan).fault, BlockCopyFault::kReadingLog);
    platform::CloseFile(unreadable);
    platform::FileHandle readable = ScratchFile(log);
    EXPECT_EQ(CopyFromFile(targets, readable, plan, ScratchAccess::kRead).fault,
              BlockCopyFault::kWritingCopy);
    platform::CloseFile(readable);
    // A new log file, since the attempt before may have moved the offset of the last one.
    readable = ScratchFile(log);
    // Writing succeeds here and only the read back fails, which sets this fault apart from the one
    // above.
    EXPECT_EQ(CopyFromFile(targets, readable, plan, ScratchAccess::kWrite).fault,
              BlockCopyFault::kReadingCopy);
    platform::CloseFile(readable);
  }
}

}  // namespace
