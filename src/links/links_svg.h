// The picture of the links report: every remote's offsets against our clock
// over the 7 days of the verdicts, joined in time order, on an axis linear
// near 0 and logarithmic beyond so that seconds and hours both show, with
// the consensus band and each remote's verdict. Our own small writer; it
// returns the SVG text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "links/link_history.h"
#include "links/links_report.h"

enum class MarkerShape { kCircle, kSquare, kTriangleUp, kDiamond, kTriangleDown, kPlus, kCross };

struct Marker {
  const char* colour = "#000000";
  MarkerShape shape = MarkerShape::kCircle;
};

// The colours and the shapes turn together, so that the first seven
// remotes differ in both (a picture printed in grey still tells them apart);
// 9 colours and 7 shapes make 63 pairs before the markers repeat.
Marker MarkerOf(size_t series);

// The offset axis is linear this far either side of 0: a disagreement of
// seconds shows plainly.
constexpr double kLinearOffsetSeconds = 60;

// Where an offset stands on the axis: x / 60 within the minute, and
// sign(x) * (1 + w * ln(|x| / 60)) beyond, so hours and days still fit. Odd
// and strictly increasing for any weight w > 0; without a kink at the
// minute for w = 1. A picture that reaches hours takes a smaller w, so that
// the minute, where the verdicts are told apart, keeps its share of the height.
double OffsetScale(double seconds, double logWeight = 1);

// Text for an SVG document: &, <, >, and quotes as entities; anything but
// printable ASCII (control characters, stray bytes) as '?', so the document
// stays well-formed whatever the log holds.
std::string EscapeXml(std::string_view text);

// One <g class="series"> per row of the report, in its order; the plotted
// readings are each history's PlotReadings within the 7 days, and a stale
// remote's last reading at the left edge.
std::string LinksSvg(const std::vector<LinkHistory>& histories, const LinksReport& report);
