// Our zone against binkd's, under the links report's table of a binkd log:
// what the log's time of change tells, as a run tells it, and where it
// tells nothing, a hint when the remotes agree with each other a whole
// number of hours from our clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "links/links_report.h"
#include "search/binkd_zone.h"

// A consensus this close to a whole number of hours is that many hours.
constexpr int64_t kZoneHintSlackSeconds = 60;

// Whole hours of the consensus of at least kConsensusRemotesMin remotes
// that agree with it; 0 where there is no such consensus, or it is no
// whole number of hours.
int64_t ConsensusHours(const LinksReport& report);

// The zone line, or the hint, or nothing; each line ends in a newline.
std::string LinksZoneText(const LinksReport& report, const ZoneCheck& zone, std::string_view logName);
