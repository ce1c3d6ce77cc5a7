/*
 * Picks at most one message about time zones: a mismatch found by the zone check comes first, a
 * check that told something else silences the rest, and only then can a whole-hour consensus give
 * a hint.
 */
#include "links/links_zone.h"

#include <cstdlib>

#include "base/format.h"

namespace {

size_t AgreeingRemotes(const LinksReport& report) {
  size_t agreeing = 0;
  for (const LinkRow& row : report.rows)
    if (row.verdict.kind == VerdictKind::kAgrees) ++agreeing;
  return agreeing;
}

}  // namespace

int64_t ConsensusHours(const LinksReport& report) {
  if (!report.hasConsensus || AgreeingRemotes(report) < kConsensusRemotesMin) return 0;
  // Offsets are 32-bit differences: no overflow here.
  int64_t hours = (std::llabs(report.consensus) + 1800) / 3600 * (report.consensus < 0 ? -1 : 1);
  // Rounding is to the nearest hour, either sign: -7190 gives -2, while 3675 rounds to 1 but lies
  // 75 s from it, so 0.
  if (std::llabs(report.consensus - hours * 3600) > kZoneHintSlackSeconds) return 0;
  return hours;
}

std::string LinksZoneText(const LinksReport& report, const ZoneCheck& zone, std::string_view logName) {
  if (ZonesDiffer(zone)) return ZoneMismatchText(zone, logName) + "\n";
  // Where the time of change shows the zones agree, an hour off is the clocks'.
  if (zone.told) return "";
  int64_t hours = ConsensusHours(report);
  // Zero also covers a consensus within the slack of our own clock, where there is nothing to hint
  // at.
  if (hours == 0) return "";
  return Format(
      "hint: %llu remotes agree with each other, %lld h %s our clock: our zone, not theirs, is "
      "likely wrong; run merol with binkd's TZ\n",
      static_cast<unsigned long long>(AgreeingRemotes(report)), static_cast<long long>(std::llabs(hours)),
      hours > 0 ? "ahead of" : "behind");
}
