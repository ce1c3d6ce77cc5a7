/*
 * Lets the last readings of the remotes vote on one clock change, and words the result for the
 * console, the log and the exit status. ChooseConsensus turns each history into a link with a
 * state, sorts the links by address and has Select hold the vote over those still candidates.
 * RefuseWhereZonesDiffer may then overrule the outcome, so it belongs before anything that reports
 * or applies it. ReportConsensus writes the table and records, EndWithoutConsensus ends a run that
 * has no change to offer, and ApplicationOf builds the exchange reading for one that has. All of
 * them work from the same Consensus, whose link states and outcome must stay in step.
 */
#include "links/links_consensus.h"

#include <algorithm>
#include <cinttypes>
#include <map>
#include <tuple>

#include "base/calendar.h"
#include "base/format.h"
#include "base/numbers.h"
#include "base/system_clock.h"
#include "links/links_report.h"
#include "links/selection.h"
#include "platform/machine.h"
#include "report/activity_log.h"

namespace {

// Keeps the low 32 bits, going through unsigned types so that a value outside int32_t wraps
// instead of overflowing. Ages and comparisons of such counts are taken with Sub32 for the same
// reason.
int32_t Count(int64_t ours) { return Wrap(static_cast<uint32_t>(static_cast<uint64_t>(ours))); }

// Them as the reading gave it, as lastclok.fil records it.
int32_t ThemOf(const LinkReading& reading) {
  // OffsetRead puts back the shift that later steps took off. A reading at 1000 with offset 12
  // that was shifted by 10 now holds offset 2, yet still gives 1012 here, so it can match a
  // recorded value.
  return Add32(Count(reading.ours), static_cast<int32_t>(OffsetRead(reading)));
}

// Subtracts the smaller from the larger as unsigned numbers, so even the distance between the
// lowest and highest int64_t fits.
uint64_t Distance(int64_t a, int64_t b) {
  return a >= b ? static_cast<uint64_t>(a) - static_cast<uint64_t>(b)
                : static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
}

// Why a last reading is no candidate, or kCandidate.
LinkState StateOf(const LinkReading& last, const ConsensusBasis& basis, int32_t maxAge) {
  // This check comes first because a reading that could not be placed keeps its initial stepsSince
  // of 0 and would pass the next one.
  if (!last.placed) return LinkState::kAtStepBack;
  if (last.stepsSince > 0) return LinkState::kBeforeStep;
  // The remote's time identifies a session: ApplicationOf hands out the same ThemOf value as the
  // record, so a later run given that record finds the reading here.
  if (basis.record && ThemOf(last) == *basis.record) return LinkState::kApplied;
  // An age equal to maxAge still counts. A reading later than basis.now gives a negative age and
  // is not stale.
  if (Sub32(basis.now, Count(last.ours)) > maxAge) return LinkState::kStale;
  return LinkState::kCandidate;
}

ConsensusLink LinkOf(const LinkHistory& history, const ConsensusBasis& basis, int32_t maxAge) {
  ConsensusLink link;
  link.remote = history.remote;
  // Without a reading, last holds nothing real, so the link carries only a reason and no state is
  // worked out for it.
  if (history.readingCount == 0) {
    link.reason =
        history.noReadingReason.empty() ? "no exchange line in its sessions" : history.noReadingReason;
    return link;
  }
  link.last = history.last;
  link.state = StateOf(history.last, basis, maxAge);
  return link;
}

// Stale is not among these: links that are merely too old lead to the selection and its verdict,
// not to "nothing new".
bool LeftOutAsNotNew(LinkState state) {
  return state == LinkState::kBeforeStep || state == LinkState::kApplied || state == LinkState::kAtStepBack;
}

// One session's reading is one voice, however many addresses the remote
// presented in it (binkd names each of its addresses): a remote cannot
// outvote the others by its addresses. The first in address order speaks;
// the others are told it.
std::vector<size_t> Voices(Consensus& c) {
  // The key is the line's place in the log, our clock and the offset, so two remotes count as one
  // voice only when all three are equal.
  std::map<std::tuple<uint64_t, int64_t, int64_t>, size_t> readings;
  std::vector<size_t> voices;
  for (size_t i = 0; i < c.links.size(); ++i) {
    ConsensusLink& link = c.links[i];
    if (link.state != LinkState::kCandidate) continue;
    // insert leaves an existing entry alone, so the index found is that of the first address. The
    // links must already be sorted by address. A remote that presented three addresses in one
    // session gives one voice and two links marked as the same reading.
    auto [at, added] = readings.insert({{link.last.at, link.last.ours, link.last.offset}, i});
    if (added) {
      voices.push_back(i);
    } else {
      link.state = LinkState::kSameReading;
      link.sameAs = c.links[at->second].remote.text;
    }
  }
  return voices;
}

// The outcome, and each candidate's state by it.
void Select(Consensus& c) {
  // From here on, offsets[k] belongs to c.links[candidates[k]], and the selection answers in
  // positions of that shorter list.
  std::vector<size_t> candidates = Voices(c);
  std::vector<int64_t> offsets;
  for (size_t i : candidates) offsets.push_back(c.links[i].last.offset);
  c.candidates = candidates.size();
  bool notNew = std::any_of(c.links.begin(), c.links.end(),
                            [](const ConsensusLink& link) { return LeftOutAsNotNew(link.state); });
  // One candidate is enough to go on to the selection, even when the other links were all read
  // before the last step.
  if (candidates.empty() && notNew) {
    c.outcome = ConsensusOutcome::kNothingNew;
    return;
  }
  Selection selection = SelectAgreeing(offsets, c.toleranceSeconds, c.linksMin);
  // Stored before the outcome is looked at, because the texts for a failed vote name this number
  // too.
  c.agreeing = selection.agreeing.size();
  if (selection.outcome == SelectionOutcome::kNoMajority) c.outcome = ConsensusOutcome::kNoMajority;
  if (selection.outcome == SelectionOutcome::kTooFew || selection.outcome == SelectionOutcome::kSetTooSmall)
    c.outcome = ConsensusOutcome::kTooFew;
  // Without agreement the voters stay kCandidate, which the table shows as "no consensus".
  if (selection.outcome != SelectionOutcome::kAgreed) return;
  c.change = selection.change;
  c.outcome = Distance(c.change, 0) <= static_cast<uint64_t>(kReadingResolutionSeconds)
                  ? ConsensusOutcome::kAgree
                  : ConsensusOutcome::kStep;
  // Every voter is first marked as disagreeing, then those that agree are raised to used. The
  // first loop's k is an index into c.links, the second's a position in candidates; mixing them up
  // would mark the wrong links.
  for (size_t k : candidates) c.links[k].state = LinkState::kDisagrees;
  for (size_t k : selection.agreeing) c.links[candidates[k]].state = LinkState::kUsed;
  // Measured from the chosen change, not from zero: an offset of 40 s against a change of -2 s is
  // 42 s apart.
  for (ConsensusLink& link : c.links)
    if (link.state == LinkState::kDisagrees) link.apart = Distance(link.last.offset, c.change);
}

std::vector<const ConsensusLink*> Used(const Consensus& c) {
  std::vector<const ConsensusLink*> used;
  for (const ConsensusLink& link : c.links)
    if (link.state == LinkState::kUsed) used.push_back(&link);
  return used;
}

// At most kListedRemotesMax named, then "+N more": the console line and the
// system log's message stay short whatever the log held.
std::string Addresses(const std::vector<const ConsensusLink*>& links) {
  std::string text;
  for (size_t i = 0; i < links.size() && i < kListedRemotesMax; ++i)
    text += (i == 0 ? "" : ", ") + links[i]->remote.text;
  if (links.size() > kListedRemotesMax)
    text += ", +" + std::to_string(links.size() - kListedRemotesMax) + " more";
  return text;
}

std::string LinksText(size_t count) { return Format("%zu link%s", count, count == 1 ? "" : "s"); }

// --max-age as a sysop types it: "24 h", "90 min", "45 s".
std::string MaxAgeText(int32_t seconds) {
  // The largest unit that divides evenly is used: 86400 gives "24 h", 5400 gives "90 min" and 90
  // gives "90 s". Zero would divide evenly too, so the test for a positive value sends it to "0
  // s".
  if (seconds > 0 && seconds % 3600 == 0) return Format("%d h", static_cast<int>(seconds / 3600));
  if (seconds > 0 && seconds % 60 == 0) return Format("%d min", static_cast<int>(seconds / 60));
  return Format("%d s", static_cast<int>(seconds));
}

// A link with no reading still has a zero time in last, which would print as a date in 1970.
std::string TimeText(const ConsensusLink& link) {
  return link.state == LinkState::kNoReading ? "-" : DateAndTimeText(LocalTimeOf(link.last.ours));
}

std::string OffsetText(const ConsensusLink& link) {
  return link.state == LinkState::kNoReading ? "-" : OffsetCellText(link.last);
}

char MarkOf(LinkState state) {
  switch (state) {
    case LinkState::kUsed:
      return '*';
    case LinkState::kDisagrees:
      return 'x';
    case LinkState::kCandidate:
      return ' ';
    // Links that never reached the vote, whether stale, already applied, a repeated reading or
    // without one, share this mark.
    default:
      return '?';
  }
}

}  // namespace

Consensus ChooseConsensus(const std::vector<LinkHistory>& histories, const ConsensusBasis& basis) {
  Consensus c;
  c.maxAgeSeconds = basis.options.maxAgeSeconds.value_or(kConsensusMaxAgeSeconds);
  c.toleranceSeconds = basis.options.toleranceSeconds.value_or(kConsensusToleranceSeconds);
  c.linksMin = static_cast<size_t>(basis.options.minLinks.value_or(kConsensusLinksMin));
  // A history with neither a session nor a reading has nothing to show and is left off the table.
  for (const LinkHistory& history : histories)
    if (history.readingCount > 0 || history.sessionCount > 0)
      c.links.push_back(LinkOf(history, basis, c.maxAgeSeconds));
  // Must come before Select, where the first address speaks for a shared reading. ListLinks also
  // relies on index order being address order.
  std::stable_sort(c.links.begin(), c.links.end(), [](const ConsensusLink& a, const ConsensusLink& b) {
    return AddressBefore(a.remote, b.remote);
  });
  Select(c);
  return c;
}

std::string NoConsensusText(const Consensus& c) {
  switch (c.outcome) {
    case ConsensusOutcome::kNoMajority:
      return Format("no majority: %zu of %s agree", c.agreeing, LinksText(c.candidates).c_str());
    case ConsensusOutcome::kTooFew:
      // Two shortages share this outcome. With 3 needed, 2 candidates are too few to begin with,
      // while 5 candidates of which 2 agree fail on the agreeing set, and the text says which it
      // was.
      if (c.candidates < c.linksMin)
        return Format("not enough links: %zu read within %s, %zu needed", c.candidates,
                      MaxAgeText(c.maxAgeSeconds).c_str(), c.linksMin);
      return Format("not enough links: %zu of %s agree, %zu needed", c.agreeing,
                    LinksText(c.candidates).c_str(), c.linksMin);
    case ConsensusOutcome::kNothingNew:
      return "nothing new: every link was read before the last step";
    case ConsensusOutcome::kZoneDiffers:
      return "no reading from any link: " + c.zone;
    default:
      return "";
  }
}

Application ApplicationOf(const Consensus& c, const std::string& logName, const ReachPrint& reach) {
  Application apply;
  std::vector<const ConsensusLink*> used = Used(c);
  // No used link means no consensus, and the caller gets an Application with nothing filled in.
  if (used.empty()) return apply;
  const ConsensusLink* newest = used[0];
  // The wrapped difference orders the 32-bit clocks, and a tie keeps the link that comes first by
  // address.
  for (const ConsensusLink* link : used)
    if (Sub32(Count(link->last.ours), Count(newest->last.ours)) > 0) newest = link;
  ExchangeReading& r = apply.reading;
  r.ours = Count(newest->last.ours);
  // The remote's time is made up from the consensus, not taken from the newest link. When the
  // clocks agree it equals ours, so a remainder within the readings' resolution yields no step.
  r.them = c.outcome == ConsensusOutcome::kAgree ? r.ours : Add32(r.ours, static_cast<int32_t>(c.change));
  int32_t difference = Sub32(r.them, r.ours);
  r.direction = difference == 0  ? Direction::kSynchronized
                : difference > 0 ? Direction::kMore
                                 : Direction::kLess;
  // The sign has moved into direction, so this is the size alone: -5 becomes kLess and 5.
  r.difference = difference >= 0 ? difference : Neg32(difference);
  r.text = Format("%08" PRIx32 " / %08" PRIx32, static_cast<uint32_t>(r.ours), static_cast<uint32_t>(r.them));
  r.at = newest->last.at;
  // Here the newest link's own time is wanted, since StateOf compares the record with readings.
  // With ours 1000, an offset of 7 and a change of 5, the reading says 1005 but the record 1007.
  apply.record = ThemOf(newest->last);
  apply.source = Format("the consensus of %s (%s)", LinksText(used.size()).c_str(), Addresses(used).c_str());
  // The history keeps as many as the table names: 100 steps of them stay
  // well within what it reads.
  for (size_t i = 0; i < used.size() && i < kListedRemotesMax; ++i)
    apply.links.push_back({used[i]->remote.text, Count(used[i]->last.ours), ThemOf(used[i]->last)});
  apply.logName = logName;
  apply.reach = reach;
  return apply;
}

std::string LinkStateText(const ConsensusLink& link) {
  switch (link.state) {
    case LinkState::kUsed:
      return "used";
    case LinkState::kDisagrees:
      return Format("disagrees by %" PRIu64 " s", link.apart);
    case LinkState::kCandidate:
      return "no consensus";
    case LinkState::kSameReading:
      return "the same reading as " + link.sameAs;
    case LinkState::kStale:
      return "stale";
    case LinkState::kBeforeStep:
      return "before the last step";
    case LinkState::kAtStepBack:
      return "at a step back";
    case LinkState::kApplied:
      return "applied already";
    case LinkState::kNoReading:
      break;
  }
  // Reached for a link with no reading, whose reason LinkOf filled in.
  return link.reason;
}

std::string LinkStateWord(LinkState state) {
  switch (state) {
    case LinkState::kUsed:
      return "used";
    case LinkState::kDisagrees:
      return "disagrees";
    case LinkState::kCandidate:
      return "candidate";
    case LinkState::kSameReading:
      return "same_reading";
    case LinkState::kStale:
      return "stale";
    case LinkState::kBeforeStep:
      return "before_last_step";
    case LinkState::kAtStepBack:
      return "at_step_back";
    case LinkState::kApplied:
      return "applied";
    case LinkState::kNoReading:
      break;
  }
  return "no_reading";
}

std::string ConsensusOutcomeWord(ConsensusOutcome outcome) {
  switch (outcome) {
    case ConsensusOutcome::kStep:
      return "step";
    case ConsensusOutcome::kAgree:
      return "agree";
    case ConsensusOutcome::kNoMajority:
      return "no_majority";
    case ConsensusOutcome::kTooFew:
      return "too_few";
    case ConsensusOutcome::kZoneDiffers:
      return "zone_differs";
    case ConsensusOutcome::kNothingNew:
      break;
  }
  return "nothing_new";
}

std::string ConsensusLine(const Consensus& c) {
  if (c.outcome != ConsensusOutcome::kStep && c.outcome != ConsensusOutcome::kAgree)
    return "no consensus: " + NoConsensusText(c) + "\n";
  // The number of agreeing links is set against the voters, so links left out earlier and repeated
  // readings are not in the total.
  std::string line = "consensus: " + SignedSecondsText(c.change) + " s, the median of " +
                     std::to_string(c.agreeing) + " of " + LinksText(c.candidates) + " (" +
                     Addresses(Used(c)) + ")";
  if (c.outcome == ConsensusOutcome::kAgree) line += ": within the readings' 1 s, the clocks agree";
  return line + "\n";
}

namespace {

std::string Heading(const Consensus& c) {
  return Format("--consensus: links read within %s that agree within %d s, %zu at least:\n",
                MaxAgeText(c.maxAgeSeconds).c_str(), static_cast<int>(c.toleranceSeconds), c.linksMin);
}

// Used links rank first, other voters next and links left out of the vote last, which decides who
// keeps a place in a shortened list.
int RankOf(LinkState state) {
  if (state == LinkState::kUsed) return 0;
  return state == LinkState::kDisagrees || state == LinkState::kCandidate ? 1 : 2;
}

}  // namespace

ListedLinks ListLinks(const Consensus& c) {
  ListedLinks listed;
  for (size_t i = 0; i < c.links.size(); ++i) listed.links.push_back(i);
  if (listed.links.size() <= kListedRemotesMax) return listed;
  // Being stable, the sort keeps address order within a rank, so the cut takes the later addresses
  // of the least important rank first.
  std::stable_sort(listed.links.begin(), listed.links.end(),
                   [&](size_t a, size_t b) { return RankOf(c.links[a].state) < RankOf(c.links[b].state); });
  // Taken before the resize, which would make the difference 0.
  listed.more = listed.links.size() - kListedRemotesMax;
  listed.links.resize(kListedRemotesMax);
  // The entries are indices into the sorted links, so sorting them restores address order after
  // the cut.
  std::sort(listed.links.begin(), listed.links.end());
  return listed;
}

std::string ConsensusTable(const Consensus& c) {
  std::vector<std::vector<std::string>> rows = {{"S", "link", "last reading", "offset", "state"}};
  ListedLinks listed = ListLinks(c);
  for (size_t i : listed.links) {
    const ConsensusLink& link = c.links[i];
    rows.push_back({std::string(1, MarkOf(link.state)), link.remote.text, TimeText(link), OffsetText(link),
                    LinkStateText(link)});
  }
  // Widths are taken over the heading row as well, so no cell is longer than its column and the
  // padding lengths below cannot go under zero.
  size_t widths[5] = {0, 0, 0, 0, 0};
  for (const auto& row : rows)
    for (size_t i = 0; i < 5; ++i) widths[i] = std::max(widths[i], row[i].size());
  std::string table = Heading(c);
  for (const auto& row : rows) {
    // The link and the time are padded on the right, the offset on the left so that its digits
    // line up. The state comes last and needs no padding.
    std::string line = row[0] + " " + row[1] + std::string(widths[1] - row[1].size(), ' ') + "  " + row[2] +
                       std::string(widths[2] - row[2].size(), ' ') + "  " +
                       std::string(widths[3] - row[3].size(), ' ') + row[3] + "  " + row[4];
    table += line + "\n";
  }
  if (listed.more > 0) table += NotListedText(listed.more, "links");
  return table;
}

std::string ConsensusRecords(const Consensus& c) {
  std::string records = "# " + Heading(c);
  ListedLinks listed = ListLinks(c);
  for (size_t i : listed.links) {
    const ConsensusLink& link = c.links[i];
    std::string text = link.remote.text;
    if (link.state != LinkState::kNoReading) text += " " + TimeText(link) + " " + OffsetText(link);
    // A plus sign marks only the links the change was computed from.
    records += (link.state == LinkState::kUsed ? "+ " : "- ") + text + " " + LinkStateText(link) + "\n";
  }
  if (listed.more > 0) records += "# " + NotListedText(listed.more, "links");
  // A failed vote gets no line here, because EndWithoutConsensus writes its reason when it closes
  // the record.
  if (c.outcome == ConsensusOutcome::kStep || c.outcome == ConsensusOutcome::kAgree)
    records += "# " + ConsensusLine(c);
  return records;
}

void ReportConsensus(const Consensus& c, int32_t startTime, Output& out) {
  bool chosen = c.outcome == ConsensusOutcome::kStep || c.outcome == ConsensusOutcome::kAgree;
  StdoutUnlessQuiet(out, Format("\nSeconds elapsed since 0 GMT = %d\n\n", static_cast<int>(startTime)));
  StdoutUnlessQuiet(out, ConsensusTable(c));
  if (chosen) StdoutUnlessQuiet(out, "\n" + ConsensusLine(c));
  Record(out, ConsensusRecords(c));
}

RunEnd EndWithoutConsensus(const Consensus& c, int32_t record, Output& out) {
  // An empty result lets the run go on to apply or confirm the consensus. Otherwise the number is
  // the exit status: 5 for nothing new, 3 for a vote that failed.
  if (c.outcome == ConsensusOutcome::kStep || c.outcome == ConsensusOutcome::kAgree) return std::nullopt;
  if (c.outcome == ConsensusOutcome::kNothingNew) {
    CloseRecord(out, "- No update session with any link\n# ElvlXit status (5)\n^ End Merol ");
    StdoutUnlessQuiet(out, "\nNo updateable session with any link\n");
    StdoutUnlessQuiet(out, Format("Last Merol: (%" PRIx32 ") update.. (5)\n", static_cast<uint32_t>(record)));
    return 5;
  }
  std::string why = NoConsensusText(c);
  CloseRecord(out, "! No consensus: " + why + " (3)\n^ End Merol ");
  StdoutUnlessQuiet(out, "\nNo consensus: " + why + " (3)\n");
  // Unlike "nothing new", a failed vote is also told on stderr and in the system log.
  StderrEvenIfQuiet("merol: " + why + "\n");
  platform::SystemLog(platform::SystemLogLevel::kNotice, why);
  return 3;
}

void RefuseWhereZonesDiffer(Consensus& c, const LogEnding& ending, const std::string& logName) {
  ZoneCheck zone = CheckBinkdZone(ending);
  if (!ZonesDiffer(zone)) return;
  // Replaces whatever the vote decided, "nothing new" included, so such a run ends with 3.
  c.outcome = ConsensusOutcome::kZoneDiffers;
  c.zone = ZoneMismatchText(zone, logName);
  c.agreeing = 0;
  // Once no link is used, ApplicationOf returns an empty Application, and the table shows the
  // voters as "no consensus". States given before the vote, such as stale, still hold and are left
  // as they are.
  for (ConsensusLink& link : c.links)
    if (link.state == LinkState::kUsed || link.state == LinkState::kDisagrees)
      link.state = LinkState::kCandidate;
}
