// The picture of the links report: every remote's offsets against our clock,
// the offsets on a symmetric-log axis so that seconds and hours both show,
// with the consensus band. Our own small writer; it returns the SVG text.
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

// sign(x) * log10(1 + |x|): linear near 0, logarithmic far from it.
double SymLog(double seconds);

// Text for an SVG document: &, <, >, and quotes as entities; anything but
// printable ASCII (control characters, stray bytes) as '?', so the document
// stays well-formed whatever the log holds.
std::string EscapeXml(std::string_view text);

// One <g class="series"> per row of the report, in its order; the plotted
// readings are each history's PlotReadings.
std::string LinksSvg(const std::vector<LinkHistory>& histories, const LinksReport& report);
