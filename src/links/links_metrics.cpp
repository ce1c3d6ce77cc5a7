/*
 * Renders the links report and the current selection as gauge families in text form. Small helpers
 * gather samples from the rows or from the selection's links, and Family turns a list of samples
 * into its heading lines and values, or into nothing when the list is empty. LinksMetrics fixes
 * the order of the families and puts the selection's last. Link samples follow report.listed, so a
 * link beyond the cap shows only in the count of those not listed.
 */
#include "links/links_metrics.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Both parts go out exactly as stored: labels must bring their braces and already be escaped.
struct Sample {
  std::string labels;  // "{link=\"2:250/1\"}", or empty
  std::string value;
};

std::string Family(const char* name, const std::string& help, const std::vector<Sample>& samples) {
  // Lets callers join families without asking whether each has a figure; otherwise bare HELP and
  // TYPE lines would remain.
  if (samples.empty()) return "";
  std::string text = std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " gauge\n";
  for (const Sample& sample : samples) text += name + sample.labels + " " + sample.value + "\n";
  return text;
}

std::string LinkLabel(const LinkRow& row) { return "link=\"" + EscapeLabelValue(row.remote.text) + "\""; }

// One sample a row, where the row has the figure.
std::vector<Sample> PerLink(const LinksReport& report, const std::function<bool(const LinkRow&)>& has,
                            const std::function<std::string(const LinkRow&)>& value) {
  std::vector<Sample> samples;
  // listed holds indexes into rows, so the samples keep the cap and the order of the table.
  for (size_t listed : report.listed) {
    const LinkRow& row = report.rows[listed];
    if (has(row)) samples.push_back({"{" + LinkLabel(row) + "}", value(row)});
  }
  return samples;
}

std::vector<Sample> Verdicts(const LinksReport& report) {
  std::vector<Sample> samples;
  for (size_t listed : report.listed) {
    const LinkRow& row = report.rows[listed];
    // Without a consensus no row is judged, so the list stays empty and the whole family
    // disappears.
    if (row.verdict.kind != VerdictKind::kNone)
      samples.push_back({"{" + LinkLabel(row) + ",verdict=\"" + VerdictWord(row.verdict) + "\"}", "1"});
  }
  return samples;
}

// 1 for a link --consensus would use, 0 for one it would leave out, its
// state in the label.
std::vector<Sample> Selected(const Consensus& consensus) {
  std::vector<Sample> samples;
  // ListLinks gives indexes into consensus.links, which is why each one is looked up there.
  for (size_t listed : ListLinks(consensus).links) {
    const ConsensusLink& link = consensus.links[listed];
    samples.push_back(
        {"{link=\"" + EscapeLabelValue(link.remote.text) + "\",state=\"" + LinkStateWord(link.state) + "\"}",
         link.state == LinkState::kUsed ? "1" : "0"});
  }
  return samples;
}

std::string SelectionMetrics(const Consensus& c) {
  // With any other outcome change is not a result: its family is left out, while the agreeing
  // count is still written, as 0.
  bool chosen = c.outcome == ConsensusOutcome::kStep || c.outcome == ConsensusOutcome::kAgree;
  std::vector<Sample> change;
  if (chosen) change.push_back({"", std::to_string(c.change)});
  return Family("merol_link_selected",
                "1 for a link --consensus would use now, 0 for one it would leave out; its state as a label.",
                Selected(c)) +
         Family("merol_links_selection_offset_seconds",
                "The change --consensus would make now: the median of the links that agree.", change) +
         Family("merol_links_selection_agreeing", "Links in the set that agrees; none is 0.",
                {{"", std::to_string(chosen ? c.agreeing : 0)}}) +
         Family("merol_links_selection_candidates",
                "Links read after the last step and within --max-age, that --consensus chooses among.",
                {{"", std::to_string(c.candidates)}});
}

}  // namespace

std::string EscapeLabelValue(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\' || c == '"') {
      escaped += '\\';
      escaped += c;
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += (c >= ' ' && c <= '~') ? c : '?';
    }
  }
  return escaped;
}

std::string LinksMetrics(const LinksReport& report, const Consensus& selection) {
  auto always = [](const LinkRow&) { return true; };
  auto hasMedian = [](const LinkRow& row) { return row.hasMedian; };
  // These lists stay empty where the report has no such figure. newestOurs, for one, is 0 without
  // any reading, and as a sample that would pass for a time in 1970.
  std::vector<Sample> newest, consensus, notListed;
  if (!report.rows.empty()) newest.push_back({"", std::to_string(report.newestOurs)});
  if (report.notListed > 0) notListed.push_back({"", std::to_string(report.notListed)});
  if (report.hasConsensus) consensus.push_back({"", std::to_string(report.consensus)});
  // The count of links in the window is written even when it is too small for a consensus, so a
  // reader can see why the consensus family is absent.
  return Family("merol_link_offset_seconds",
                "Offset of the link's clock from ours at its last reading, them minus ours.",
                PerLink(report, always, [](const LinkRow& row) { return std::to_string(row.last.offset); })) +
         Family("merol_link_last_reading_timestamp_seconds",
                "Our clock at the link's last reading, in seconds since 1970.",
                PerLink(report, always, [](const LinkRow& row) { return std::to_string(row.last.ours); })) +
         Family("merol_link_median_offset_seconds",
                "Median offset of the link's readings in the 7 days up to the newest reading of the log.",
                PerLink(report, hasMedian, [](const LinkRow& row) { return std::to_string(row.median); })) +
         Family(
             "merol_link_readings", "Readings of the link's clock in the mailer log.",
             PerLink(report, always, [](const LinkRow& row) { return std::to_string(row.readingCount); })) +
         Family("merol_link_verdict", "1 for the link's verdict against the consensus.", Verdicts(report)) +
         Family("merol_links_consensus_offset_seconds",
                "Median of the last offsets of the links read within the 7 days.", consensus) +
         Family("merol_links_in_window",
                "Links last read within the 7 days, on which the consensus rests; it takes " +
                    std::to_string(kConsensusRemotesMin) + ".",
                {{"", std::to_string(report.consensusRemotes)}}) +
         Family("merol_links_newest_reading_timestamp_seconds",
                "Our clock at the newest reading of the mailer log, where the 7 days end.", newest) +
         Family("merol_links_not_listed",
                "Links with a reading left out: the " + std::to_string(kListedRemotesMax) +
                    " with the most readings are listed.",
                notListed) +
         SelectionMetrics(selection);
}
