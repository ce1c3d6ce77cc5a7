/*
 * Draws the offsets of a links report as one SVG text. LinksSvg turns the listed rows into series,
 * each with its readings, marker and stale flag; FrameOf works out the axis ends from them, and
 * XOf and YOf place readings and ticks by that frame. Offsets run on a scale that is linear near 0
 * and logarithmic beyond, so that seconds and years fit one plot. The parts are strings joined in
 * painting order, where later ones cover earlier ones.
 */
#include "links/links_svg.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "base/format.h"
#include "base/system_clock.h"

namespace {

// The canvas, in SVG user units (pixels): the plot, then the legend to its right.
constexpr double kPlotLeft = 100;
constexpr double kPlotTop = 70;
constexpr double kPlotWidth = 640;
constexpr double kPlotHeight = 400;
constexpr double kLegendLeft = kPlotLeft + kPlotWidth + 40;
constexpr double kLegendRow = 18;
// Legend labels are cut to this many characters; the series' title keeps the
// whole text.
constexpr size_t kLegendChars = 48;
constexpr double kCharWidth = 7.5;
constexpr double kMarkerRadius = 3.5;
constexpr double kTickLabelGap = 12;  // the least distance between two offset labels
// The offset axis reaches at least this far each side of 0, so that readings
// of 0 s never sit on its edge.
constexpr double kOffsetReachMin = 10;
// The strip at the plot's left edge where stale remotes' last readings stand,
// so that an old reading does not stretch the time axis.
constexpr double kOlderStripWidth = 44;
constexpr double kConsensusBandMin = 3;
constexpr double kLinearShareMin = 0.4;  // of the plot's height, for the minute either side of 0  // pixels:
                                         // far out on the log side the band is thin
constexpr const char* kConsensusColour = "#59a14f";
// Time ticks: at most this many steps across the plot.
constexpr double kTimeStepsMax = 6;
constexpr double kSecondsPerDay = 86400;
constexpr double kSecondsPerYear = 365 * kSecondsPerDay;

const char* const kColours[] = {"#4e79a7", "#f28e2b", "#e15759", "#76b7b2", "#59a14f",
                                "#b07aa1", "#ff9da7", "#9c755f", "#333333"};
// Nine colours and seven shapes share no factor, so a pair of both comes back only after 63
// series. A change to either list should keep the two counts without a common factor.
constexpr size_t kColourCount = sizeof kColours / sizeof kColours[0];
const MarkerShape kShapes[] = {MarkerShape::kCircle,  MarkerShape::kSquare,       MarkerShape::kTriangleUp,
                               MarkerShape::kDiamond, MarkerShape::kTriangleDown, MarkerShape::kPlus,
                               MarkerShape::kCross};
constexpr size_t kShapeCount = sizeof kShapes / sizeof kShapes[0];

// clang-format off
const double kTimeSteps[] = {
    60, 5 * 60, 10 * 60, 30 * 60, 3600, 3 * 3600, 6 * 3600, 12 * 3600,
    kSecondsPerDay, 2 * kSecondsPerDay, 7 * kSecondsPerDay, 14 * kSecondsPerDay, 28 * kSecondsPerDay,
    56 * kSecondsPerDay, 91 * kSecondsPerDay, 182 * kSecondsPerDay, kSecondsPerYear};
// clang-format on

struct Series {
  // Points into the rows of the report, which must outlive the series.
  const LinkRow* row = nullptr;
  std::vector<LinkReading> points;  // within the 7 days, in time order
  bool stale = false;               // its last reading stands in the older strip
  Marker marker;
};

// Where the plot's edges stand: seconds since 1970 across, from timeLeft
// on (right of the older strip when there is one), OffsetScale up.
struct Frame {
  double timeLeft = kPlotLeft;
  double timeFrom = 0;
  double timeTo = 1;
  double scaleFrom = -1;
  double scaleTo = 1;
  double logWeight = 1;  // of OffsetScale
};

struct OffsetTick {
  double seconds = 0;
  std::string label;  // without the sign
};

std::string Number(double value) { return Format("%.1f", value); }

// A double as whole seconds, held inside what int64_t can take.
int64_t ToSeconds(double value) {
  // Just below 2^63, about 9.22e18; casting a larger double to int64_t would be undefined.
  constexpr double kLimit = 9.2e18;
  return static_cast<int64_t>(std::max(-kLimit, std::min(kLimit, std::round(value))));
}

// Needs timeTo above timeFrom, which the margin in FrameOf provides. With the older strip timeLeft
// is 144, so the middle of the time span lands at 442, halfway to the right edge at 740.
double XOf(const Frame& frame, double ours) {
  double right = kPlotLeft + kPlotWidth;
  return frame.timeLeft +
         (ours - frame.timeFrom) / (frame.timeTo - frame.timeFrom) * (right - frame.timeLeft);
}

// The shaded strip is 6 narrower than its room and runs from 100 to 138, so its centre is 119.
double OlderX() { return kPlotLeft + kOlderStripWidth / 2 - 3; }

double ScaleOf(const Frame& frame, double offset) { return OffsetScale(offset, frame.logWeight); }

// SVG counts y downwards, so scaleTo lands at the top, 70, and scaleFrom at 470. With ends of -1
// and 1 an offset of 0 stands at 270.
double YOf(const Frame& frame, double offset) {
  return kPlotTop +
         (frame.scaleTo - ScaleOf(frame, offset)) / (frame.scaleTo - frame.scaleFrom) * kPlotHeight;
}

// The weight that leaves the linear part at least kLinearShareMin of the
// height, and 1 (no kink) where that holds anyway; the reaches below and
// above 0 are magnitudes.
double LogWeightOf(double below, double above) {
  // For reaches of 10 s and 1 h the linear part is 1/6 + 1 = 1.17 and the logarithmic part ln 60 =
  // 4.09. At a share of 0.4 the latter may take 1.17 * 0.6 / 0.4 = 1.75, so the weight is 1.75 /
  // 4.09, about 0.43.
  double linear =
      OffsetScale(std::min(below, kLinearOffsetSeconds)) + OffsetScale(std::min(above, kLinearOffsetSeconds));
  // A side that ends within the minute has no logarithmic part, hence the floor at 0. When both
  // sides are 0 the weight is 1, and the division below is not reached.
  double logarithmic = std::max(0.0, OffsetScale(below) - 1) + std::max(0.0, OffsetScale(above) - 1);
  double fits = linear * (1 - kLinearShareMin) / kLinearShareMin;
  return logarithmic <= fits ? 1 : fits / logarithmic;
}

// Every 10 s within the minute, then steps a sysop reads at a glance, then
// days by powers of ten past what 64 bits hold.
std::vector<OffsetTick> OffsetTickMagnitudes() {
  std::vector<OffsetTick> ticks = {{10, "10 s"},      {20, "20 s"},       {30, "30 s"},   {40, "40 s"},
                                   {50, "50 s"},      {60, "1 min"},      {120, "2 min"}, {300, "5 min"},
                                   {600, "10 min"},   {1800, "30 min"},   {3600, "1 h"},  {2 * 3600, "2 h"},
                                   {6 * 3600, "6 h"}, {12 * 3600, "12 h"}};
  double days = 1;
  std::string digits = "1";
  // The last step is 10^15 days, about 8.6e19 s, beyond the largest 64-bit offset of about 9.2e18.
  for (int i = 0; i < 16; ++i, days *= 10, digits += "0")
    ticks.push_back({days * kSecondsPerDay, digits + " d"});
  return ticks;
}

// The smallest tick at or past the magnitude: the axis ends on a tick.
double Reach(double magnitude) {
  // The first match wins, so the ticks must stay in ascending order. 45 gives 50, 61 gives 120,
  // and 0 gives 10 through the minimum.
  for (const OffsetTick& tick : OffsetTickMagnitudes())
    if (tick.seconds >= std::max(magnitude, kOffsetReachMin)) return tick.seconds;
  return OffsetTickMagnitudes().back().seconds;
}

Frame FrameOf(const std::vector<Series>& series, const LinksReport& report) {
  // The offsets start from 0 on both sides, so the zero line is in the plot even when the readings
  // share one sign.
  double timeMax = static_cast<double>(report.newestOurs), timeMin = timeMax, low = 0, high = 0;
  bool older = false;
  auto reach = [&](double offset) {
    low = std::min(low, offset);
    high = std::max(high, offset);
  };
  for (const Series& s : series) {
    for (const LinkReading& point : s.points) {
      timeMin = std::min(timeMin, static_cast<double>(point.ours));
      reach(static_cast<double>(point.offset));
    }
    // A stale reading widens the offset axis but not the time axis, as its marker stands in the
    // strip.
    if (s.stale) reach(static_cast<double>(s.row->last.offset));
    older = older || s.stale;
  }
  if (report.hasConsensus) {
    low = std::min(low, static_cast<double>(report.consensus) - kAgreementSeconds);
    high = std::max(high, static_cast<double>(report.consensus) + kAgreementSeconds);
  }
  // A margin, so that the first and last markers are whole; half an hour
  // each side of a single moment.
  double margin = timeMax > timeMin ? (timeMax - timeMin) * 0.03 : 1800;
  Frame frame;
  frame.timeLeft = older ? kPlotLeft + kOlderStripWidth : kPlotLeft;
  frame.timeFrom = timeMin - margin;
  frame.timeTo = timeMax + margin;
  // The weight must be set before the two ends, because ScaleOf reads it from the frame; otherwise
  // ends and markers would be measured on different scales. Offsets from -75 to 20 give ends at -2
  // min and 20 s.
  frame.logWeight = LogWeightOf(Reach(-low), Reach(high));
  frame.scaleFrom = -ScaleOf(frame, Reach(-low));
  frame.scaleTo = ScaleOf(frame, Reach(high));
  return frame;
}

// How far local time runs ahead of UTC at that moment, so that ticks fall on
// local hours and midnights; 0 for times the C library cannot convert.
double LocalZoneOffset(double at) {
  constexpr double kSaneSeconds = 1e11;  // some three thousand years
  if (std::fabs(at) > kSaneSeconds) return 0;
  int64_t offset = LocalOffsetOf(ToSeconds(at));
  return offset >= -86400 && offset <= 86400 ? static_cast<double>(offset) : 0;
}

double TimeStep(double span) {
  // Two days give 12 h: steps of 6 h would need 8, steps of 12 h need 4. Beyond six years the step
  // is a whole number of years, 2 for a span of 10.
  for (double step : kTimeSteps)
    if (span / step <= kTimeStepsMax) return step;
  return std::ceil(span / kTimeStepsMax / kSecondsPerYear) * kSecondsPerYear;
}

std::vector<double> TimeTicks(const Frame& frame) {
  double step = TimeStep(frame.timeTo - frame.timeFrom);
  double zone = LocalZoneOffset(frame.timeFrom);
  std::vector<double> ticks;
  // Rounds in local time and goes back to UTC: with a zone of 3600 and a step of a day, ticks fall
  // at 23:00 UTC, which is local midnight. The first tick is at or after the left edge.
  for (double t = std::ceil((frame.timeFrom + zone) / step) * step - zone; t <= frame.timeTo; t += step)
    ticks.push_back(t);
  return ticks;
}

// Absolute path commands of one marker centred on (x, y).
std::string MarkerPath(MarkerShape shape, double x, double y) {
  // Each shape starts with an absolute M, so SeriesGroup can join the markers of a series into one
  // path.
  const double r = kMarkerRadius;
  auto at = [](double px, double py) { return Number(px) + " " + Number(py); };
  switch (shape) {
    // Two half circles, because an SVG arc that ends where it starts draws nothing.
    case MarkerShape::kCircle:
      return "M" + at(x - r, y) + " A" + Number(r) + " " + Number(r) + " 0 1 0 " + at(x + r, y) + " A" +
             Number(r) + " " + Number(r) + " 0 1 0 " + at(x - r, y) + "Z";
    case MarkerShape::kSquare:
      return "M" + at(x - r, y - r) + " L" + at(x + r, y - r) + " L" + at(x + r, y + r) + " L" +
             at(x - r, y + r) + "Z";
    case MarkerShape::kTriangleUp:
      return "M" + at(x, y - 1.2 * r) + " L" + at(x + r, y + r) + " L" + at(x - r, y + r) + "Z";
    case MarkerShape::kDiamond:
      return "M" + at(x, y - 1.3 * r) + " L" + at(x + r, y) + " L" + at(x, y + 1.3 * r) + " L" +
             at(x - r, y) + "Z";
    case MarkerShape::kTriangleDown:
      return "M" + at(x, y + 1.2 * r) + " L" + at(x + r, y - r) + " L" + at(x - r, y - r) + "Z";
    case MarkerShape::kPlus:
      return "M" + at(x - r, y) + " L" + at(x + r, y) + " M" + at(x, y - r) + " L" + at(x, y + r);
    case MarkerShape::kCross:
      return "M" + at(x - r, y - r) + " L" + at(x + r, y + r) + " M" + at(x - r, y + r) + " L" +
             at(x + r, y - r);
  }
  return "";
}

// Plus and cross are lines; the other shapes are filled.
std::string MarkerPaint(const Marker& marker) {
  // A plus or cross encloses no area, so a fill would leave it invisible.
  bool lines = marker.shape == MarkerShape::kPlus || marker.shape == MarkerShape::kCross;
  std::string colour = marker.colour;
  return lines ? "fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.6\"" : "fill=\"" + colour + "\"";
}

// Writes its text unchanged, so callers must escape what comes from the report. Legend relies on
// this to pass a tspan and a character reference. y is the baseline.
std::string Text(double x, double y, const char* anchor, const std::string& escaped, const char* extra = "") {
  return "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" text-anchor=\"" + anchor + "\"" + extra +
         ">" + escaped + "</text>\n";
}

std::string Line(double x1, double y1, double x2, double y2, const char* paint) {
  return "<line x1=\"" + Number(x1) + "\" y1=\"" + Number(y1) + "\" x2=\"" + Number(x2) + "\" y2=\"" +
         Number(y2) + "\" " + paint + "/>\n";
}

// A longer text keeps 45 characters and gets three dots, 48 in all. The cut comes before
// EscapeXml, so it cannot split an entity.
std::string LegendLabel(const std::string& text) {
  return text.size() <= kLegendChars ? text : text.substr(0, kLegendChars - 3) + "...";
}

// Empty without a consensus, where every verdict is "-".
std::string LegendVerdict(const LinkRow& row) {
  return row.verdict.kind == VerdictKind::kNone ? "" : VerdictText(row.verdict);
}

double CanvasWidth(const std::vector<Series>& series) {
  // The consensus label sets the least width, 780 + 24 + 16 * 7.5 = 924. Lengths are those of the
  // unescaped texts, as entities are drawn as single characters, and the 2 allows for the gap
  // before the verdict.
  size_t chars = std::string("consensus + 10 s").size();
  for (const Series& s : series)
    chars = std::max(chars, LegendLabel(s.row->remote.text).size() + 2 + LegendVerdict(*s.row).size());
  return kLegendLeft + 24 + kCharWidth * static_cast<double>(chars);
}

std::string Header(double width, double height) {
  std::string w = Number(width), h = Number(height);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
         "\" font-family=\"sans-serif\" font-size=\"12\">\n"
         "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
}

std::string Titles(const LinksReport& report) {
  std::string subtitle = report.hasConsensus
                             ? "consensus " + SignedSecondsText(report.consensus) + " s from " +
                                   std::to_string(report.consensusRemotes) + " remotes"
                             : std::string("no consensus");
  subtitle += "; readings up to " + LocalMinuteText(report.newestOurs);
  return Text(kPlotLeft, 28, "start", "Offsets of the remote clocks from ours", " font-size=\"16\"") +
         Text(kPlotLeft, 48, "start", EscapeXml(subtitle));
}

// One side of 0, outwards, keeping only ticks that leave room for their
// labels; the tick at the axis end always stays.
void AddSideTicks(const Frame& frame, double sign, std::vector<std::pair<double, std::string>>& ticks) {
  double reach = sign > 0 ? frame.scaleTo : -frame.scaleFrom;
  // Starting from the zero line keeps the first tick clear of the label at 0.
  double lastY = YOf(frame, 0);
  bool keptOne = false;
  for (const OffsetTick& tick : OffsetTickMagnitudes()) {
    // The tolerance absorbs rounding, so that the tick at the axis end is not lost.
    if (ScaleOf(frame, tick.seconds) > reach + 1e-9) break;
    double y = YOf(frame, sign * tick.seconds);
    bool atEnd = ScaleOf(frame, tick.seconds) > reach - 1e-9;
    if (std::fabs(y - lastY) < kTickLabelGap && !atEnd) continue;
    // The end tick displaces a neighbour that is too close. keptOne makes sure that the neighbour
    // belongs to this side: the list is shared, and without the check the 0 or a tick of the
    // positive side could be removed.
    if (std::fabs(y - lastY) < kTickLabelGap && keptOne) ticks.pop_back();
    ticks.push_back({sign * tick.seconds, (sign > 0 ? "+" : "-") + tick.label});
    lastY = y;
    keptOne = true;
  }
}

std::string OffsetAxis(const Frame& frame) {
  std::vector<std::pair<double, std::string>> ticks = {{0, "0"}};
  AddSideTicks(frame, 1, ticks);
  AddSideTicks(frame, -1, ticks);
  std::string svg = "<g class=\"offset-axis\">\n";
  for (const auto& tick : ticks) {
    double y = YOf(frame, tick.first);
    // 0 and the minute where the scale turns logarithmic stand out.
    const char* paint = tick.first == 0 ? "stroke=\"#888888\""
                        : std::fabs(tick.first) == kLinearOffsetSeconds
                            ? "stroke=\"#9a9a9a\" stroke-dasharray=\"6 3\""
                            : "stroke=\"#e4e4e4\"";
    svg += Line(kPlotLeft, y, kPlotLeft + kPlotWidth, y, paint);
    svg += Text(kPlotLeft - 6, y + 4, "end", EscapeXml(tick.second));
  }
  double middle = kPlotTop + kPlotHeight / 2;
  svg += Text(28, middle, "middle", "offset, them minus ours (linear within 1 min, logarithmic beyond)",
              (" transform=\"rotate(-90 28 " + Number(middle) + ")\"").c_str());
  return svg + "</g>\n";
}

std::string TimeAxis(const Frame& frame) {
  std::string svg = "<g class=\"time-axis\">\n";
  double bottom = kPlotTop + kPlotHeight;
  for (double t : TimeTicks(frame)) {
    double x = XOf(frame, t);
    std::string label = LocalMinuteText(ToSeconds(t));  // "2026-12-23 03:12"
    svg += Line(x, kPlotTop, x, bottom, "stroke=\"#e4e4e4\"");
    svg += Line(x, bottom, x, bottom + 5, "stroke=\"#000000\"");
    // Cut from the end, where the time takes 5 characters after a space: 2026-12-23 goes above and
    // 03:12 below, and a longer year would stay whole.
    svg += Text(x, bottom + 18, "middle", EscapeXml(label.substr(0, label.size() - 6)));
    svg += Text(x, bottom + 32, "middle", EscapeXml(label.substr(label.size() - 5)));
  }
  // FrameOf moves timeLeft to the right only for a stale series, so this tells whether the strip
  // is needed.
  if (frame.timeLeft > kPlotLeft) {
    svg += "<rect x=\"" + Number(kPlotLeft) + "\" y=\"" + Number(kPlotTop) + "\" width=\"" +
           Number(kOlderStripWidth - 6) + "\" height=\"" + Number(kPlotHeight) + "\" fill=\"#f0f0f0\"/>\n";
    svg += Text(OlderX(), bottom + 18, "middle", "older");
    svg += Text(OlderX(), bottom + 32, "middle", "than 7 d");
  }
  svg += Text((frame.timeLeft + kPlotLeft + kPlotWidth) / 2, bottom + 54, "middle",
              "our clock at the reading, local time");
  return svg + "</g>\n";
}

std::string ConsensusBand(const Frame& frame, const LinksReport& report) {
  if (!report.hasConsensus) return "";
  double consensus = static_cast<double>(report.consensus);
  double y = YOf(frame, consensus);
  // A higher offset has a smaller y, so the upper edge comes from the consensus plus the
  // tolerance. Far out the scale squeezes the edges together, and the next two lines hold them at
  // least 1.5 from the consensus line.
  double top = YOf(frame, consensus + kAgreementSeconds), bottom = YOf(frame, consensus - kAgreementSeconds);
  top = std::min(top, y - kConsensusBandMin / 2);
  bottom = std::max(bottom, y + kConsensusBandMin / 2);
  std::string colour = kConsensusColour;
  return "<g class=\"consensus\">\n<rect x=\"" + Number(kPlotLeft) + "\" y=\"" + Number(top) + "\" width=\"" +
         Number(kPlotWidth) + "\" height=\"" + Number(bottom - top) + "\" fill=\"" + colour +
         "\" fill-opacity=\"0.28\" stroke=\"" + colour + "\" stroke-opacity=\"0.7\"/>\n" +
         Line(kPlotLeft, y, kPlotLeft + kPlotWidth, y,
              ("stroke=\"" + colour + "\" stroke-dasharray=\"4 3\"").c_str()) +
         "</g>\n";
}

std::string SeriesGroup(const Frame& frame, const Series& series, size_t index) {
  std::string svg = "<g class=\"series\" id=\"series-" + std::to_string(index + 1) + "\">\n<title>" +
                    EscapeXml(series.row->remote.text) + "</title>\n";
  std::string line, markers;
  for (const LinkReading& point : series.points) {
    double x = XOf(frame, static_cast<double>(point.ours)), y = YOf(frame, static_cast<double>(point.offset));
    line += (line.empty() ? "" : " ") + Number(x) + "," + Number(y);
    markers += MarkerPath(series.marker.shape, x, y);
  }
  // The stale reading is added to the markers but not to the line, so no stroke runs from the
  // strip into the time axis.
  if (series.stale)
    markers +=
        MarkerPath(series.marker.shape, OlderX(), YOf(frame, static_cast<double>(series.row->last.offset)));
  if (series.points.size() > 1)
    svg += "<polyline fill=\"none\" stroke=\"" + std::string(series.marker.colour) +
           "\" stroke-opacity=\"0.7\" stroke-width=\"1.2\" points=\"" + line + "\"/>\n";
  svg += "<path d=\"" + markers + "\" " + MarkerPaint(series.marker) + "/>\n";
  return svg + "</g>\n";
}

std::string Legend(const std::vector<Series>& series, const LinksReport& report) {
  std::string svg = "<g class=\"legend\">\n";
  double y = kPlotTop;
  for (const Series& s : series) {
    svg += "<path d=\"" + MarkerPath(s.marker.shape, kLegendLeft + 6, y - 4) + "\" " + MarkerPaint(s.marker) +
           "/>\n";
    std::string verdict = LegendVerdict(*s.row);
    // Label and verdict are escaped one by one, so the tspan between them still works as an
    // element.
    svg += Text(
        kLegendLeft + 18, y, "start",
        EscapeXml(LegendLabel(s.row->remote.text)) +
            (verdict.empty() ? "" : "<tspan dx=\"8\" fill=\"#666666\">" + EscapeXml(verdict) + "</tspan>"));
    y += kLegendRow;
  }
  if (report.notListed > 0) {
    std::string more = NotListedText(report.notListed, "remotes with readings");
    svg += Text(kLegendLeft + 18, y, "start", EscapeXml(more.substr(0, more.size() - 1)));
    y += kLegendRow;
  }
  if (report.hasConsensus) {
    svg += "<rect x=\"" + Number(kLegendLeft) + "\" y=\"" + Number(y - 10) +
           "\" width=\"12\" height=\"8\" fill=\"" + std::string(kConsensusColour) +
           "\" fill-opacity=\"0.5\"/>\n";
    // The numeric reference is the plus-minus sign; EscapeXml would turn it into its literal
    // spelling.
    svg += Text(kLegendLeft + 18, y, "start", "consensus &#177; " + std::to_string(kAgreementSeconds) + " s");
  }
  return svg + "</g>\n";
}

// The readings within the 7 days, in time order.
std::vector<LinkReading> WindowPoints(const LinkHistory& history, int64_t newestOurs) {
  std::vector<LinkReading> points;
  for (const LinkReading& point : PlotReadings(history))
    if (InLinkWindow(point.ours, newestOurs)) points.push_back(point);
  // SeriesGroup joins the points in this order, so an unsorted list would make the line run back
  // and forth. The sort is stable, so readings of one moment keep the order PlotReadings gave
  // them.
  std::stable_sort(points.begin(), points.end(),
                   [](const LinkReading& a, const LinkReading& b) { return a.ours < b.ours; });
  return points;
}

std::vector<Series> SeriesOf(const std::vector<LinkHistory>& histories, const LinksReport& report) {
  std::vector<Series> series;
  for (size_t listed : report.listed) {
    const LinkRow& row = report.rows[listed];
    // A row whose history index lies outside the vector is left out. Markers are numbered by the
    // series made so far, so a skipped row uses up no colour or shape.
    if (row.history >= histories.size()) continue;
    series.push_back({&row, WindowPoints(histories[row.history], report.newestOurs),
                      !IsFresh(row, report.newestOurs), MarkerOf(series.size())});
  }
  return series;
}

}  // namespace

// The tenth series, index 9, takes the first colour again but the third shape, so it still differs
// from the first.
Marker MarkerOf(size_t series) { return {kColours[series % kColourCount], kShapes[series % kShapeCount]}; }

double OffsetScale(double seconds, double logWeight) {
  // Both branches give 1 at the limit, so the scale has no jump, and with a weight of 1 the slopes
  // agree as well. 30 s gives 0.5, -30 s gives -0.5, and 1 h gives 1 + ln 60 = 5.09 at that
  // weight.
  double magnitude = std::fabs(seconds);
  double scaled = magnitude <= kLinearOffsetSeconds
                      ? magnitude / kLinearOffsetSeconds
                      : 1 + logWeight * std::log(magnitude / kLinearOffsetSeconds);
  return seconds < 0 ? -scaled : scaled;
}

std::string EscapeXml(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        // Control characters and bytes outside ASCII become one question mark each, so a two-byte
        // UTF-8 letter gives two. This holds for signed and unsigned char alike: a high byte is
        // below the space in one and above the tilde in the other.
        escaped += (c >= ' ' && c <= '~') ? c : '?';
    }
  }
  return escaped;
}

std::string LinksSvg(const std::vector<LinkHistory>& histories, const LinksReport& report) {
  std::vector<Series> series = SeriesOf(histories, report);
  // One row is kept for the consensus entry whether or not there is one. The canvas is at least 70
  // + 400 + 80 = 550 high; 30 series and that row need 70 + 18 * 31 + 20 = 648 and make it taller.
  double legendRows = static_cast<double>(series.size() + 1 + (report.notListed > 0 ? 1 : 0));
  double legendBottom = kPlotTop + kLegendRow * legendRows + 20;
  std::string svg = Header(CanvasWidth(series), std::max(kPlotTop + kPlotHeight + 80, legendBottom));
  // Comes before FrameOf, so a report without series yields a short note and no axes.
  if (series.empty())
    return svg + Text(kPlotLeft, 28, "start", "Offsets of the remote clocks from ours", " font-size=\"16\"") +
           Text(kPlotLeft, 48, "start", "no session in the log has a reading") + "</svg>\n";
  Frame frame = FrameOf(series, report);
  // The grid comes first, then the band, then the series, as SVG paints in this order and the
  // readings must stay visible.
  svg += Titles(report) + OffsetAxis(frame) + TimeAxis(frame) + ConsensusBand(frame, report);
  for (size_t i = 0; i < series.size(); ++i) svg += SeriesGroup(frame, series[i], i);
  // The border follows the series, so that markers and lines do not paint over it.
  svg += "<rect x=\"" + Number(kPlotLeft) + "\" y=\"" + Number(kPlotTop) + "\" width=\"" +
         Number(kPlotWidth) + "\" height=\"" + Number(kPlotHeight) +
         "\" fill=\"none\" stroke=\"#000000\"/>\n";
  return svg + Legend(series, report) + "</svg>\n";
}
