#include "links/links_svg.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "links/zone_test.h"

namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;
constexpr int64_t kDec23 = 1797984000;  // 2026-12-23 00:00 UTC

size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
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
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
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

TEST(SymLog, LinearNearZeroLogarithmicFarOut) {
  EXPECT_EQ(SymLog(0), 0);
  EXPECT_DOUBLE_EQ(SymLog(9), 1);
  EXPECT_DOUBLE_EQ(SymLog(-99), -2);
  EXPECT_DOUBLE_EQ(SymLog(999999), 6);
  EXPECT_LT(SymLog(2), SymLog(3));
  EXPECT_GT(SymLog(3600) - SymLog(2), 2);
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
  EXPECT_NE(svg.find("offset, them minus ours, in s (log scale each side of 0)"), std::string::npos);
  EXPECT_NE(svg.find("our clock at the reading, local time"), std::string::npos);
  EXPECT_NE(svg.find("consensus &#177; 10 s"), std::string::npos);
}

TEST_F(LinksSvgTest, OffsetTicksAsFarAsTheDataReach) {
  const int64_t t = kDec23;
  std::vector<LinkHistory> histories = {History("2:250/1", {{t, 3605}, {t + 60, -2}})};
  std::string svg = LinksSvg(histories, ComputeLinksReport(histories));
  ExpectWellFormedShape(svg);
  std::string axis = Between(svg, "<g class=\"offset-axis\">", "</g>");
  for (const char* label : {">0<", ">+1 s<", ">+10 s<", ">+1 min<", ">+10 min<", ">+1 h<", ">+1 d<", ">-1 s<", ">-10 s<"})
    EXPECT_NE(axis.find(label), std::string::npos) << label;
  for (const char* label : {">+10 d<", ">-1 min<"}) EXPECT_EQ(axis.find(label), std::string::npos) << label;
  // No consensus with one remote: no band, and the subtitle says so.
  EXPECT_EQ(svg.find("class=\"consensus\""), std::string::npos);
  EXPECT_NE(svg.find(">no consensus; readings up to 2026-12-23 00:01<"), std::string::npos);
}

TEST_F(LinksSvgTest, TimeTicksFallOnLocalMidnights) {
  UseZone("IST-5:30");
  const int64_t t = kDec23;
  std::vector<LinkHistory> histories = {History("2:250/1", {{t - 10 * kDay, 1}, {t, 2}})};
  std::string svg = LinksSvg(histories, ComputeLinksReport(histories));
  ExpectWellFormedShape(svg);
  std::string axis = Between(svg, "<g class=\"time-axis\">", "</g>");
  EXPECT_GE(Count(axis, ">00:00<"), 3u);
  EXPECT_EQ(Count(axis, ">00:00<") * 2, Count(axis, "<text") - 1);  // date and time per tick, and the axis label
  EXPECT_NE(axis.find(">2026-12-17<"), std::string::npos);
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
