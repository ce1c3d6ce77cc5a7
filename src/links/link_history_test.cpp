#include "links/link_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/random.h"

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 1797984000;  // 2026-12-23 00:00 UTC

// The whole log kept, for what the history must answer the same as.
struct FullLog {
  std::vector<LinkReading> readings;
  int64_t newest = INT64_MIN;
};

void Feed(LinkHistory& history, FullLog& full, const LinkReading& reading) {
  full.newest = std::max(full.newest, reading.ours);
  full.readings.push_back(reading);
  AddReading(history, reading, full.newest);
}

std::vector<int64_t> FullWindow(const FullLog& full) {
  std::vector<int64_t> offsets;
  size_t first = full.readings.size() > kWindowReadingsMax ? full.readings.size() - kWindowReadingsMax : 0;
  for (size_t i = first; i < full.readings.size(); ++i)
    if (full.readings[i].ours >= full.newest - kLinkWindowSeconds) offsets.push_back(full.readings[i].offset);
  return offsets;
}

// A jump of 0 .. range - 1.
int64_t Jump(Dice& dice, int64_t range) {
  return static_cast<int64_t>(dice.Roll(static_cast<size_t>(range)));
}

}  // namespace

TEST(LinkHistory, CountsAndTheLastReading) {
  LinkHistory history;
  CountSession(history);
  CountSession(history);
  EXPECT_EQ(history.sessionCount, 2u);
  EXPECT_EQ(history.readingCount, 0u);
  EXPECT_TRUE(PlotReadings(history).empty());
  EXPECT_TRUE(WindowOffsets(history, kStart).empty());

  AddReading(history, {kStart + 50, 4}, kStart + 50);
  AddReading(history, {kStart - 3 * kDay, -30}, kStart + 50);  // older by our clock, later in the log
  EXPECT_EQ(history.readingCount, 2u);
  EXPECT_EQ(history.last.ours, kStart - 3 * kDay);
  EXPECT_EQ(history.last.offset, -30);
  EXPECT_EQ(history.newestOurs, kStart + 50);
  EXPECT_EQ(WindowOffsets(history, kStart + 50), (std::vector<int64_t>{4, -30}));
  EXPECT_EQ(WindowOffsets(history, kStart + 5 * kDay), (std::vector<int64_t>{4}));
}

TEST(LinkHistory, TheLastReadingByRank) {
  // Sessions that end out of the order of their TIME lines: the run takes
  // the latest TIME line, whichever session ended last.
  LinkHistory history;
  AddReading(history, {kStart + 10, 5}, kStart + 10, 30);
  AddReading(history, {kStart + 20, 7}, kStart + 20, 10);
  AddReading(history, {kStart + 5, 9}, kStart + 20, 20);
  EXPECT_EQ(history.readingCount, 3u);
  EXPECT_EQ(history.last.offset, 5);
  EXPECT_EQ(history.newestOurs, kStart + 20);
  EXPECT_EQ(WindowOffsets(history, kStart + 20), (std::vector<int64_t>{5, 7, 9}));
  // Plotted once, though not the latest added.
  EXPECT_EQ(PlotReadings(history).size(), 3u);

  AddReading(history, {kStart + 1, -2}, kStart + 20, 40);
  EXPECT_EQ(history.last.offset, -2);
  // The first reading is the last whatever its rank.
  LinkHistory other;
  AddReading(other, {kStart, 3}, kStart, 0);
  EXPECT_EQ(other.last.offset, 3);
  EXPECT_EQ(other.readingCount, 1u);
}

TEST(LinkHistory, NewestSoFarIsAtLeastTheReading) {
  LinkHistory history;
  AddReading(history, {kStart, 1}, kStart - 30 * kDay);
  EXPECT_EQ(WindowOffsets(history, kStart), (std::vector<int64_t>{1}));
  EXPECT_EQ(history.newestOurs, kStart);
}

TEST(InLinkWindow, SevenDaysToTheSecond) {
  struct Case {
    int64_t ours, newest;
    bool in;
  } cases[] = {
      {kStart, kStart, true},
      {kStart - kLinkWindowSeconds, kStart, true},
      {kStart - kLinkWindowSeconds - 1, kStart, false},
      {kStart + 1, kStart, true},  // later than the newest: only a caller's slip, but not out
      {INT64_MIN, INT64_MAX, false},
      {INT64_MAX, INT64_MIN, true},
      {INT64_MIN, INT64_MIN + kLinkWindowSeconds, true},
      {INT64_MIN, INT64_MIN + kLinkWindowSeconds + 1, false},
      {INT64_MAX - kLinkWindowSeconds, INT64_MAX, true},
      {-1, kLinkWindowSeconds - 1, true},
      {-1, kLinkWindowSeconds, false},
  };
  for (const Case& c : cases) EXPECT_EQ(InLinkWindow(c.ours, c.newest), c.in) << c.ours << " " << c.newest;
}

TEST(LinkHistory, AMillionReadingsStayInBounds) {
  // A reading every 30 s for almost a year: the window holds a week of them.
  LinkHistory history;
  FullLog full;
  size_t windowPeak = 0, plotPeak = 0;
  for (int64_t i = 0; i < 1000000; ++i) {
    Feed(history, full, {kStart + 30 * i, i % 7 - 3});
    windowPeak = std::max(windowPeak, history.window.size());
    plotPeak = std::max(plotPeak, history.plot.size());
  }
  EXPECT_EQ(history.readingCount, 1000000u);
  EXPECT_LE(windowPeak, 2 * static_cast<size_t>(kLinkWindowSeconds / 30 + 1));
  EXPECT_LT(plotPeak, kPlotPointsMax);
  EXPECT_EQ(WindowOffsets(history, full.newest), FullWindow(full));
  EXPECT_EQ(WindowOffsets(history, full.newest).size(), static_cast<size_t>(kLinkWindowSeconds / 30 + 1));

  std::vector<LinkReading> points = PlotReadings(history);
  EXPECT_LE(points.size(), kPlotPointsMax);
  EXPECT_GE(points.size(), kPlotPointsMax / 2);
  EXPECT_EQ(points.front().ours, kStart);
  EXPECT_EQ(points.back().ours, full.readings.back().ours);
  // Evenly spread: the same step between all but the last point.
  for (size_t i = 2; i + 1 < points.size(); ++i)
    EXPECT_EQ(points[i].ours - points[i - 1].ours, points[1].ours - points[0].ours) << i;
}

TEST(LinkHistory, AMillionReadingsInOneWeekKeepTheLatest) {
  // Two readings a second: more than the window holds.
  LinkHistory history;
  FullLog full;
  size_t windowPeak = 0;
  for (int64_t i = 0; i < 1000000; ++i) {
    Feed(history, full, {kStart + i / 2, i});
    windowPeak = std::max(windowPeak, history.window.size());
  }
  EXPECT_LE(windowPeak, 2 * kWindowReadingsMax);
  std::vector<int64_t> window = WindowOffsets(history, full.newest);
  ASSERT_EQ(window.size(), kWindowReadingsMax);
  EXPECT_EQ(window.front(), 1000000 - static_cast<int64_t>(kWindowReadingsMax));
  EXPECT_EQ(window.back(), 999999);
  EXPECT_EQ(window, FullWindow(full));
}

TEST(LinkHistory, TheWindowAnswersAsTheWholeLogWould) {
  // Our clock jumps back and forth, by up to ten days, along the log: what the
  // history keeps must answer as the full list, at every point of the log.
  struct Case {
    int64_t step, jitter;
    int count;
  } cases[] = {{600, 10 * kDay, 200000}, {20, 3 * kDay, 300000}, {3600, 1, 50000}, {1, 9 * kDay, 200000}};
  for (const Case& c : cases) {
    LinkHistory history;
    FullLog full;
    Dice walk(12345);
    for (int i = 0; i < c.count; ++i) {
      Feed(history, full, {kStart + c.step * i - Jump(walk, c.jitter), Jump(walk, 7200) - 3600});
      if (i % 9973 == 0) {
        ASSERT_EQ(WindowOffsets(history, full.newest), FullWindow(full)) << c.step << " " << i;
      }
      ASSERT_LE(history.window.size(), 2 * kWindowReadingsMax);
    }
    EXPECT_EQ(WindowOffsets(history, full.newest), FullWindow(full)) << c.step;
    EXPECT_EQ(history.last.ours, full.readings.back().ours);
    EXPECT_EQ(history.newestOurs, full.newest);
  }
}

TEST(LinkHistory, AFewReadingsAreAllPlotted) {
  LinkHistory history;
  for (int64_t i = 0; i < 5; ++i) AddReading(history, {kStart + i, i}, kStart + i);
  std::vector<LinkReading> points = PlotReadings(history);
  ASSERT_EQ(points.size(), 5u);
  for (int64_t i = 0; i < 5; ++i) EXPECT_EQ(points[i].offset, i);
}

TEST(LinkHistory, ThePlotEndsWithTheLastReading) {
  // Just past a halving the last reading is not among the kept points.
  LinkHistory history;
  for (int64_t i = 0; i <= static_cast<int64_t>(kPlotPointsMax); ++i)
    AddReading(history, {kStart + i, 0}, kStart + i);
  std::vector<LinkReading> points = PlotReadings(history);
  EXPECT_EQ(points.back().ours, kStart + static_cast<int64_t>(kPlotPointsMax));
  EXPECT_LE(points.size(), kPlotPointsMax);
  EXPECT_EQ(points.size(), kPlotPointsMax / 2 + 1);
}

TEST(LinkHistory, ExtremeClocks) {
  LinkHistory history;
  FullLog full;
  for (LinkReading r : {LinkReading{INT64_MIN, INT64_MAX}, LinkReading{INT64_MAX, INT64_MIN},
                        LinkReading{0, 0}, LinkReading{INT64_MAX - 5, -1}})
    Feed(history, full, r);
  EXPECT_EQ(WindowOffsets(history, full.newest), (std::vector<int64_t>{INT64_MIN, -1}));
  EXPECT_EQ(PlotReadings(history).size(), 4u);
}
