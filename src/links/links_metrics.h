// The links report for a scraper: the node_exporter textfile form of the
// exposition format, one gauge family after another, without timestamps.
#pragma once

#include <string>
#include <string_view>

#include "links/links_consensus.h"
#include "links/links_report.h"

// A label value between its quotes: backslash, double quote and line feed
// escaped as the format wants; any other byte outside printable ASCII as
// '?', so that the file stays valid UTF-8 whatever the log holds.
std::string EscapeLabelValue(std::string_view text);

// Every family with its # HELP and # TYPE lines; a family without a sample
// (no consensus, no reading) is left out whole.
// The selection --consensus would make now follows: each link's state, and
// the change where a set was chosen.
std::string LinksMetrics(const LinksReport& report, const Consensus& consensus);
