#include "search/session_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/records.h"
#include "base/text.h"
#include "search/scan_targets.h"

namespace {

struct Looking {
  SearchObjects objects;
  SwitchTable switches;
};

Looking Remote(const std::string& typed) {
  Looking setup;
  setup.objects.primaryRaw = typed;
  setup.objects.primarySpaced = Spaced(typed);
  return setup;
}

void Secondary(Looking& setup, const std::string& typed) {
  setup.switches.secondaryObject = 3;
  setup.objects.secondaryRaw = typed;
  setup.objects.secondarySpaced = Spaced(typed);
}

// What a finished scan shows, and whether a DOS log's last session was
// still running at the end.
struct Scanned {
  uint64_t lineCount = 0, sessionCount = 0;
  bool inSession = false, exchangeFound = false;
  std::string matchedObject;
  ExchangeReading reading;
};

Scanned Of(const SessionScan& scan) {
  const ScanOutcome& o = scan.outcome;
  const DosScan* dos = std::get_if<DosScan>(&scan.reader);
  return {o.lineCount,    o.sessionCount,  dos && dos->sessions.inSession,
          o.readingFound, o.matchedObject, o.reading};
}

// Feeds the text in blocks of the given sizes, the last size repeating.
Scanned ScanIn(const Looking& setup, const std::string& text, const std::vector<size_t>& sizes) {
  SessionScan scan = StartScan(ScanTargetsOf(setup.switches, setup.objects));
  size_t at = 0;
  for (size_t k = 0; at < text.size(); ++k) {
    size_t size = std::min(sizes[std::min(k, sizes.size() - 1)], text.size() - at);
    ScanBlock(scan, std::string_view(text).substr(at, size));
    at += size;
  }
  FinishScan(scan);
  return Of(scan);
}

Scanned Scan(const Looking& setup, const std::string& text) { return ScanIn(setup, text, {text.size() + 1}); }

std::string Describe(const Scanned& s) {
  return "lines " + std::to_string(s.lineCount) + " sessions " + std::to_string(s.sessionCount) + " inside " +
         std::to_string(s.inSession) + " exchange " + std::to_string(s.exchangeFound) + " matched [" +
         s.matchedObject + "] ours " + std::to_string(s.reading.ours) + " them " +
         std::to_string(s.reading.them) + " direction " +
         std::to_string(static_cast<int>(s.reading.direction)) + " difference " +
         std::to_string(s.reading.difference) + " text [" + s.reading.text + "]";
}

const std::string kStart = "+ 23 Dec 03:30:00 BINK Calling 2:250/1\n";
const std::string kExchange = ": 23 Dec 03:30:05 BINK Merol: 6b2aa3d0 / 6b2aa3d4\n";

}  // namespace

TEST(SessionScan, StartLineIsNotExamined) {
  Looking setup = Remote("2:250/1");
  // It holds "  Calling " and the keyword, and neither counts.
  Scanned scan = Scan(setup, "+ 03:30  Calling 2:250/1 Merol: 1/2\n");
  EXPECT_EQ(Describe(scan), Describe(Scan(setup, kStart)));
  EXPECT_EQ(scan.sessionCount, 1u);
  EXPECT_TRUE(scan.inSession);
  EXPECT_FALSE(scan.exchangeFound);
  scan = Scan(setup, "+ 03:30  Calling 2:250/1\n Merol: 1/2\n");
  EXPECT_TRUE(scan.exchangeFound);
  EXPECT_EQ(scan.reading.them, 2);
}

TEST(SessionScan, EndMarkers) {
  struct Case {
    std::string line;
    bool ends;
  } cases[] = {
      {"+ 03:31 BINK Ring\n", true},
      {"+ 03:31 BINK Ring more\n", false},  // " BINK Ring" mid-line
      {"+ 03:31 BINK Dialing 2:250/2\n", true},
      {"+ 03:31 BINK Dialing\n", false},
      {"0123456789  RING\n", true},    // 17 characters with the newline
      {"01234567890  RING\n", false},  // 18
      {"  RING\n", true},
      {"0123456789  RING x\n", false},
      {"+ 03:31  Calling 2:250/2\n", true},
      {"+ 03:31 Calling 2:250/2\n", false},                       // one blank is not the marker
      {"+ 03:31 bink ring\n", false},                             // letter case counts
      {"+ 03:31 done, Merol: 1/2 BINK Dialing 2:250/3\n", true},  // keyword not read
  };
  Looking setup = Remote("2:250/1");
  for (const Case& c : cases) {
    Scanned scan = Scan(setup, kStart + c.line + " Merol: 1/2\n");
    SCOPED_TRACE(c.line);
    EXPECT_EQ(scan.sessionCount, 1u);
    EXPECT_EQ(scan.inSession, !c.ends);
    EXPECT_EQ(scan.exchangeFound, !c.ends);
  }
}

TEST(SessionScan, EndAndStopObjectsOnlyWithTheirSwitches) {
  Looking setup = Remote("2:250/1");
  setup.objects.endRaw = "Session_over";
  setup.objects.endSpaced = "Session over";
  setup.objects.stopRaw = "Hang_up";
  setup.objects.stopSpaced = "Hang up";
  struct Case {
    std::string line;
    int endSwitch, stopSwitch;
    bool ends;
  } cases[] = {{"x Session over\n", 0, 0, false},
               {"x Session over\n", 3, 0, true},
               {"x Session_over\n", 3, 0, true},
               {"x Session over\n", 0, 3, false},
               {"x Hang up\n", 0, 0, false},
               {"x Hang up\n", 0, 3, true},
               {"x Hang_up\n", 0, 3, true},
               {"x Hang_up\n", 3, 0, false},
               {"x Hang up Session over\n", 3, 3, true}};
  for (const Case& c : cases) {
    setup.switches.endObject = c.endSwitch;
    setup.switches.stopObject = c.stopSwitch;
    Scanned scan = Scan(setup, kStart + c.line + kExchange);
    SCOPED_TRACE(c.line + " /e " + std::to_string(c.endSwitch) + " /x " + std::to_string(c.stopSwitch));
    EXPECT_EQ(scan.exchangeFound, !c.ends);
  }
  // An empty end object ends every session at its first line.
  setup.switches.endObject = 3;
  setup.switches.stopObject = 0;
  setup.objects.endRaw = setup.objects.endSpaced = "";
  Scanned scan = Scan(setup, kStart + kExchange + kStart + kExchange);
  EXPECT_EQ(scan.sessionCount, 2u);
  EXPECT_FALSE(scan.exchangeFound);
}

TEST(SessionScan, RawAndSpacedFormsAndTheMatchedObject) {
  Looking setup = Remote("Joe_Sysop");
  Secondary(setup, "2:250/1_x");
  struct Case {
    std::string line, matched;
  } cases[] = {{"a Joe_Sysop b\n", "Joe_Sysop"},
               {"a Joe Sysop b\n", "Joe Sysop"},
               {"a Joe Sysop Joe_Sysop 2:250/1_x\n", "Joe_Sysop"},  // primary, raw form first
               {"a 2:250/1 x 2:250/1_x Joe Sysop\n", "Joe Sysop"},
               {"a 2:250/1_x 2:250/1 x\n", "2:250/1 x"},  // secondary, spaced form first
               {"a 2:250/1_x\n", "2:250/1_x"}};
  for (const Case& c : cases) {
    Scanned scan = Scan(setup, c.line);
    SCOPED_TRACE(c.line);
    EXPECT_EQ(scan.sessionCount, 1u);
    EXPECT_EQ(scan.matchedObject, c.matched);
  }
  // The last session start names the matched object.
  Scanned scan = Scan(setup, "a Joe_Sysop\n+ 03:31  Calling 2:250/3\na 2:250/1 x\n");
  EXPECT_EQ(scan.sessionCount, 2u);
  EXPECT_EQ(scan.matchedObject, "2:250/1 x");
  // Without /o the secondary object neither starts a session nor is matched.
  setup.switches.secondaryObject = 0;
  scan = Scan(setup, "a 2:250/1_x\na Joe Sysop\n");
  EXPECT_EQ(scan.sessionCount, 1u);
  EXPECT_EQ(scan.matchedObject, "");
  // Raw and spaced forms both start a session without /o too.
  EXPECT_EQ(Scan(setup, "Joe_Sysop\n  RING\nJoe Sysop\n").sessionCount, 2u);
}

TEST(SessionScan, EmptySecondaryObjectAndKeyword) {
  Looking setup = Remote("2:250/1");
  Secondary(setup, "");
  // Every line outside a session starts one; only end markers end it.
  Scanned scan = Scan(setup, "a\nb\n+  Calling 9:9/9\nc Merol: 5/6\n+  Calling 9:9/9\nd\n");
  EXPECT_EQ(scan.sessionCount, 3u);
  EXPECT_FALSE(scan.exchangeFound);
  EXPECT_EQ(scan.matchedObject, "");

  setup = Remote("2:250/1");
  setup.objects.keywordSpaced = "";
  // Every line inside that ends no session is an exchange line.
  scan = Scan(setup, kStart + "10/20\n30/40 BINK Dialing\n" + "+  Calling 9:9/9\n" + "50/60\n");
  EXPECT_TRUE(scan.exchangeFound);
  EXPECT_EQ(scan.reading.text, "30/40 BINK Dialing");
  EXPECT_EQ(scan.reading.them, 0x40);
}

TEST(SessionScan, LastExchangeWins) {
  Looking setup = Remote("2:250/1");
  Scanned scan = Scan(setup, kStart + " Merol: 10/20\n" + " BINK Ring\n" + "other 2:250/2\n" + kStart +
                                 " Merol: 30/31\n" + " Merol: 40/38\n");
  EXPECT_EQ(scan.sessionCount, 2u);
  EXPECT_EQ(scan.reading.ours, 0x40);
  EXPECT_EQ(scan.reading.them, 0x38);
  EXPECT_EQ(scan.reading.direction, Direction::kLess);
  EXPECT_EQ(scan.reading.difference, 8);
  EXPECT_EQ(scan.reading.text, "40/38");
  // A later equal reading is synchronized, whatever came before.
  scan = Scan(setup, kStart + " Merol: 10/20\n" + kStart + " Merol: 7/7\n");
  EXPECT_EQ(scan.reading.direction, Direction::kSynchronized);
  EXPECT_EQ(scan.reading.text, "7/7");
  // Exchange lines outside the sessions are not read.
  scan = Scan(setup, kStart + " Merol: 10/20\n  RING\n Merol: 30/40\n");
  EXPECT_EQ(scan.reading.them, 0x20);
}

// An exchange line whose ours or them has no hex digit is no exchange line:
// the scan goes on as if it were any other line, so an earlier exchange line
// of the session, or of an earlier session, counts.
TEST(SessionScan, AnExchangeLineWithoutDigitsIsNone) {
  Looking setup = Remote("2:250/1");
  const std::string noReadings[] = {
      ": 23 Dec 03:30:09 BINK Merol: 6b2b3c11 / \n",  // them cut off
      ": 23 Dec 03:30:09 BINK Merol:  / 6b2b3c5c\n",  // ours missing
      ": 23 Dec 03:30:09 BINK Merol: 6b2b3c11\n",     // no delimiter
      ": 23 Dec 03:30:09 BINK Merol: 0x / -\n",
      kStart.substr(0, kStart.size() - 1) + std::string(254 - kStart.size(), 'x') + " Merol: 1/2\n"};
  for (const std::string& line : noReadings) {
    SCOPED_TRACE(line);
    Scanned alone = Scan(setup, kStart + line);
    EXPECT_EQ(alone.sessionCount, 1u);
    EXPECT_TRUE(alone.inSession);
    EXPECT_FALSE(alone.exchangeFound);
    EXPECT_EQ(Describe(alone), Describe(Scan(setup, kStart + "other\n")));
    Scanned earlier = Scan(setup, kStart + kExchange + line);
    EXPECT_TRUE(earlier.exchangeFound);
    EXPECT_EQ(earlier.reading.text, "6b2aa3d0 / 6b2aa3d4");
    EXPECT_EQ(Describe(Scan(setup, kStart + kExchange + "  RING\n" + kStart + line)),
              Describe(Scan(setup, kStart + kExchange + "  RING\n" + kStart)));
  }
  // A keyword given without its colon ("/*Merol"): the text left begins
  // with ": ", and ours has no digit.
  setup.objects.keywordSpaced = " Merol";
  EXPECT_FALSE(Scan(setup, kStart + kExchange).exchangeFound);
}

TEST(SessionScan, ALineThatEndsASessionStartsNone) {
  Looking setup = Remote("2:250/1");
  std::string dialing = "+ 03:40 BINK Dialing 2:250/1\n";
  Scanned scan = Scan(setup, kStart + dialing + " Merol: 1/2\n");
  EXPECT_EQ(scan.sessionCount, 1u);
  EXPECT_FALSE(scan.inSession);
  EXPECT_FALSE(scan.exchangeFound);
  // The next line naming the remote does start one.
  scan = Scan(setup, kStart + dialing + kStart + " Merol: 1/2\n");
  EXPECT_EQ(scan.sessionCount, 2u);
  EXPECT_TRUE(scan.exchangeFound);
  // Outside a session the same line starts one.
  scan = Scan(setup, dialing + " Merol: 1/2\n");
  EXPECT_EQ(scan.sessionCount, 1u);
  EXPECT_TRUE(scan.exchangeFound);
}

TEST(SessionScan, LinesAreReadIn254CharacterPieces) {
  Looking setup = Remote("2:250/1");
  // 300 characters and a newline are two lines.
  EXPECT_EQ(Scan(setup, std::string(300, 'x') + "\n").lineCount - 1, 2u);
  EXPECT_EQ(Scan(setup, std::string(253, 'x') + "\n").lineCount - 1, 1u);
  EXPECT_EQ(Scan(setup, std::string(254, 'x') + "\n").lineCount - 1, 2u);
  EXPECT_EQ(Scan(setup, std::string(254, 'x')).lineCount - 1, 1u);
  EXPECT_EQ(Scan(setup, std::string(508, 'x')).lineCount - 1, 2u);
  // A start text across the boundary is in neither piece.
  EXPECT_EQ(Scan(setup, std::string(250, 'x') + "2:250/1\n").sessionCount, 0u);
  EXPECT_EQ(Scan(setup, std::string(247, 'x') + "2:250/1\n").sessionCount, 1u);
  EXPECT_EQ(Scan(setup, std::string(254, 'x') + "2:250/1\n").sessionCount, 1u);
  EXPECT_EQ(Scan(setup, std::string(254 * 3 + 2, 'x') + "2:250/1\n").sessionCount, 1u);
  // "  RING\n" as the second piece of a long line is a short line.
  EXPECT_FALSE(Scan(setup, kStart + std::string(254, 'x') + "  RING\n").inSession);
  // The rest of a line is a line of its own, but it has no prefix: its
  // keyword is never an exchange line's.
  Scanned scan = Scan(setup, kStart + std::string(250, 'x') + " Merol: 1/2\n");
  EXPECT_FALSE(scan.exchangeFound);
  scan = Scan(setup, kStart + std::string(254, 'x') + " Merol: 1/2\n");
  EXPECT_FALSE(scan.exchangeFound);
  scan = Scan(setup, kStart + std::string(254, 'x') + "\n Merol: 1/2\n");
  EXPECT_TRUE(scan.exchangeFound);
  // A keyword near the end of a piece gives a short exchange text; digits
  // the piece's end cuts are no hextime.
  scan = Scan(setup, kStart + std::string(240, ' ') + " Merol: 12/34 56");
  EXPECT_EQ(scan.reading.text, "12/34 ");
  EXPECT_FALSE(Scan(setup, kStart + std::string(240, ' ') + " Merol: 12/3456").exchangeFound);
  // A last line without its newline is no cut.
  EXPECT_TRUE(Scan(setup, kStart + std::string(240, ' ') + " Merol: 12/34").exchangeFound);
}

TEST(SessionScan, NulIsAnOrdinaryCharacter) {
  Looking setup = Remote("2:250/1");
  using namespace std::string_literals;
  Scanned scan = Scan(setup, "a\0b 2:250/1\n\0 Merol: 1 \0/2\n"s);
  EXPECT_EQ(scan.sessionCount, 1u);
  EXPECT_TRUE(scan.exchangeFound);
  EXPECT_EQ(scan.reading.text, "1 \0/2"s);
  EXPECT_EQ(scan.reading.ours, 1);
  EXPECT_EQ(scan.reading.them, 2);
  EXPECT_FALSE(Scan(setup, kStart + "\0 BINK Dialing \0\n"s).inSession);
  EXPECT_EQ(Scan(setup, "\0\0\0\n\0\n"s).lineCount - 1, 2u);
}

TEST(SessionScan, LineCount) {
  Looking setup = Remote("2:250/1");
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(Scan(setup, ten).lineCount - 1, 10u);
  EXPECT_EQ(Scan(setup, ten.substr(0, ten.size() - 1)).lineCount - 1, 9u);
  EXPECT_EQ(Scan(setup, "").lineCount - 1, 0u);
  EXPECT_EQ(Scan(setup, "\n").lineCount - 1, 1u);
  EXPECT_EQ(Scan(setup, "\n\n\n").lineCount - 1, 3u);
}

// A log that changed while it was copied may end half-way through a line
// the mailer is still writing: that line is not read, and the count is that
// of a log ending before it. A log that stood still is read to its end.
TEST(SessionScan, UnfinishedLastLineOfALogStillBeingWritten) {
  Looking setup = Remote("2:250/1");
  const std::string cut = ": 23 Dec 03:30:09 BINK Merol: 6b2aa3d8 / 6b2a";
  for (bool binkd : {false, true}) {
    setup.switches.binkdMode = binkd ? 4 : 0;
    std::string log = binkd ? "" : kStart + kExchange;
    std::string tail = binkd ? "+ 23 Dec 03:30:05 [7] TIME Wed, 23 Dec 2026 03:3" : cut;
    for (bool unfinished : {false, true}) {
      SessionScan scan = StartScan(ScanTargetsOf(setup.switches, setup.objects));
      scan.lastLineUnfinished = unfinished;
      ScanBlock(scan, log + tail);
      FinishScan(scan);
      EXPECT_EQ(Describe(Of(scan)), Describe(Scan(setup, unfinished ? log : log + tail)))
          << binkd << unfinished;
    }
  }
  setup.switches.binkdMode = 0;
  Scanned read = Scan(setup, kStart + kExchange + cut);
  EXPECT_EQ(read.reading.text, "6b2aa3d8 / 6b2a");
}

// Lines of every length about the piece size and the 64 bytes the count
// looks at at once, at every offset within those 64 bytes.
TEST(SessionScan, LineCountOfLongAndShortLines) {
  Looking setup = Remote("2:250/1");
  std::mt19937 random(254);
  const size_t lengths[] = {1, 2, 62, 63, 64, 65, 127, 128, 253, 254, 255, 256, 507, 508, 509, 1000};
  for (int round = 0; round < 300; ++round) {
    std::string log;
    // The read that meets the end counts too, unless a piece without its
    // newline is left for it.
    uint64_t reads = 1;
    for (size_t lines = random() % 12; lines > 0; --lines) {
      size_t length = random() % 3 ? lengths[random() % 16] : 1 + random() % 700;
      log += std::string(length - 1, 'x') + "\n";
      reads += (length + 253) / 254;
    }
    if (random() % 2) {
      size_t tail = random() % 3 ? 1 + random() % 600 : 254 * (1 + random() % 2);
      log += std::string(tail, 'y');
      reads += (tail + 253) / 254 - (tail % 254 != 0);
    }
    ASSERT_EQ(Scan(setup, log).lineCount, reads) << "round " << round;
  }
}

namespace {

// A log made of the lines the rules turn on, long ones and pieces of them.
std::string RandomLog(std::mt19937& random, size_t lines) {
  const std::vector<std::string> vocabulary = {kStart,
                                               kExchange,
                                               " Merol: 10/20\n",
                                               " Merol: 7/7\n",
                                               " Merol: ffffffff/1\n",
                                               "+ 03:31 BINK Ring\n",
                                               "+ 03:31 BINK Ring more\n",
                                               "0123456789  RING\n",
                                               "01234567890  RING\n",
                                               "+ 03:31  Calling 2:250/2\n",
                                               "+ 03:40 BINK Dialing 2:250/1\n",
                                               "other 2:250/2\n",
                                               "a Joe Sysop\n",
                                               "a Joe_Sysop\n",
                                               "x Session over\n",
                                               "x Hang_up\n",
                                               std::string("\0 Merol: 3\0/4\n", 14),
                                               "\n",
                                               std::string(250, 'x') + "2:250/1\n",
                                               std::string(254, 'y') + " Merol: 5/9\n",
                                               std::string(600, 'z') + "\n",
                                               "2:250/1",
                                               std::string(246, 'w') + " Merol: 5/9\n",
                                               "tail without newline"};
  std::string log;
  for (size_t i = 0; i < lines; ++i) log += vocabulary[random() % vocabulary.size()];
  return log;
}

std::vector<Looking> Lookings() {
  std::vector<Looking> setups;
  setups.push_back(Remote("2:250/1"));
  Looking both = Remote("2:250/1");
  Secondary(both, "Joe_Sysop");
  both.switches.endObject = 4;
  both.objects.endRaw = "Session_over";
  both.objects.endSpaced = "Session over";
  both.switches.stopObject = 5;
  both.objects.stopRaw = "Hang_up";
  both.objects.stopSpaced = "Hang up";
  setups.push_back(both);
  Looking nothing = Remote("nowhere");
  setups.push_back(nothing);
  Looking every = Remote("2:250/1");
  Secondary(every, "");
  setups.push_back(every);
  return setups;
}

}  // namespace

TEST(SessionScan, BlockSizesDoNotChangeTheResult) {
  std::mt19937 random(20261223);
  for (const Looking& setup : Lookings()) {
    for (int round = 0; round < 25; ++round) {
      std::string log = RandomLog(random, 4 + random() % 12);
      std::string whole = Describe(Scan(setup, log));
      for (size_t size = 1; size <= log.size(); ++size)
        ASSERT_EQ(Describe(ScanIn(setup, log, {size})), whole) << "blocks of " << size;
      for (int split = 0; split < 50; ++split) {
        std::vector<size_t> sizes;
        for (size_t at = 0; at < log.size(); at += sizes.back()) {
          if (random() % 5 == 0) sizes.push_back(0);  // an empty block changes nothing
          sizes.push_back(1 + random() % 300);
        }
        ASSERT_EQ(Describe(ScanIn(setup, log, sizes)), whole) << "random split " << split;
      }
    }
  }
}

TEST(ReadInsidePiece, OnlyPiecesWithTheTextsOfItsTests) {
  // With /e and /x, and a keyword of its own: what ends a session or reads an
  // exchange always holds one of the texts.
  Looking setup = Remote("2:250/1");
  setup.switches.endObject = 3;
  setup.objects.endRaw = setup.objects.endSpaced = "Hangup";
  setup.switches.stopObject = 4;
  setup.objects.stopRaw = "Stop_here";
  setup.objects.stopSpaced = "Stop here";
  setup.objects.keywordSpaced = " Tick: ";
  const ScanTargets targets = ScanTargetsOf(setup.switches, setup.objects);
  const std::vector<std::string> texts = TextsOfInsideTests(targets);
  const std::vector<std::string> parts = {
      " BINK Ring", " BINK Dialing ", "  RING",  "  Calling ", " Tick: ", "Hangup", "Stop here", "Stop_here",
      " BINK",      "RING",           "Calling", " Tick:",     "x",       " ",      "\n"};
  std::mt19937 dice(5);
  int tested = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string piece;
    for (size_t n = dice() % 4; n > 0; --n) piece += parts[dice() % parts.size()];
    piece = piece.substr(0, piece.find('\n') == std::string::npos ? piece.size() : piece.find('\n') + 1);
    ExchangeReading reading;
    InsidePiece kind = ReadInsidePiece(targets, piece, true, reading);
    bool holdsOne = false;
    for (const std::string& text : texts) holdsOne = holdsOne || piece.find(text) != std::string::npos;
    if (kind != InsidePiece::kOther) {
      ++tested;
      EXPECT_TRUE(holdsOne) << piece;
    }
  }
  EXPECT_GT(tested, 1000);
}
