// The links report for machines: one JSON document with the same remotes
// and figures as the table, and the remotes that have sessions but no
// reading, each with the reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "links/link_history.h"
#include "links/links_consensus.h"
#include "links/links_report.h"

// A JSON string, quotes included. Addresses and names come from the log:
// quote and backslash escaped, and every byte outside printable ASCII as
// \u00XX of its value, so the document is ASCII and valid whatever the log
// holds.
std::string JsonString(std::string_view text);

struct LinksJsonSource {
  std::string logName;  // as named or found
  bool binkd = false;   // /b: the reason a session gives no reading differs
};

// The document, ending in a newline; its "selection" is what --consensus
// would take now.
std::string LinksJson(const std::vector<LinkHistory>& histories, const LinksReport& report,
                      const LinksJsonSource& source, const Consensus& consensus);
