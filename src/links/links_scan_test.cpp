/*
 * Checks the links scan, which follows the remotes of a log together, against RunScan, which is
 * given one remote at a time. ScanLinks feeds a log in blocks, pass after pass, and its result
 * goes to Summary for comparison with hand-worked texts or to ExpectFaithful for comparison with
 * RunScan. The random tests build logs from a Dice seeded by the loop counter and scan each log
 * again in small blocks, whose summary must equal that of the whole.
 */
#include "links/links_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/records.h"
#include "links/fido_address.h"
#include "search/scan_targets.h"
#include "search/session_scan.h"
#include "support/links_summary.h"
#include "support/random.h"
#include "support/zone_fixture.h"

namespace {

using LinksScanTest = ZoneTest;

// Small seeds spread over the state.
Dice Seeded(uint64_t seed) { return Dice(seed * 2654435761u + 1); }

// Feeds the text in blocks of the given sizes, in turn.
void Feed(LinksScan& scan, const std::string& text, const std::vector<size_t>& blocks) {
  // The sizes are used round and round: {7, 300} cuts 700 characters into 7, 300, 7, 300 and 86.
  // The list must not be empty and needs a size above zero, or the loop would never advance.
  size_t at = 0, k = 0;
  while (at < text.size()) {
    size_t size = std::min(blocks[k++ % blocks.size()], text.size() - at);
    ScanLinksBlock(scan, std::string_view(text).substr(at, size));
    at += size;
  }
}

// Feeds the whole log once per pass until EndLinksPass returns false, starting each time with the
// first block size. The loop tests at its end, so even an empty log gets one pass.
LinksScan ScanLinks(const std::string& log, bool binkd, const std::vector<size_t>& blocks = {32767}) {
  LinksScan scan = DatedLinksScan(binkd);
  do Feed(scan, log, blocks);
  while (EndLinksPass(scan));
  return scan;
}

const LinkHistory* HistoryOf(const LinksScan& scan, const std::string& remote) {
  for (const LinkHistory& history : scan.histories)
    if (history.remote.text == remote) return &history;
  return nullptr;
}

// Every remote of the links scan against a run's own scan of the log.
void ExpectFaithful(const std::string& log, bool binkd, const LinksScan& links, const std::string& context) {
  // Walks the remotes that the links scan lists, so one it missed goes unnoticed here. A failed
  // ASSERT leaves this helper but not the test that called it, which is why the random tests check
  // HasFailure.
  for (const LinkHistory& history : links.histories) {
    ScanOutcome run = RunScan(log, history.remote.text, binkd);
    ASSERT_EQ(history.sessionCount, run.sessionCount) << history.remote.text << "\n" << context;
    ASSERT_EQ(history.readingCount > 0, run.readingFound) << history.remote.text << "\n" << context;
    if (!run.readingFound) continue;
    LinkReading expected = LinkReadingOf(run.reading);
    EXPECT_EQ(history.last.ours, expected.ours) << history.remote.text << "\n" << context;
    EXPECT_EQ(history.last.offset, expected.offset) << history.remote.text << "\n" << context;
  }
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// Addresses that stand in one another: a prefix, a point, domains, a zone
// of more digits, and their neighbours.
const std::vector<std::string> kAddresses = {"2:250/1",
                                             "2:250/10",
                                             "2:250/1.3",
                                             "2:250/1@fidonet",
                                             "2:250/1@fidonet.org",
                                             "12:250/1",
                                             "2:250/3",
                                             "1:234/7",
                                             "2:250/1.30",
                                             "2:2501/1",
                                             "2:250/100",
                                             "2:250/1@fido",
                                             "2:25/1",
                                             "65535:65535/65535.65535@x"};

std::string DosLine(Dice& dice) {
  const std::string a = dice.Pick(kAddresses);
  const std::string hex = Hex(0x6b2b3a00u + static_cast<uint32_t>(dice.Roll(4000)));
  const std::string them = Hex(0x6b2b3a00u + static_cast<uint32_t>(dice.Roll(8000)));
  switch (dice.Roll(14)) {
    case 0:
      return ": 23 Dec 03:05:00 BINK Dialing " + a + " (555-0101)\n";
    case 1:
      return "* 23 Dec 03:05:33 BINK Session with " + a + " Harbour Light BBS\n";
    case 2:
    case 3:
      return "* 23 Dec 03:05:33 BINK  Merol: " + hex + " / " + them + "\n";
    case 4:
      return "* 23 Dec 03:05:40 BINK End of session with " + a + "\n";
    case 5:
      return "* 23 Dec 02:40:12 BINK Ring\n";
    case 6:
      return "  RING\n";
    case 7:
      return "+ 23 Dec 03:12:41 BINK End, BinkleyTerm for Linux\n";
    case 8:
      return "   Calling " + a + "\n";
    case 9:
      return std::string(200 + dice.Roll(100), '.') + " " + a + " Merol: " + hex + " / " + them + "\n";
    // With 200 to 299 dots in front, the address starts before, across or behind the 254-character
    // piece boundary, and the exchange text moves with it.
    case 10:
      return "* 23 Dec 03:05:33 BINK " + a + " Merol: " + hex + "/" + them + " BINK Dialing\n";
    case 11:
      // Ends in a cut address, from no characters up to the full text. Without a newline the next
      // line's text follows directly, which can form a further address.
      return "x" + a + "," + dice.Pick(kAddresses) + "_" + a.substr(0, dice.Roll(a.size() + 1));
    case 12:
      return "* 23 Dec 03:05:33 BINK  Merol: " + hex + " / " + them;  // no newline: a piece goes on
    default:
      return "+ 23 Dec 03:20:00 BINK Begin, BinkleyTerm\n";
  }
}

std::string DosLog(Dice& dice, size_t lines) {
  std::string log;
  for (size_t i = 0; i < lines; ++i) log += DosLine(dice);
  return log;
}

}  // namespace

TEST(FindRemotesIn, FindsWhatAPlainSearchFinds) {
  std::string all;
  for (const std::string& a : kAddresses) all += a + "\n";
  LinksScan scan = ScanLinks(all, false);
  ASSERT_EQ(scan.histories.size(), kAddresses.size());
  Dice dice = Seeded(7);
  const std::vector<std::string> glue = {"", " ", ".", "@", "/", ":", "0", "1", "9", "_", "a", "-", "x."};
  for (int round = 0; round < 20000; ++round) {
    std::string piece;
    for (size_t parts = dice.Roll(5); parts > 0; --parts) {
      const std::string& a = dice.Pick(kAddresses);
      // About two addresses in three keep their start, and likewise their end. The end stays
      // between from and the size: with 7 characters and from at 2, Roll(6) adds 0 to 5.
      size_t from = dice.Roll(3) == 0 ? dice.Roll(a.size()) : 0;
      size_t to = dice.Roll(3) == 0 ? from + dice.Roll(a.size() - from + 1) : a.size();
      // A digit as glue can turn one address into another: 2:250/1 followed by 0 must also be
      // found as 2:250/10.
      piece += dice.Pick(glue) + a.substr(from, to - from) + dice.Pick(glue);
    }
    std::vector<size_t> hits;
    FindRemotesIn(scan, piece, hits);
    std::sort(hits.begin(), hits.end());
    std::vector<size_t> expected;
    for (size_t i = 0; i < scan.histories.size(); ++i)
      if (piece.find(scan.histories[i].remote.text) != std::string::npos) expected.push_back(i);
    ASSERT_EQ(hits, expected) << piece;
  }
}

// Four exchange lines count for 2:250/1 but give three readings, one for each session: those at
// 03:05:34 and 03:05:35 share a session. The last offset is 6b2b3bd0 - 6b2b3bd7 = -7, and that of
// 2:250/10 is 0x10 = 16. The final session has no exchange line, so both addresses it names show 0
// readings.
TEST_F(LinksScanTest, DosSessionsAsARunFindsThem) {
  const std::string log =
      ": 23 Dec 03:00:01 BINK Dialing 2:250/10 (555-0110)\n"
      "* 23 Dec 03:00:31 BINK Session with 2:250/10 Mill Pond\n"
      "* 23 Dec 03:00:31 BINK  Merol: 6b2b3a00 / 6b2b3a10\n"
      ": 23 Dec 03:05:00 BINK Dialing 2:250/1 (555-0101)\n"  // ends both sessions, starts none
      "* 23 Dec 03:05:33 BINK Session with 2:250/1 Harbour Light BBS  Merol: 6b2b3a00 / 6b2b3a99\n"
      "* 23 Dec 03:05:34 BINK  Merol: 6b2b3a80 / 6b2b3acb\n"
      "* 23 Dec 03:05:35 BINK  Merol: 6b2b3a81 / 6b2b3acc\n"
      ": 23 Dec 03:10:00 BINK Dialing 2:250/1.3 (555-0103)\n"
      "* 23 Dec 03:10:31 BINK Session with 2:250/1.3 Quayside Point\n"
      "* 23 Dec 03:10:32 BINK  Merol: 6b2b3bd7 / 6b2b3bd0\n"
      "* 23 Dec 02:40:12 BINK Ring\n"
      "* 23 Dec 02:40:18 BINK Session with 1:234/7 and 2:250/3\n"
      "* 23 Dec 02:40:19 BINK Received 0000fa10.pkt\n";
  LinksScan scan = ScanLinks(log, false);
  // 2:250/1 stands in 2:250/10 and in the point 2:250/1.3: a run names them
  // all. The start line's own exchange text is no exchange line.
  EXPECT_EQ(Summary(scan),
            "1:234/7 1 0\n"
            "2:250/1 3 3 -7\n"
            "2:250/1.3 1 1 -7\n"
            "2:250/10 1 1 16\n"
            "2:250/3 1 0\n");
  EXPECT_EQ(HistoryOf(scan, "2:250/1")->last.ours, 0x6b2b3bd7);
  ExpectFaithful(log, false, scan, log);
}

TEST_F(LinksScanTest, PiecesAreTheRunsPieces) {
  // The address split by the 254-character piece boundary is named on no
  // piece; the exchange keyword behind it starts a piece of its own, which
  // begins no line: no exchange line.
  std::string first = "* 23 Dec 03:05:33 BINK " + std::string(254 - 23 - 4, '.') + "2:25";
  // The 23 characters of the line's start, 227 dots and the 4 of 2:25 make 254, so the piece ends
  // inside the address and 0/9 opens the next one.
  ASSERT_EQ(first.size(), 254u);
  // The last line has no newline, so its exchange must still be taken when the log ends; its equal
  // values give 2:250/9 the offset 0.
  const std::string log = ": 23 Dec 03:05:00 BINK Dialing 2:250/1 (555-0101)\n" + first +
                          "0/9  Merol: 6b2b3a80 / 6b2b3acb\n"
                          ": 23 Dec 03:10:00 BINK Dialing 2:250/9 (555-0109)\n"
                          "* 23 Dec 03:05:34 BINK  Merol: 6b2b3a80 / 6b2b3a80";
  // Block edges must not change where pieces end, so the sizes cover the whole log at once, single
  // characters, one below, at and above the piece length, and an uneven pair.
  for (const std::vector<size_t>& blocks :
       std::vector<std::vector<size_t>>{{32767}, {1}, {253}, {254}, {255}, {7, 300}}) {
    LinksScan scan = ScanLinks(log, false, blocks);
    EXPECT_EQ(Summary(scan), "2:250/1 1 0\n2:250/9 1 1 0\n") << blocks[0];
    ExpectFaithful(log, false, scan, "");
  }
}

TEST_F(LinksScanTest, NoAddressNoRemote) {
  EXPECT_TRUE(ScanLinks("", false).histories.empty());
  EXPECT_TRUE(ScanLinks("+ 23 Dec 03:20:00 BINK Begin\n* 23 Dec 03:05:33 BINK  Merol: 1 / 2\n", false)
                  .histories.empty());
  // A bare address with neither newline nor session words still counts as one session, without a
  // reading.
  LinksScan scan = ScanLinks("2:250/1", false);
  EXPECT_EQ(Summary(scan), "2:250/1 1 0\n");
}

TEST_F(LinksScanTest, RandomDosLogsAsTheRunsScanThem) {
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    Dice dice = Seeded(seed);
    std::string log = DosLog(dice, 5 + dice.Roll(60));
    LinksScan whole = ScanLinks(log, false);
    ExpectFaithful(log, false, whole, log);
    LinksScan split = ScanLinks(log, false, {1 + dice.Roll(300), 1 + dice.Roll(20)});
    ASSERT_EQ(Summary(split), Summary(whole)) << log;
    // Stops at the first seed that fails, as ExpectFaithful cannot end the test itself.
    if (HasFatalFailure() || HasFailure()) return;
  }
}

namespace {

std::string BinkdLogLine(int pid, const std::string& when, const std::string& text) {
  return "+ 23 Dec " + when + " [" + std::to_string(pid) + "] " + text + "\n";
}

const std::vector<std::string> kBinkdAddresses = {
    "2:5020/2@fidonet", "2:5020/2",        "2:5020/21@fidonet", "2:5020/2.1@fidonet", "2:5020/2@othernet",
    "1:234/7",          "1:234/7@fidonet", "somewhere.example", "2:5020/2.0"};

// A session of one process, as binkd logs it, now and then with a line
// missing or out of place.
std::vector<std::string> BinkdSessionTexts(Dice& dice) {
  const std::string a = dice.Pick(kBinkdAddresses), aka = dice.Pick(kBinkdAddresses);
  char time[64];
  std::snprintf(time, sizeof time, "TIME Wed, 23 Dec 2026 03:%02zu:%02zu %s", dice.Roll(60), dice.Roll(60),
                dice.Roll(8) == 0 ? "-0000" : "+0000");
  bool outgoing = dice.Roll(2) == 0;
  std::vector<std::string> texts;
  if (outgoing) texts.push_back("call to " + a);
  texts.push_back(outgoing ? "outgoing session with 127.0.0.1:24555" : "incoming session with 127.0.0.1");
  texts.push_back(time);
  texts.push_back("addr: " + a);
  if (dice.Roll(3) == 0) texts.push_back("addr: " + aka);
  if (dice.Roll(4) != 0) texts.push_back("pwd protected session (MD5)");
  if (dice.Roll(5) == 0) texts.push_back(time);
  texts.push_back(std::string("done (") + (outgoing ? "to " : "from ") + a +
                  (dice.Roll(5) == 0 ? ", failed" : ", OK") + ", S/R: 0/0 (0/0 bytes))");
  // About one line in 25 is replaced, half of them by a stray call line and half by an empty text,
  // which BinkdLog leaves out of the log.
  for (std::string& text : texts)
    if (dice.Roll(25) == 0) text = dice.Roll(2) ? "call to " + aka : "";
  return texts;
}

// Three processes, their sessions interleaved line by line.
std::string BinkdLog(Dice& dice, size_t lines) {
  std::vector<std::vector<std::string>> scripts(3);
  std::vector<size_t> next(3, 0);
  std::string log;
  for (size_t i = 0; i < lines; ++i) {
    size_t p = dice.Roll(3);
    // Holds at the start too, when script and position are both zero long, so a process gets its
    // first session on its first turn. The log may end with sessions still open.
    if (next[p] == scripts[p].size()) {
      scripts[p] = BinkdSessionTexts(dice);
      next[p] = 0;
    }
    char when[16];
    std::snprintf(when, sizeof when, "03:%02zu:%02zu", dice.Roll(60), dice.Roll(60));
    const std::string& text = scripts[p][next[p]++];
    if (!text.empty()) log += BinkdLogLine(100 + static_cast<int>(p), when, text);
  }
  return log;
}

}  // namespace

// The log lines are stamped 03:05:00, so the TIME of 100 at 03:06:15 gives 75 and that of 200 at
// 03:04:00 gives -60. 2:5020/2 is in both sessions and ends with -60, from the later TIME line,
// although 100 finishes last. 1:234/7 and 2:5020/21 keep their session but get no reading.
TEST_F(LinksScanTest, BinkdSessionsAsARunFindsThem) {
  auto line = [](int pid, const std::string& text) { return BinkdLogLine(pid, "03:05:00", text); };
  // 100 ends after 200, though its TIME line came first; 300 failed; 400 was
  // not protected; the bare address takes every domain.
  const std::string log =
      line(100, "call to 2:5020/2@fidonet") + line(100, "outgoing session with 127.0.0.1:24555") +
      line(100, "TIME Wed, 23 Dec 2026 03:06:15 +0000") + line(100, "addr: 2:5020/2@fidonet") +
      line(100, "addr: 2:5020/2.1@fidonet") + line(100, "pwd protected session (MD5)") +
      line(200, "incoming session with 127.0.0.1") + line(200, "TIME Wed, 23 Dec 2026 03:04:00 +0000") +
      line(200, "addr: 2:5020/2@othernet") + line(200, "pwd protected session (MD5)") +
      line(200, "done (from 2:5020/2@othernet, OK, S/R: 0/0 (0/0 bytes))") +
      line(100, "done (to 2:5020/2@fidonet, OK, S/R: 0/0 (0/0 bytes))") +
      line(300, "call to 1:234/7@fidonet") + line(300, "outgoing session with 127.0.0.1:24555") +
      line(300, "TIME Wed, 23 Dec 2026 03:05:10 +0000") + line(300, "pwd protected session (MD5)") +
      line(300, "done (to 1:234/7@fidonet, failed, S/R: 0/0 (0/0 bytes))") +
      line(400, "incoming session with 127.0.0.1") + line(400, "TIME Wed, 23 Dec 2026 03:05:10 +0000") +
      line(400, "addr: 2:5020/21@fidonet") +
      line(400, "done (from 2:5020/21@fidonet, OK, S/R: 0/0 (0/0 bytes))");
  LinksScan scan = ScanLinks(log, true);
  EXPECT_EQ(Summary(scan),
            "2:5020/2 2 2 -60\n"
            "2:5020/2.1 1 1 75\n"
            "1:234/7 1 0\n"
            "2:5020/21 1 0\n");
  ExpectFaithful(log, true, scan, log);
}

TEST_F(LinksScanTest, RandomBinkdLogsAsTheRunsScanThem) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    Dice dice = Seeded(seed);
    std::string log = BinkdLog(dice, 10 + dice.Roll(80));
    LinksScan whole = ScanLinks(log, true);
    ExpectFaithful(log, true, whole, log);
    // An address the links scan does not list has no session in a run.
    for (const std::string& a : kBinkdAddresses) {
      std::string bare = a.substr(0, a.find('@'));
      // Covers the direction that ExpectFaithful leaves out: a remote that a run would find must
      // not be absent from the links scan.
      if (ParseFidoAddress(bare) && !HistoryOf(whole, bare)) {
        EXPECT_EQ(RunScan(log, bare, true).sessionCount, 0u) << bare << "\n" << log;
      }
    }
    LinksScan split = ScanLinks(log, true, {1 + dice.Roll(100)});
    ASSERT_EQ(Summary(split), Summary(whole)) << log;
    if (HasFailure()) return;
  }
}

// Offsets are taken modulo 2^32 and read as signed: 0x10 - 0xfffffff0 is 0x20, and 0x80000000 -
// 0x7fffffff is 1, although the signed values lie almost the whole range apart. Ours is read as
// unsigned, so 0xfffffff0 stays a large number and does not become -16.
TEST(LinkReadingOf, OursUnsignedTheOffsetWrapped) {
  ExchangeReading reading;
  reading.ours = static_cast<int32_t>(0xfffffff0u);
  reading.them = 0x10;
  EXPECT_EQ(LinkReadingOf(reading).ours, 0xfffffff0);
  EXPECT_EQ(LinkReadingOf(reading).offset, 0x20);
  reading.ours = 0x7fffffff;
  reading.them = INT32_MIN;
  EXPECT_EQ(LinkReadingOf(reading).offset, 1);
  reading.them = 0x7ffffff0;
  EXPECT_EQ(LinkReadingOf(reading).offset, -15);
}
