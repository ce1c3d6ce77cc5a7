#include "links/links_consensus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/links_report.h"

namespace {

constexpr int32_t kNow = 1797996753;

LinkHistory Link(const std::string& address, int64_t ours, int64_t offset) {
  LinkHistory history;
  history.remote = *ParseFidoAddress(address);
  history.sessionCount = history.readingCount = 1;
  history.last.ours = ours;
  history.last.offset = offset;
  return history;
}

}  // namespace

// Each link's last reading is a candidate, or left out for one reason: the
// first that holds, in this order.
TEST(ChooseConsensus, LeavesOutWhatIsNoCandidateAndSaysWhy) {
  std::vector<LinkHistory> histories = {Link("1:1/1", kNow - 60, 75), Link("1:1/2", kNow - 60, 76),
                                        Link("1:1/3", kNow - 60, 74), Link("1:1/4", kNow - 90000, 75),
                                        Link("1:1/5", kNow - 60, -1), Link("1:1/6", kNow - 60, 75),
                                        Link("1:1/7", kNow - 30, 20)};
  histories[4].last.stepsSince = 1;  // taken before the last step, shifted by it
  histories[4].last.shift = 76;
  histories[5].last.placed = false;  // at a step back the log cannot tell
  LinkHistory none;
  none.remote = *ParseFidoAddress("1:1/8");
  none.sessionCount = 1;
  none.noReadingReason = "the session was not password protected";
  histories.push_back(none);
  ConsensusBasis basis;
  basis.now = kNow;
  basis.record = static_cast<int32_t>(kNow - 30 + 20);  // 1:1/7's them: applied already
  Consensus c = ChooseConsensus(histories, basis);
  std::vector<std::string> states;
  for (const ConsensusLink& link : c.links) states.push_back(LinkStateText(link));
  EXPECT_EQ(states, (std::vector<std::string>{"used", "used", "used", "stale", "before the last step",
                                              "at a step back", "applied already",
                                              "the session was not password protected"}));
  EXPECT_EQ(c.outcome, ConsensusOutcome::kStep);
  EXPECT_EQ(c.candidates, 3u);
  EXPECT_EQ(c.change, 75);

  // What the run applies: the change on the newest reading of the set,
  // whose them lastclok.fil is given.
  histories[1].last.ours = kNow - 10;
  Application apply = ApplicationOf(ChooseConsensus(histories, basis), "binkley.log", {});
  EXPECT_EQ(apply.reading.ours, kNow - 10);
  EXPECT_EQ(apply.reading.difference, 75);
  EXPECT_EQ(apply.reading.direction, Direction::kMore);
  EXPECT_EQ(apply.record, kNow - 10 + 76);
  EXPECT_EQ(apply.source, "the consensus of 3 links (1:1/1, 1:1/2, 1:1/3)");
  ASSERT_EQ(apply.links.size(), 3u);
  EXPECT_EQ(apply.links[2].them, kNow - 60 + 74);
}

TEST(ChooseConsensus, NothingNewWhereEveryReadingCameBeforeTheStep) {
  std::vector<LinkHistory> histories = {Link("1:1/1", kNow - 60, 0), Link("1:1/2", kNow - 90000, 1)};
  histories[0].last.stepsSince = 1;
  ConsensusBasis basis;
  basis.now = kNow;
  EXPECT_EQ(ChooseConsensus(histories, basis).outcome, ConsensusOutcome::kNothingNew);
  // Stale alone is no consensus: not new, but not too few either.
  histories[0].last.stepsSince = 0;
  histories[0].last.ours = kNow - 90000;
  Consensus c = ChooseConsensus(histories, basis);
  EXPECT_EQ(c.outcome, ConsensusOutcome::kTooFew);
  EXPECT_EQ(NoConsensusText(c), "not enough links: 0 read within 24 h, 3 needed");
}

// A log of very many links: the table, the activity log's records, the
// system log's line and the history name the links used first, at most as
// many as the links report lists, and count the rest.
TEST(ChooseConsensus, ABoundedListingOfVeryManyLinks) {
  std::vector<LinkHistory> histories;
  for (int k = 1; k <= 400; ++k) {
    LinkHistory none;
    none.remote = *ParseFidoAddress("1:1/" + std::to_string(k));
    none.sessionCount = 1;
    histories.push_back(none);
  }
  for (int k = 1; k <= 310; ++k) {
    histories.push_back(Link("2:2/" + std::to_string(k), kNow - 60, 75));
    histories.back().last.at = static_cast<uint64_t>(k);  // each a session of its own
  }
  ConsensusBasis basis;
  basis.now = kNow;
  Consensus c = ChooseConsensus(histories, basis);
  ASSERT_EQ(c.outcome, ConsensusOutcome::kStep);
  EXPECT_EQ(c.agreeing, 310u);
  ListedLinks listed = ListLinks(c);
  ASSERT_EQ(listed.links.size(), kListedRemotesMax);
  EXPECT_EQ(listed.more, 410u);
  for (size_t i : listed.links) EXPECT_EQ(c.links[i].state, LinkState::kUsed);
  std::string table = ConsensusTable(c);
  EXPECT_NE(table.find("\n+410 more links\n"), std::string::npos);
  EXPECT_EQ(table.find("1:1/"), std::string::npos);
  EXPECT_NE(ConsensusRecords(c).find("\n# +410 more links\n"), std::string::npos);
  Application apply = ApplicationOf(c, "binkley.log", {});
  EXPECT_EQ(apply.links.size(), kListedRemotesMax);
  EXPECT_EQ(apply.source.substr(apply.source.size() - 11), ", +10 more)");
}

// The addresses of one session share its reading: counted once, by the
// first, or one wrong clock with three addresses would outvote two links.
TEST(ChooseConsensus, OneReadingCountsOnce) {
  std::vector<LinkHistory> histories = {Link("1:1/1", kNow - 60, 75), Link("1:1/2", kNow - 50, 76),
                                        Link("1:1/3", kNow - 30, 3675), Link("1:1/3.1", kNow - 30, 3675),
                                        Link("1:1/3.2", kNow - 30, 3675)};
  for (LinkHistory& history : histories) history.last.at = static_cast<uint64_t>(history.last.ours);
  ConsensusBasis basis;
  basis.now = kNow;
  Consensus c = ChooseConsensus(histories, basis);
  EXPECT_EQ(c.candidates, 3u);
  EXPECT_EQ(LinkStateText(c.links[3]), "the same reading as 1:1/3");
  EXPECT_EQ(LinkStateWord(c.links[4].state), "same_reading");
  EXPECT_EQ(NoConsensusText(c), "not enough links: 2 of 3 links agree, 3 needed");
  // Where the readings stand apart in the log they are three.
  histories[3].last.at += 1;
  histories[4].last.at += 2;
  c = ChooseConsensus(histories, basis);
  EXPECT_EQ(c.candidates, 5u);
  EXPECT_EQ(c.change, 3675);
}
