// The links report previews what a run would do: on generated logs with
// many remotes (prefixes of one another, points, domains, long lines, every
// end marker, interleaved binkd processes), each row's last reading is the
// reading that `merol-sim <remote> /n` takes, and each remote listed with
// sessions but no reading ends such a run with 3.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/random.h"

namespace {

constexpr int64_t kStart = 1797984000;  // 2026-12-23 00:00 UTC

std::vector<std::string> Pool(Dice& dice, std::vector<std::string> addresses, size_t more) {
  std::set<std::string> all(addresses.begin(), addresses.end());
  while (all.size() < addresses.size() + more)
    all.insert(std::to_string(1 + dice.Roll(3)) + ":" + std::to_string(100 + dice.Roll(900)) + "/" +
               std::to_string(dice.Roll(100)));
  return {all.begin(), all.end()};
}

std::string When(int64_t t) {
  std::time_t at = static_cast<std::time_t>(t);
  std::tm utc{};
  gmtime_r(&at, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%d %b %H:%M:%S", &utc);
  return text;
}

int64_t OffsetOf(Dice& dice) {
  const std::vector<int64_t> kinds = {0, 3600, -3600, 7200};
  return (dice.Roll(5) == 0 ? dice.Pick(kinds) : 0) + static_cast<int64_t>(dice.Roll(241)) - 120;
}

// BinkleyTerm-style lines: calls, rings of both kinds, the modem's short
// "  RING", "  Calling", exchange lines in and out of sessions (some cut
// short, without them), an exchange
// text on a session's start line, and lines longer than a piece.
std::string DosLog(uint64_t seed) {
  Dice dice(seed);
  const std::vector<std::string> pool =
      Pool(dice,
           {"2:250/1", "2:250/10", "2:250/1.3", "2:250/100", "12:250/1", "2:2501/1", "1:234/7",
            "2:250/1@fidonet", "2:250/1@fidonet.org", "2:250/1.30", "3:33/3"},
           25);
  std::string log;
  int64_t t = kStart - 12 * 86400;
  auto line = [&](char mark, const std::string& text) {
    log += std::string(1, mark) + " " + When(t) + " BINK " + text + "\n";
    t += static_cast<int64_t>(dice.Roll(30));
  };
  auto exchange = [&](const std::string& before) {
    uint32_t ours = static_cast<uint32_t>(t);
    // Now and then cut after the delimiter, as a mailer cuts a line: no reading.
    std::string them = dice.Roll(8) == 0 ? "" : Hex(static_cast<uint32_t>(t + OffsetOf(dice)));
    line('*', before + " Merol: " + Hex(ours) + " / " + them);
  };
  for (int event = 0; event < 400; ++event) {
    const std::string& remote = dice.Pick(pool);
    switch (dice.Roll(9)) {
      case 0:
      case 1:
      case 2:
        line(':', "Dialing " + remote + " (555-0101)");
        line('*', "Connected at 33600");
        line('*', "Session with " + remote + " Harbour Light BBS");
        if (dice.Roll(5) != 0) exchange("");
        if (dice.Roll(4) == 0) exchange("");
        line('*', "End of session with " + remote);
        break;
      case 3:
        line('*', dice.Roll(2) ? "Ring" : " RING");
        line('*', "Session with " + remote + " Quayside Point");
        if (dice.Roll(4) != 0) exchange("");
        line('*', "End of session with " + remote);
        break;
      case 4:
        line(':', "Dialing " + remote + " (555-0107)");
        log += "  RING\n";
        line(':', "No answer from " + remote);
        if (dice.Roll(2) == 0) break;
        // 4:44/4 is always busy: its session ends before any exchange line.
        line(':', "Dialing 4:44/4 (555-0144)");
        line(':', "Busy");
        log += "  RING\n";
        break;
      case 5:
        line(':', "  Calling " + remote);
        break;
      case 6:  // the exchange text on the start line is not read there
        exchange("Session with " + remote);
        break;
      case 7:  // an address beyond the first piece of a long line, or across its edge
        line('*', std::string(200 + dice.Roll(60), '.') + " " + remote + " " + dice.Pick(pool));
        break;
      default:
        exchange("");
        t += static_cast<int64_t>(dice.Roll(3600));
        break;
    }
  }
  return log;
}

std::string BinkdLine(int64_t t, int pid, const std::string& text) {
  return "+ " + When(t) + " [" + std::to_string(pid) + "] " + text + "\n";
}

std::string TimeText(int64_t t, bool usable) {
  std::time_t at = static_cast<std::time_t>(t);
  std::tm utc{};
  gmtime_r(&at, &utc);
  char text[64];
  std::strftime(text, sizeof text, usable ? "%a, %d %b %Y %H:%M:%S +0000" : "%a, %d %b %Y %H:%M:%S -0000",
                &utc);
  return text;
}

// Three processes, their sessions interleaved line by line: calls and
// incoming sessions, AKAs, domains, unprotected and failed sessions,
// unusable TIME texts, and sessions a process abandons.
std::string BinkdLog(uint64_t seed) {
  Dice dice(seed);
  std::vector<std::string> pool =
      Pool(dice, {"2:5020/2", "2:5020/21", "2:5020/2.1", "1:234/7", "12:5020/2"}, 15);
  const std::vector<std::string> domains = {"", "@fidonet", "@othernet"};
  std::vector<std::vector<std::string>> scripts(3);
  std::vector<size_t> next(3, 0);
  std::string log;
  int64_t t = kStart - 10 * 86400;
  for (int step = 0; step < 700; ++step) {
    size_t p = dice.Roll(3);
    int pid = 100 + static_cast<int>(p);
    t += static_cast<int64_t>(dice.Roll(120));
    if (next[p] == scripts[p].size()) {
      // 4:44/4 never has a password.
      bool stranger = dice.Roll(8) == 0;
      const std::string remote = (stranger ? "4:44/4" : dice.Pick(pool)) + dice.Pick(domains),
                        aka = dice.Pick(pool) + dice.Pick(domains);
      bool outgoing = dice.Roll(2) == 0;
      std::vector<std::string>& s = scripts[p];
      s.clear();
      next[p] = 0;
      if (outgoing) s.push_back("call to " + remote);
      s.push_back(outgoing ? "outgoing session with 127.0.0.1:24555" : "incoming session with 127.0.0.1");
      s.push_back("TIME " + TimeText(t + OffsetOf(dice), dice.Roll(10) != 0));
      s.push_back("addr: " + remote);
      if (!stranger && dice.Roll(3) == 0) s.push_back("addr: " + aka);
      if (!stranger && dice.Roll(5) != 0) s.push_back("pwd protected session (MD5)");
      if (dice.Roll(12) != 0)
        s.push_back(std::string("done (") + (outgoing ? "to " : "from ") + remote +
                    (dice.Roll(6) == 0 ? ", failed" : ", OK") + ", S/R: 0/0 (0/0 bytes))");
    }
    log += BinkdLine(t, pid, scripts[p][next[p]++]);
  }
  return log;
}

struct Row {
  std::string remote, lastReading, offset;
};

struct Report {
  std::vector<Row> rows;
  std::vector<std::string> withoutReading;
};

Report ReadReport(const std::string& out) {
  Report report;
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line) && !line.empty()) {
    std::istringstream cells(line);
    Row row;
    std::string readings, date, time;
    cells >> row.remote >> readings >> date >> time >> row.offset;
    row.lastReading = date + " " + time;
    report.rows.push_back(row);
  }
  const std::string label = "sessions without a reading: ";
  size_t at = out.find(label);
  if (at != std::string::npos) {
    std::istringstream list(out.substr(at + label.size(), out.find('\n', at) - at - label.size()));
    std::string remote;
    while (std::getline(list, remote, ',')) report.withoutReading.push_back(remote.substr(remote[0] == ' '));
  }
  return report;
}

// What a run showed: ours and them, as the links report shows them.
Row RunsReading(const std::string& remote, const std::string& out) {
  Row row;
  row.remote = remote;
  const std::string oursLabel = "\nSeconds since 1970 <ours> = ",
                    themLabel = "\nSeconds since 1970 <them> = ";
  size_t ours = out.find(oursLabel), them = out.find(themLabel);
  if (ours == std::string::npos || them == std::string::npos) return row;
  int64_t o = std::stoll(out.substr(ours + oursLabel.size())),
          t = std::stoll(out.substr(them + themLabel.size()));
  std::time_t at = static_cast<std::time_t>(static_cast<uint32_t>(o));
  std::tm utc{};
  gmtime_r(&at, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
  row.lastReading = text;
  int64_t offset = static_cast<int32_t>(static_cast<uint32_t>(t) - static_cast<uint32_t>(o));
  row.offset = offset == 0 ? "0" : (offset > 0 ? "+" : "") + std::to_string(offset);
  return row;
}

void ExpectFaithful(const std::string& logName, const std::string& log,
                    const std::vector<std::string>& mode) {
  std::vector<std::string> args = {"--links", logName};
  args.insert(args.end(), mode.begin(), mode.end());
  Outcome links = RunMerol({args, {{logName, log}}});
  ASSERT_EQ(links.status, 0) << links.err;
  Report report = ReadReport(links.out);
  ASSERT_GE(report.rows.size(), 10u) << links.out;
  ASSERT_GE(report.withoutReading.size(), 1u) << links.out;
  for (const Row& row : report.rows) {
    std::vector<std::string> run = {row.remote, logName, "/n"};
    run.insert(run.end(), mode.begin(), mode.end());
    Outcome o = RunMerol({run, {{logName, log}}});
    EXPECT_EQ(o.status, 0) << row.remote << "\n" << o.out;
    Row taken = RunsReading(row.remote, o.out);
    EXPECT_EQ(taken.lastReading, row.lastReading) << row.remote;
    EXPECT_EQ(taken.offset, row.offset) << row.remote;
  }
  for (const std::string& remote : report.withoutReading) {
    std::vector<std::string> run = {remote, logName, "/n"};
    run.insert(run.end(), mode.begin(), mode.end());
    EXPECT_EQ(RunMerol({run, {{logName, log}}}).status, 3) << remote;
  }
}

}  // namespace

TEST(LinksFaithful, DosLog) { ExpectFaithful("binkley.log", DosLog(1), {}); }

TEST(LinksFaithful, DosLogWithDosLineEnds) { ExpectFaithful("binkley.log", WithCrLf(DosLog(2)), {}); }

TEST(LinksFaithful, BinkdLog) { ExpectFaithful("binkd.log", BinkdLog(3), {"/b"}); }
