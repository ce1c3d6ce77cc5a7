/*
 * Builds the JSON document by joining strings from the inside out: the small helpers return
 * finished JSON values, the middle ones turn a row, a history or a link into an object, and
 * LinksJson sets these into the outer object. Text from the log goes through JsonString on its way
 * in, while numbers, null and nested objects are inserted as they are. The figures come ready from
 * the report and the consensus; what is decided here is order, layout and where null stands for a
 * missing value.
 */
#include "links/links_json.h"

#include <algorithm>
#include <utility>

#include "base/format.h"

namespace {

// The value must already be JSON: a string passed without JsonString would land in the document
// unquoted.
std::string Field(const char* name, const std::string& value) { return JsonString(name) + ": " + value; }

// With just these two overloads an int32_t is ambiguous, and size_t may be on some platforms,
// hence the casts at the callers.
std::string Number(int64_t value) { return std::to_string(value); }

std::string Number(uint64_t value) { return std::to_string(value); }

std::string Object(const std::vector<std::string>& fields) {
  std::string text = "{";
  for (size_t i = 0; i < fields.size(); ++i) text += (i == 0 ? "" : ", ") + fields[i];
  return text + "}";
}

// A median of 0 is a real figure, so a row without one gives null; a row without a verdict gives
// null for both the word and the text.
std::string RowObject(const LinkRow& row) {
  bool judged = row.verdict.kind != VerdictKind::kNone;
  return Object({Field("address", JsonString(row.remote.text)), Field("readings", Number(row.readingCount)),
                 Field("last_reading", JsonString(LocalIsoText(row.last.ours))),
                 Field("last_reading_unix", Number(row.last.ours)),
                 Field("offset_seconds", Number(row.last.offset)),
                 Field("offset_read_seconds", Number(OffsetRead(row.last))),
                 Field("median_7d_seconds", row.hasMedian ? Number(row.median) : "null"),
                 Field("readings_7d", Number(row.windowCount)),
                 Field("verdict", judged ? JsonString(VerdictWord(row.verdict)) : "null"),
                 Field("verdict_text", judged ? JsonString(VerdictText(row.verdict)) : "null")});
}

const char* NoReadingReason(bool binkd) {
  return binkd ? "no password-protected session that ended OK with a usable TIME line"
               : "no exchange line in its sessions";
}

// The history's own reason wins; the general one for the log's kind fills in where it is empty.
std::string WithoutReadingObject(const LinkHistory& history, bool binkd) {
  const std::string& reason = history.noReadingReason;
  return Object({Field("address", JsonString(history.remote.text)), Field("readings", "0"),
                 Field("reason", JsonString(reason.empty() ? NoReadingReason(binkd) : reason))});
}

// Every remote with a session or a reading, in address order: the table's
// rows and the remotes without a reading between them.
std::vector<std::string> RemoteObjects(const std::vector<LinkHistory>& histories, const LinksReport& report,
                                       bool binkd) {
  // The pointers lead into the report's rows and the histories, which must stay unchanged until
  // the sort is done.
  std::vector<std::pair<const FidoAddress*, std::string>> remotes;
  for (const LinkRow& row : report.rows) remotes.push_back({&row.remote, RowObject(row)});
  for (const LinkHistory& history : histories)
    if (history.sessionCount > 0 && history.readingCount == 0)
      remotes.push_back({&history.remote, WithoutReadingObject(history, binkd)});
  // Rows were added first and the sort is stable, so at equal addresses a row stays ahead of an
  // entry without a reading.
  std::stable_sort(remotes.begin(), remotes.end(),
                   [](const auto& a, const auto& b) { return AddressBefore(*a.first, *b.first); });
  std::vector<std::string> objects;
  for (const auto& remote : remotes) objects.push_back(remote.second);
  return objects;
}

// Without rows there is no newest reading, and a 0 here would read as a time in 1970.
std::string WindowObject(const LinksReport& report) {
  bool any = !report.rows.empty();
  return Object({Field("days", Number(kLinkWindowSeconds / 86400)),
                 Field("end", any ? JsonString(LocalIsoText(report.newestOurs)) : "null"),
                 Field("end_unix", any ? Number(report.newestOurs) : "null")});
}

// The addresses are listed by CountsForConsensus alone, so rests_on can name remotes while
// offset_seconds is null. Rows are skipped, so the index can't tell the first entry; a length of
// 1, the bracket alone, does.
std::string ConsensusObject(const LinksReport& report) {
  std::string restsOn = "[";
  for (const LinkRow& row : report.rows)
    if (CountsForConsensus(row, report.newestOurs))
      restsOn += (restsOn.size() == 1 ? "" : ", ") + JsonString(row.remote.text);
  return Object({Field("offset_seconds", report.hasConsensus ? Number(report.consensus) : "null"),
                 Field("remotes", Number(static_cast<uint64_t>(report.consensusRemotes))),
                 Field("remotes_needed", Number(static_cast<uint64_t>(kConsensusRemotesMin))),
                 Field("agreement_seconds", Number(kAgreementSeconds)), Field("rests_on", restsOn + "]")});
}

// The index in best is used only when hasBest is set.
std::string BestObject(const LinksReport& report) {
  if (!report.hasBest) return "null";
  const LinkRow& best = report.rows[report.best];
  return Object(
      {Field("address", JsonString(best.remote.text)), Field("readings_7d", Number(best.windowCount))});
}

// A link left out as stale or applied still shows its offset; only one without a reading gives
// null.
std::string SelectedLinkObject(const ConsensusLink& link) {
  bool read = link.state != LinkState::kNoReading;
  return Object({Field("address", JsonString(link.remote.text)),
                 Field("state", JsonString(LinkStateWord(link.state))),
                 Field("state_text", JsonString(LinkStateText(link))),
                 Field("offset_seconds", read ? Number(link.last.offset) : "null")});
}

// What --consensus would take now, and why.
std::string SelectionObject(const Consensus& c) {
  // The change is meaningful for these two outcomes only; for the others the text says why no set
  // was chosen and the offset is null.
  bool chosen = c.outcome == ConsensusOutcome::kStep || c.outcome == ConsensusOutcome::kAgree;
  std::string line = chosen ? ConsensusLine(c) : NoConsensusText(c);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  std::string links = "[";
  for (size_t i = 0; i < c.links.size(); ++i)
    links += (i == 0 ? "\n      " : ",\n      ") + SelectedLinkObject(c.links[i]);
  links += c.links.empty() ? "]" : "\n    ]";
  return Object({Field("outcome", JsonString(ConsensusOutcomeWord(c.outcome))),
                 Field("text", JsonString(line)), Field("offset_seconds", chosen ? Number(c.change) : "null"),
                 Field("candidates", Number(static_cast<uint64_t>(c.candidates))),
                 Field("agreeing", Number(static_cast<uint64_t>(c.agreeing))),
                 Field("max_age_seconds", Number(static_cast<int64_t>(c.maxAgeSeconds))),
                 Field("tolerance_seconds", Number(static_cast<int64_t>(c.toleranceSeconds))),
                 Field("min_links", Number(static_cast<uint64_t>(c.linksMin))), Field("links", links)});
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c >= ' ' && c <= '~') {
      quoted += c;
    } else {
      // Where char is signed, 0xE9 is negative: it fails the range test above and comes here, and
      // without the step through unsigned char it would print as ffffffe9, eight digits instead of
      // four.
      quoted += Format("\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    }
  }
  return quoted + "\"";
}

// "consensus" comes from the report and "selection" from the Consensus passed in, so the two are
// separate results and their offsets need not match.
std::string LinksJson(const std::vector<LinkHistory>& histories, const LinksReport& report,
                      const LinksJsonSource& source, const Consensus& consensus) {
  std::vector<std::string> remotes = RemoteObjects(histories, report, source.binkd);
  std::string list = "[";
  for (size_t i = 0; i < remotes.size(); ++i) list += (i == 0 ? "\n    " : ",\n    ") + remotes[i];
  list += remotes.empty() ? "]" : "\n  ]";
  return "{\n  " + Field("log", JsonString(source.logName)) + ",\n  " +
         Field("binkd", source.binkd ? "true" : "false") + ",\n  " + Field("window", WindowObject(report)) +
         ",\n  " + Field("remotes", list) + ",\n  " + Field("consensus", ConsensusObject(report)) + ",\n  " +
         Field("best", BestObject(report)) + ",\n  " + Field("selection", SelectionObject(consensus)) +
         "\n}\n";
}
