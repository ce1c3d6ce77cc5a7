#include "links/links_svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/zone_fixture.h"

namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;
constexpr int64_t kDec23 = 1797984000;  // 2026-12-23 00:00 UTC

size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
    ++count;
  return count;
}

// Between two pieces, the first after from.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  size_t start = text.find(from);
  if (start == std::string::npos) return "";
  start += from.size();
  return text.substr(start, text.find(to, start) - start);
}

LinkHistory History(const std::string& text, std::vector<LinkReading> readings) {
  LinkHistory history;
  std::optional<FidoAddress> address = ParseFidoAddress(text);
  if (address) history.remote = *address;
  history.remote.text = text;  // hostile names, too
  for (const LinkReading& reading : readings) AddReading(history, reading, reading.ours);
  return history;
}

using LinksSvgTest = ZoneTest;

// Every element opened is closed, in a document that ends where it should.
void ExpectWellFormedShape(const std::string& svg) {
  EXPECT_EQ(
      svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"", 0),
      0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  for (const char* element : {"g", "text", "title"})
    EXPECT_EQ(Count(svg, std::string("<") + element + " ") + Count(svg, std::string("<") + element + ">"),
              Count(svg, std::string("</") + element + ">"))
        << element;
  EXPECT_EQ(Count(svg, "<svg"), 1u);
  for (const char* bad : {"nan", "inf", "<<", "& "}) EXPECT_EQ(svg.find(bad), std::string::npos) << bad;
  for (char c : svg) EXPECT_TRUE((c >= ' ' && c <= '~') || c == '\n') << static_cast<int>(c);
}

}  // namespace

TEST(OffsetScale, LinearWithinTheMinuteLogarithmicBeyond) {
  // Within the minute equal seconds are equal steps: 29 s of disagreement
  // is nearly half the minute, wherever it stands.
  EXPECT_EQ(OffsetScale(0), 0);
  EXPECT_DOUBLE_EQ(OffsetScale(30), 0.5);
  EXPECT_DOUBLE_EQ(OffsetScale(-45), -0.75);
  EXPECT_DOUBLE_EQ(OffsetScale(60), 1);
  EXPECT_DOUBLE_EQ(OffsetScale(-60), -1);
  EXPECT_DOUBLE_EQ(OffsetScale(46) - OffsetScale(17), OffsetScale(29));
  EXPECT_GT(OffsetScale(75) - OffsetScale(46), 0.45);
  // Beyond it, each factor e is one step; no jump and no kink at the minute.
  EXPECT_NEAR(OffsetScale(60 * std::exp(1.0)), 2, 1e-12);
  EXPECT_NEAR(OffsetScale(-60 * std::exp(2.0)), -3, 1e-12);
  EXPECT_NEAR(OffsetScale(60.000001), 1, 1e-7);
  for (double h : {1e-3, 1e-5}) {
    double inside = (OffsetScale(60) - OffsetScale(60 - h)) / h,
           outside = (OffsetScale(60 + h) - OffsetScale(60)) / h;
    EXPECT_NEAR(inside, outside, 1e-4) << h;
  }
  // A smaller weight squeezes only what lies beyond the minute.
  EXPECT_DOUBLE_EQ(OffsetScale(45, 0.25), 0.75);
  EXPECT_NEAR(OffsetScale(60 * std::exp(1.0), 0.25), 1.25, 1e-12);
}

TEST(OffsetScale, OddAndStrictlyIncreasingToTheEnds) {
  const double values[] = {-9.3e18, -86400, -3600, -61,  -60, -59.5, -10, -1,   -1e-9, 0,
                           1e-9,    1,      10,    59.5, 60,  61,    75,  3600, 86400, 9.3e18};
  for (double weight : {1.0, 0.5, 0.05}) {
    for (size_t i = 1; i < sizeof values / sizeof values[0]; ++i)
      EXPECT_LT(OffsetScale(values[i - 1], weight), OffsetScale(values[i], weight))
          << values[i] << " " << weight;
    for (double v : values) EXPECT_EQ(OffsetScale(-v, weight), -OffsetScale(v, weight)) << v;
  }
  EXPECT_TRUE(std::isfinite(OffsetScale(9.3e18)));
}

TEST(EscapeXml, EntitiesAndOnlyPrintableAscii) {
  EXPECT_EQ(EscapeXml("2:250/1@fidonet"), "2:250/1@fidonet");
  EXPECT_EQ(EscapeXml("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
  EXPECT_EQ(EscapeXml("&amp;"), "&amp;amp;");
  EXPECT_EQ(EscapeXml(std::string("x\0y\x1b\t\n\x7f\xc3\xa9", 9)), "x?y??????");
  EXPECT_EQ(EscapeXml(""), "");
}

TEST(MarkerOf, SixtyThreeRemotesApartBeforeARepeat) {
  std::set<std::pair<std::string, int>> seen;
  for (size_t i = 0; i < 63; ++i) {
    Marker marker = MarkerOf(i);
    EXPECT_TRUE(seen.insert({marker.colour, static_cast<int>(marker.shape)}).second) << i;
  }
  EXPECT_STREQ(MarkerOf(63).colour, MarkerOf(0).colour);
  EXPECT_EQ(MarkerOf(63).shape, MarkerOf(0).shape);
  for (size_t i = 1; i < 7; ++i) {
    EXPECT_STRNE(MarkerOf(0).colour, MarkerOf(i).colour) << i;
    EXPECT_NE(MarkerOf(0).shape, MarkerOf(i).shape) << i;
  }
  EXPECT_EQ(MarkerOf(0).shape, MarkerOf(7).shape);
  EXPECT_STREQ(MarkerOf(0).colour, MarkerOf(9).colour);
}

TEST_F(LinksSvgTest, OneSeriesPerRowWithItsReadings) {
  const int64_t t = kDec23;
  std::vector<LinkHistory> histories = {
      History("2:250/9", {{t - 2 * kDay, 46}, {t - kDay, 47}, {t, 46}}),
      History("2:250/1", {{t - 3 * kDay, 75}, {t, 75}}),
      History("2:250/3", {{t - kHour, 3605}}),
      History("2:250/12", {{t - kHour, -30}}),
      History("2:250/5", {}),  // no reading: no row, no series
  };
  LinksReport report = ComputeLinksReport(histories);
  std::string svg = LinksSvg(histories, report);
  ExpectWellFormedShape(svg);
  ASSERT_EQ(Count(svg, "<g class=\"series\""), 4u);
  // In the report's address order, each with its own marker and its readings.
  const char* order[] = {"2:250/1", "2:250/3", "2:250/9", "2:250/12"};
  const size_t readings[] = {2, 1, 3, 1};
  for (size_t i = 0; i < 4; ++i) {
    std::string id = "id=\"series-" + std::to_string(i + 1) + "\">";
    std::string group = Between(svg, id, "</g>");
    EXPECT_EQ(Between(group, "<title>", "</title>"), order[i]);
    EXPECT_EQ(Count(Between(group, "<path d=\"", "\""), "M"), readings[i]) << order[i];
    EXPECT_NE(group.find(MarkerOf(i).colour), std::string::npos);
    EXPECT_EQ(Count(group, "<polyline"), readings[i] > 1 ? 1u : 0u);
  }
  EXPECT_EQ(Count(svg, "<g class=\"consensus\">"), 1u);
  EXPECT_NE(svg.find("consensus +60 s from 4 remotes; readings up to 2026-12-23 00:00"), std::string::npos);
  EXPECT_NE(svg.find("Offsets of the remote clocks from ours"), std::string::npos);
  EXPECT_NE(svg.find("offset, them minus ours (linear within 1 min, logarithmic beyond)"), std::string::npos);
  EXPECT_NE(svg.find("our clock at the reading, local time"), std::string::npos);
  EXPECT_NE(svg.find("consensus &#177; 10 s"), std::string::npos);
}

TEST_F(LinksSvgTest, OffsetTicksAsFarAsTheDataReach) {
  const int64_t t = kDec23;
  std::vector<LinkHistory> histories = {History("2:250/1", {{t, 3605}, {t + 60, -2}})};
  std::string svg = LinksSvg(histories, ComputeLinksReport(histories));
  ExpectWellFormedShape(svg);
  std::string axis = Between(svg, "<g class=\"offset-axis\">", "</g>");
  for (const char* label :
       {">0<", ">+10 s<", ">+30 s<", ">+1 min<", ">+10 min<", ">+1 h<", ">+2 h<", ">-10 s<"})
    EXPECT_NE(axis.find(label), std::string::npos) << label;
  for (const char* label : {">+1 d<", ">+6 h<", ">-20 s<", ">-1 min<"})
    EXPECT_EQ(axis.find(label), std::string::npos) << label;
  // The minute where the scale turns logarithmic is marked.
  EXPECT_EQ(Count(axis, "stroke-dasharray"), 1u);
  // No consensus with one remote: no band, and the subtitle says so.
  EXPECT_EQ(svg.find("class=\"consensus\""), std::string::npos);
  EXPECT_NE(svg.find(">no consensus; readings up to 2026-12-23 00:01<"), std::string::npos);
}

TEST_F(LinksSvgTest, TimeTicksFallOnLocalMidnights) {
  UseZone("IST-5:30");
  const int64_t t = kDec23;
  std::vector<LinkHistory> histories = {History("2:250/1", {{t - 6 * kDay, 1}, {t, 2}})};
  std::string svg = LinksSvg(histories, ComputeLinksReport(histories));
  ExpectWellFormedShape(svg);
  std::string axis = Between(svg, "<g class=\"time-axis\">", "</g>");
  EXPECT_GE(Count(axis, ">00:00<"), 3u);
  EXPECT_EQ(Count(axis, ">00:00<") * 2,
            Count(axis, "<text") - 1);  // date and time per tick, and the axis label
  EXPECT_NE(axis.find(">2026-12-19<"), std::string::npos);
}

TEST_F(LinksSvgTest, TextFromTheLogIsEscaped) {
  std::vector<LinkHistory> histories = {History("2:250/1@<b>&\"x'", {{kDec23, 0}})};
  std::string svg = LinksSvg(histories, ComputeLinksReport(histories));
  ExpectWellFormedShape(svg);
  EXPECT_EQ(Count(svg, "2:250/1@&lt;b&gt;&amp;&quot;x&apos;"), 2u);  // title and legend
  EXPECT_EQ(svg.find("<b>"), std::string::npos);
}

TEST_F(LinksSvgTest, ALongNameIsCutInTheLegendOnly) {
  std::string name = "2:250/1@" + std::string(200, 'd');
  std::vector<LinkHistory> histories = {History(name, {{kDec23, 0}})};
  std::string svg = LinksSvg(histories, ComputeLinksReport(histories));
  ExpectWellFormedShape(svg);
  EXPECT_EQ(Count(svg, name), 1u);
  EXPECT_EQ(Count(svg, ">" + name.substr(0, 45) + "...<"), 1u);
}

TEST_F(LinksSvgTest, ManyRemotesAndExtremeClocks) {
  std::vector<LinkHistory> histories;
  for (int i = 0; i < 100; ++i)
    histories.push_back(History("1:1/" + std::to_string(i + 1), {{kDec23 + i * 600, (i - 50) * 1000}}));
  std::string svg = LinksSvg(histories, ComputeLinksReport(histories));
  ExpectWellFormedShape(svg);
  EXPECT_EQ(Count(svg, "<g class=\"series\""), 100u);
  EXPECT_EQ(Count(Between(svg, "<g class=\"legend\">", "</g>"), "<text"), 101u);  // and the consensus

  // Our clock at its ends: every other remote is stale, and nothing overflows.
  histories.push_back(History("2:1/1", {{INT64_MIN, INT64_MAX}, {INT64_MAX, INT64_MIN}, {0, 0}}));
  LinksReport report = ComputeLinksReport(histories);
  EXPECT_FALSE(report.hasConsensus);
  svg = LinksSvg(histories, report);
  ExpectWellFormedShape(svg);
  EXPECT_EQ(Count(svg, "<g class=\"series\""), 101u);
  EXPECT_EQ(Count(Between(svg, "<g class=\"legend\">", "</g>"), "<text"), 101u);
}

TEST_F(LinksSvgTest, NothingToPlot) {
  std::vector<LinkHistory> histories = {History("2:250/1", {})};
  std::string svg = LinksSvg(histories, ComputeLinksReport(histories));
  ExpectWellFormedShape(svg);
  EXPECT_EQ(Count(svg, "<g class=\"series\""), 0u);
  EXPECT_NE(svg.find(">no session in the log has a reading<"), std::string::npos);
}

namespace {

// The centres a series' polyline joins, in its order.
std::vector<std::pair<double, double>> PolylinePoints(const std::string& svg, size_t series) {
  std::string group = Between(svg, "id=\"series-" + std::to_string(series) + "\">", "</g>");
  std::istringstream points(Between(group, "points=\"", "\""));
  std::vector<std::pair<double, double>> centres;
  double x, y;
  char comma;
  while (points >> x >> comma >> y) centres.push_back({x, y});
  return centres;
}

// The first number of a series' marker path: left of the marker's centre.
double MarkerLeft(const std::string& svg, size_t series) {
  std::string group = Between(svg, "id=\"series-" + std::to_string(series) + "\">", "</g>");
  return std::stod(Between(group, "<path d=\"M", " "));
}

// The five of the example log, each read twice so that it has a polyline,
// and one stale remote read 11 days before.
std::vector<LinkHistory> ExampleHistories() {
  const int64_t t = kDec23 + 3 * kHour;
  return {
      History("1:234/7", {{t - 11 * kDay, 70}}),
      History("2:250/1", {{t - 20 * 60, 75}, {t, 75}}),
      History("2:250/5", {{t - 17 * 60, 77}, {t - 15 * 60, 77}}),
      History("2:250/7", {{t - 9 * 60, 72}, {t - 5 * 60, 72}}),
      History("2:250/9", {{t - 4 * 60, 46}, {t - 60, 46}}),
      History("2:251/4", {{t - 18 * 60, 3675}, {t - 16 * 60, 3675}}),
  };
}

}  // namespace

TEST_F(LinksSvgTest, AStaleReadingStandsAtTheLeftEdgeNotStretchingTheTime) {
  std::vector<LinkHistory> histories = ExampleHistories();
  std::string svg = LinksSvg(histories, ComputeLinksReport(histories));
  ExpectWellFormedShape(svg);
  std::string axis = Between(svg, "<g class=\"time-axis\">", "</g>");
  EXPECT_NE(axis.find(">older<"), std::string::npos);
  EXPECT_NE(axis.find(">than 7 d<"), std::string::npos);
  EXPECT_EQ(axis.find("2026-12-12"), std::string::npos);  // the stale day is no tick
  EXPECT_GE(Count(axis, ">2026-12-23<"), 3u);             // the 20 minutes of the five spread out
  // Its one marker stands in the strip, left of every reading of the others.
  EXPECT_EQ(Count(Between(Between(svg, "id=\"series-1\">", "</g>"), "<path d=\"", "\""), "M"), 1u);
  double strip = MarkerLeft(svg, 1);
  EXPECT_LT(strip, 140);
  for (size_t series = 2; series <= 6; ++series)
    for (const auto& centre : PolylinePoints(svg, series)) EXPECT_GT(centre.first, strip + 30) << series;
  // The readings of the others spread across the plot, oldest left.
  std::vector<std::pair<double, double>> first = PolylinePoints(svg, 2);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_GT(first[1].first - first[0].first, 400);

  // Without a stale remote there is no strip.
  histories.erase(histories.begin());
  svg = LinksSvg(histories, ComputeLinksReport(histories));
  EXPECT_EQ(svg.find(">older<"), std::string::npos);
  EXPECT_LT(PolylinePoints(svg, 1)[0].first, 130);
}

TEST_F(LinksSvgTest, SecondsOfDisagreementShowBesideAnHourOff) {
  std::vector<LinkHistory> histories = ExampleHistories();
  std::string svg = LinksSvg(histories, ComputeLinksReport(histories));
  auto y = [&](size_t series) { return PolylinePoints(svg, series).at(0).second; };
  // 2:250/1 (+75) and 2:250/9 (+46), with the hour of 2:251/4 on the same axis.
  EXPECT_GT(y(5) - y(2), 30);
  EXPECT_GT(y(2) - y(6), 100);
  EXPECT_LT(y(3), y(2));  // +77 above +75
  EXPECT_GT(y(4), y(2));  // +72 below
  // Each remote's readings joined in time order, whatever order they came in.
  std::vector<LinkHistory> shuffled = {
      History("2:250/1", {{kDec23, 5}, {kDec23 - 2 * kHour, 1}, {kDec23 - kHour, 9}})};
  std::vector<std::pair<double, double>> joined =
      PolylinePoints(LinksSvg(shuffled, ComputeLinksReport(shuffled)), 1);
  ASSERT_EQ(joined.size(), 3u);
  EXPECT_LT(joined[0].first, joined[1].first);
  EXPECT_LT(joined[1].first, joined[2].first);
  EXPECT_GT(joined[0].second, joined[1].second);  // 1 s, then 9 s higher up
}

TEST_F(LinksSvgTest, TheLegendTellsTheVerdictsAndTheBandShows) {
  std::vector<LinkHistory> histories = ExampleHistories();
  std::string svg = LinksSvg(histories, ComputeLinksReport(histories));
  std::string legend = Between(svg, "<g class=\"legend\">", "</g>");
  for (const char* row : {">1:234/7<tspan dx=\"8\" fill=\"#666666\">stale</tspan>",
                          ">2:250/1<tspan dx=\"8\" fill=\"#666666\">agrees</tspan>",
                          ">2:250/9<tspan dx=\"8\" fill=\"#666666\">disagrees by 29 s</tspan>",
                          ">2:251/4<tspan dx=\"8\" fill=\"#666666\">off by 1 h</tspan>"})
    EXPECT_NE(legend.find(row), std::string::npos) << row;
  std::string band = Between(svg, "<g class=\"consensus\">", "</g>");
  EXPECT_NE(band.find("fill=\"#59a14f\" fill-opacity=\"0.28\""), std::string::npos);
  EXPECT_GT(std::stod(Between(band, "height=\"", "\"")), 10);  // 20 s, just past the minute

  // Without a consensus, no verdict beside the remotes.
  histories.resize(3);
  svg = LinksSvg(histories, ComputeLinksReport(histories));
  EXPECT_EQ(svg.find("<tspan"), std::string::npos);
}
