/*
 * Checks the links report from the arithmetic of single offsets up to the finished table. The
 * History helper builds each remote's history from pairs of our time and offset,
 * ComputeLinksReport turns them into a report, and the tests compare its figures, its verdicts or
 * the whole text. Times count from one fixed midnight in UTC, so nothing depends on the day of the
 * run. Tests that print times need the local zone to be UTC at the start, and get it through the
 * ZoneTest fixture.
 */
#include "links/links_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/zone_fixture.h"

namespace {

constexpr int64_t kMinute = 60;
constexpr int64_t kHour = 3600;
constexpr int64_t kDec23 = 1797984000;  // 2026-12-23 00:00 UTC
constexpr int64_t kDay = 86400;

using LinksReportTest = ZoneTest;

// Readings are added in the order given, so the last one in the list becomes history.last even if
// its time is earlier. sessions matters only where it exceeds the number of readings, as for a
// remote with sessions but no reading. The address must parse, since the result is dereferenced
// unchecked.
LinkHistory History(const char* address, std::vector<LinkReading> readings, uint64_t sessions = 0) {
  LinkHistory history;
  history.remote = *ParseFidoAddress(address);
  for (uint64_t i = 0; i < std::max<uint64_t>(sessions, readings.size()); ++i) CountSession(history);
  for (const LinkReading& reading : readings) AddReading(history, reading, reading.ours);
  return history;
}

// Follows rows, not listed, so the expected texts are in address order.
std::vector<std::string> Verdicts(const LinksReport& report) {
  std::vector<std::string> texts;
  for (const LinkRow& row : report.rows) texts.push_back(row.remote.text + " " + VerdictText(row.verdict));
  return texts;
}

}  // namespace

// The negative pairs tell a floor from a division that truncates: -4 and 3 must give -1, where
// truncating -0.5 would give 0. The pairs at the ends of the range fail if the sum or the
// difference is ever formed in int64_t.
TEST(MedianOf, MiddleOrTheFloorOfTheTwoMiddleOnes) {
  struct Case {
    std::vector<int64_t> values;
    int64_t median;
  } cases[] = {
      {{5}, 5},
      {{3, 1, 2}, 2},
      {{4, 1, 3, 2}, 2},  // 2.5
      {{-31, -30}, -31},  // -30.5
      {{-3, 4}, 0},       // 0.5
      {{-4, 3}, -1},      // -0.5
      {{7, 7, 7, 7}, 7},
      {{10, -10, 3600, 46, 75}, 46},
      {{INT64_MIN, INT64_MAX}, -1},
      {{INT64_MAX, INT64_MAX}, INT64_MAX},
      {{INT64_MIN, INT64_MIN}, INT64_MIN},
      {{INT64_MAX, INT64_MAX - 1}, INT64_MAX - 1},
      {{INT64_MIN, INT64_MIN + 1}, INT64_MIN},
      {{INT64_MIN, 0, INT64_MAX}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MedianOf(c.values), c.median) << ::testing::PrintToString(c.values);
}

// Both edges of each tolerance are tried, and from both sides: 10 s agrees and 11 s does not; 3720
// s is still an hour off, while 3721 s is 121 s past it and disagrees. In the case with INT64_MIN
// + 1000 the distance is 2^64 - 1001 s, which lies 985 s short of a whole hour, so it is given in
// seconds.
TEST(JudgeOffset, TheToleranceAndWholeHours) {
  struct Case {
    int64_t last, consensus;
    std::string verdict;
  } cases[] = {
      {75, 75, "agrees"},
      {85, 75, "agrees"},
      {65, 75, "agrees"},
      {86, 75, "disagrees by 11 s"},
      {64, 75, "disagrees by 11 s"},
      {-30, 75, "disagrees by 105 s"},
      {3605, 75, "off by 1 h"},  // 3530 s: 70 s short of the hour
      {3600 + 120, 0, "off by 1 h"},
      {3600 - 120, 0, "off by 1 h"},
      {3600 + 121, 0, "disagrees by 3721 s"},
      {-(3600 - 121), 0, "disagrees by 3479 s"},
      {-3600, 0, "off by 1 h"},
      {0, 3600, "off by 1 h"},
      {1800, 0, "disagrees by 1800 s"},  // rounds to 1 h, but far from it
      {120, 0, "disagrees by 120 s"},    // rounds to no hour at all
      {2 * 3600 + 100, 0, "off by 2 h"},
      {5 * 3600 + 1800, 0, "disagrees by 19800 s"},
      {13 * 3600 - 120, 0, "off by 13 h"},
      {86400, 0, "off by 24 h"},
      // 2^64 - 1 s is 5124095576030431 h and 15 s.
      {INT64_MAX, INT64_MIN, "off by 5124095576030431 h"},
      {INT64_MIN, INT64_MAX, "off by 5124095576030431 h"},
      {INT64_MAX, INT64_MIN + 1000, "disagrees by 18446744073709550615 s"},
      {INT64_MIN, INT64_MIN + 10, "agrees"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VerdictText(JudgeOffset(c.last, c.consensus)), c.verdict) << c.last << " " << c.consensus;
}

TEST(SignedSecondsText, SignAlwaysButForZero) {
  EXPECT_EQ(SignedSecondsText(0), "0");
  EXPECT_EQ(SignedSecondsText(75), "+75");
  EXPECT_EQ(SignedSecondsText(-30), "-30");
  EXPECT_EQ(SignedSecondsText(INT64_MAX), "+9223372036854775807");
  // The magnitude of INT64_MIN does not fit int64_t, so it has to be formed unsigned.
  EXPECT_EQ(SignedSecondsText(INT64_MIN), "-9223372036854775808");
}

TEST_F(LinksReportTest, LocalMinuteTextFollowsTheZone) {
  // The 59 seconds are cut off, not rounded up to 03:13.
  EXPECT_EQ(LocalMinuteText(kDec23 + 3 * kHour + 12 * kMinute + 59), "2026-12-23 03:12");
  EXPECT_EQ(LocalMinuteText(0), "1970-01-01 00:00");
  UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(LocalMinuteText(kDec23 + 3 * kHour + 12 * kMinute), "2026-12-23 04:12");
  // 180 days earlier is in June, when this zone has daylight saving time: midnight UTC is 02:00,
  // not 01:00.
  EXPECT_EQ(LocalMinuteText(kDec23 - 180 * kDay), "2026-06-26 02:00");
  UseZone("EST5EDT,M3.2.0,M11.1.0");
  // Five hours behind UTC, so the date changes along with the hour.
  EXPECT_EQ(LocalMinuteText(kDec23), "2026-12-22 19:00");
}

// One remote for each outcome that depends on age or distance. 1:234/7 was read 13 days before the
// rest and is stale; 2:250/3 is 3530 s from the consensus, 70 s short of an hour; 2:250/9 is 29 s
// away. The histories are given out of address order, so the sorting is tested as well.
TEST_F(LinksReportTest, AllFourVerdicts) {
  const int64_t t = kDec23;
  std::vector<LinkHistory> histories = {
      History("2:250/20",
              {{t + 3 * kHour, 81}, {t + 3 * kHour + 5 * kMinute, 79}, {t + 3 * kHour + 8 * kMinute, 80}}),
      History("1:234/7", {{t - 13 * kDay + 5 * kHour, 70}}, 2),
      History("2:250/5", {}, 3),  // sessions without a reading: no row
      History(
          "2:250/1",
          {{t - 22 * kDay, 500}, {t - 4 * kHour, 70}, {t + kHour, 80}, {t + 3 * kHour + 12 * kMinute, 75}}),
      History("2:250/3", {{t + 2 * kHour + 40 * kMinute, 3605}}),
      History("2:250/9", {{t + 3 * kHour, 47}, {t + 3 * kHour + 10 * kMinute, 46}}),
      History("2:250/12", {{t + kHour, -31}, {t + 2 * kHour, -30}}),
  };
  LinksReport report = ComputeLinksReport(histories);
  EXPECT_EQ(report.newestOurs, t + 3 * kHour + 12 * kMinute);
  EXPECT_EQ(report.consensusRemotes, 5u);
  ASSERT_TRUE(report.hasConsensus);
  EXPECT_EQ(report.consensus, 75);  // of -30, +46, +75, +80, +3605
  ASSERT_TRUE(report.hasBest);
  EXPECT_EQ(report.rows[report.best].remote.text, "2:250/1");  // a tie with 2:250/20: address order
  ASSERT_EQ(report.rows.size(), 6u);
  // Second by address, but fourth in the input: history must lead back to the input.
  EXPECT_EQ(report.rows[1].history, 3u);
  // The reading from 22 days before counts in readingCount but not in the window, so its 500 does
  // not touch the median of 70, 80 and 75.
  EXPECT_EQ(report.rows[1].windowCount, 3u);
  EXPECT_EQ(report.rows[1].readingCount, 4u);
  // Two medians show the rounding down: 47 and 46 give +46, -31 and -30 give -31. Addresses sort
  // by number, so 2:250/9 stands before 2:250/12.
  EXPECT_EQ(
      FormatLinksReport(report),
      "remote    readings  last reading      offset  median 7 d  verdict\n"
      "1:234/7          1  2026-12-10 05:00     +70           -  stale\n"
      "2:250/1          4  2026-12-23 03:12     +75         +75  agrees\n"
      "2:250/3          1  2026-12-23 02:40   +3605       +3605  off by 1 h\n"
      "2:250/9          2  2026-12-23 03:10     +46         +46  disagrees by 29 s\n"
      "2:250/12         2  2026-12-23 02:00     -30         -31  disagrees by 105 s\n"
      "2:250/20         3  2026-12-23 03:08     +80         +80  agrees\n"
      "\n"
      "consensus: +75 s, the median of the last offsets of 5 remotes read within 7 days of 2026-12-23 03:12\n"
      "best to name: 2:250/1 (3 readings within those 7 days)\n");
}

// 2:250/1 has the most readings in all, four, but only one in the window, so 2:250/2 wins with
// two.
TEST_F(LinksReportTest, TheMostReadingsInTheWindowIsBest) {
  const int64_t t = kDec23;
  std::vector<LinkHistory> histories = {
      History("2:250/1", {{t - 20 * kDay, 0}, {t - 19 * kDay, 0}, {t - 18 * kDay, 0}, {t, 2}}),
      History("2:250/2", {{t - kDay, 1}, {t - 1, -1}}),
      History("2:250/3", {{t - kHour, 0}}),
  };
  LinksReport report = ComputeLinksReport(histories);
  EXPECT_EQ(Verdicts(report),
            (std::vector<std::string>{"2:250/1 agrees", "2:250/2 agrees", "2:250/3 agrees"}));
  ASSERT_TRUE(report.hasBest);
  EXPECT_EQ(report.rows[report.best].remote.text, "2:250/2");
  EXPECT_EQ(
      FormatLinksReport(report).substr(FormatLinksReport(report).find("consensus")),
      "consensus: 0 s, the median of the last offsets of 3 remotes read within 7 days of 2026-12-23 00:00\n"
      "best to name: 2:250/2 (2 readings within those 7 days)\n");
}

// Two fresh remotes are one short of a consensus, so every verdict is "-", even that of the remote
// whose reading is too old.
TEST_F(LinksReportTest, FewerThanThreeFreshRemotes) {
  const int64_t t = kDec23 + 3 * kHour + 12 * kMinute;
  std::vector<LinkHistory> histories = {
      History("2:250/3", {{t - 12 * kMinute, -3600}}),
      History("1:234/7", {{t - 7 * kDay - 1, 70}}),  // a second too old
      History("2:250/1", {{t, 75}}),
  };
  LinksReport report = ComputeLinksReport(histories);
  EXPECT_FALSE(report.hasConsensus);
  EXPECT_FALSE(report.hasBest);
  // A second before the window's start at 03:12:00 is 03:11:59, hence the 03:11 in the first row.
  EXPECT_EQ(FormatLinksReport(report),
            "remote   readings  last reading      offset  median 7 d  verdict\n"
            "1:234/7         1  2026-12-16 03:11     +70           -  -\n"
            "2:250/1         1  2026-12-23 03:12     +75         +75  -\n"
            "2:250/3         1  2026-12-23 03:00   -3600       -3600  -\n"
            "\n"
            "no consensus: 2 remotes read within 7 days of 2026-12-23 03:12, and it takes 3\n");

  // Exactly seven days old is still in.
  histories[1] = History("1:234/7", {{t - 7 * kDay, 70}});
  // The same remote, one second younger, now makes three: of -3600, 70 and 75 the median is 70.
  // 2:250/3 is then 3670 s away, an hour and 70 s.
  report = ComputeLinksReport(histories);
  EXPECT_TRUE(report.hasConsensus);
  EXPECT_EQ(report.consensus, 70);
  EXPECT_EQ(Verdicts(report),
            (std::vector<std::string>{"1:234/7 agrees", "2:250/1 agrees", "2:250/3 off by 1 h"}));
}

TEST_F(LinksReportTest, OneOrNoFreshRemote) {
  const int64_t t = kDec23;
  std::vector<LinkHistory> histories = {History("2:250/1", {{t, -5}})};
  EXPECT_EQ(FormatLinksReport(ComputeLinksReport(histories)),
            "remote   readings  last reading      offset  median 7 d  verdict\n"
            "2:250/1         1  2026-12-23 00:00      -5          -5  -\n"
            "\n"
            "no consensus: 1 remote read within 7 days of 2026-12-23 00:00, and it takes 3\n");

  // Our clock went back: the last reading in the log is older than the window,
  // an earlier one is the newest.
  histories = {History("2:250/1", {{t, -5}, {t - 30 * kDay, 9}})};
  // The window still ends at the newest reading, not at the last one. So the row shows the last
  // offset, +9, next to a median of -5 from the earlier reading alone, and the remote does not
  // count as read within the window.
  EXPECT_EQ(FormatLinksReport(ComputeLinksReport(histories)),
            "remote   readings  last reading      offset  median 7 d  verdict\n"
            "2:250/1         2  2026-11-23 00:00      +9          -5  -\n"
            "\n"
            "no consensus: no remote read within 7 days of 2026-12-23 00:00, and it takes 3\n");
}

// The two middle offsets, 0 and 100, give a consensus of 50 that no fresh remote is near. 1:1/1
// has exactly that offset but is eight days old, so it is stale and cannot be named as best.
TEST_F(LinksReportTest, NoRemoteAgrees) {
  // An even count: the consensus falls between the remotes.
  const int64_t t = kDec23;
  std::vector<LinkHistory> histories = {
      History("2:250/1", {{t, -100}}), History("2:250/2", {{t, 0}}),           History("2:250/3", {{t, 100}}),
      History("2:250/4", {{t, 201}}),  History("1:1/1", {{t - 8 * kDay, 50}}),
  };
  LinksReport report = ComputeLinksReport(histories);
  EXPECT_EQ(report.consensus, 50);
  EXPECT_EQ(Verdicts(report), (std::vector<std::string>{
                                  "1:1/1 stale", "2:250/1 disagrees by 150 s", "2:250/2 disagrees by 50 s",
                                  "2:250/3 disagrees by 50 s", "2:250/4 disagrees by 151 s"}));
  EXPECT_FALSE(report.hasBest);
  std::string text = FormatLinksReport(report);
  EXPECT_EQ(
      text.substr(text.find("\n\n")),
      "\n\n"
      "consensus: +50 s, the median of the last offsets of 4 remotes read within 7 days of 2026-12-23 00:00\n"
      "best to name: none, no remote agrees with the consensus\n");
}

// The distance of 2:250/3 is 7197 s, one hour and 3597 s; that rounds up to two hours, 3 s short.
TEST_F(LinksReportTest, NegativeConsensus) {
  const int64_t t = kDec23;
  std::vector<LinkHistory> histories = {
      History("2:250/1", {{t, -7203}}),
      History("2:250/2", {{t, -7200}}),
      History("2:250/3", {{t, -3}}),
  };
  LinksReport report = ComputeLinksReport(histories);
  EXPECT_EQ(report.consensus, -7200);
  EXPECT_EQ(Verdicts(report),
            (std::vector<std::string>{"2:250/1 agrees", "2:250/2 agrees", "2:250/3 off by 2 h"}));
  EXPECT_NE(FormatLinksReport(report).find("consensus: -7200 s,"), std::string::npos);
}

// No history at all and a history with sessions only must end in the same single line, without a
// table or a consensus.
TEST_F(LinksReportTest, NothingToReport) {
  EXPECT_EQ(FormatLinksReport(ComputeLinksReport({})), "no session in the log has a reading\n");
  std::vector<LinkHistory> histories = {History("2:250/1", {}, 4)};
  LinksReport report = ComputeLinksReport(histories);
  EXPECT_TRUE(report.rows.empty());
  EXPECT_EQ(FormatLinksReport(report), "no session in the log has a reading\n");
}

TEST_F(LinksReportTest, SessionsWithoutAReading) {
  const int64_t t = kDec23;
  EXPECT_EQ(WithoutReadingText({History("2:250/1", {{t, 0}}, 3)}), "");
  EXPECT_EQ(WithoutReadingText({}), "");
  // Has an address but no counted session, so it must not appear in the list.
  LinkHistory neverNamed;
  neverNamed.remote = *ParseFidoAddress("3:3/3");
  // 2:250/1 drops out because it has a reading. The other three come back in address order, with
  // 2:250/3 before 2:250/10.
  EXPECT_EQ(WithoutReadingText({History("2:250/10", {}, 1), History("2:250/1", {{t, 0}}, 2), neverNamed,
                                History("2:250/3", {}, 2), History("1:234/7", {}, 1)}),
            "sessions without a reading: 1:234/7, 2:250/3, 2:250/10\n");
}

TEST_F(LinksReportTest, ColumnsWidenForTheirContent) {
  const int64_t t = kDec23;
  std::vector<LinkHistory> histories = {History("2:250/1.3@fidonet", std::vector<LinkReading>(12, {t, 0}))};
  // Added last, so it fills the offset column with its longest possible text, 20 characters. Among
  // twelve zeros it leaves the median at 0.
  AddReading(histories[0], {t, INT64_MIN}, t);
  EXPECT_EQ(FormatLinksReport(ComputeLinksReport(histories)),
            "remote             readings  last reading                    offset  median 7 d  verdict\n"
            "2:250/1.3@fidonet        13  2026-12-23 00:00  -9223372036854775808           0  -\n"
            "\n"
            "no consensus: 1 remote read within 7 days of 2026-12-23 00:00, and it takes 3\n");
}
