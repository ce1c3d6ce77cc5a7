// The rules of a binkd log (/b), a line at a time. binkd logs no hextimes:
// the remote's clock comes as the text of its TIME message, on a line whose
// prefix carries our own clock. Sessions of different processes interleave,
// so each process id is followed from its session start to its done line.
// binkd_scan.h reads the log fast enough to keep pace with the copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "search/binkp_sessions.h"
#include "search/prefix_clock.h"
#include "search/scan_targets.h"

// The default mailer log under /b.
constexpr const char* kBinkdMailerLog = "binkd.log";

// "- 23 Dec 09:27:18 [9033] TIME ...": a status character, a blank, the day
// of the month, the month, the local time of day (binkd writes no year), the
// process id, the text.
struct BinkdLine {
  PrefixStamp stamp;
  std::string_view process;
  std::string_view text;
};
bool ReadBinkdLine(std::string_view line, BinkdLine& parsed);

// binkd's words for why a session gives no reading.
extern const MailerWords kBinkdWords;

// What a line does, by the text its text begins with.
enum class BinkdAct : uint8_t {
  kCallsTo,          // starts a session that calls the address
  kOutgoingSession,  // the call reached the remote, or a session starts
  kIncomingSession,  // a session starts
  kNamesAddress,     // the remote presents an address
  kPasswordSession,  // its password was checked
  kGivesTime,        // the remote's TIME text
  kGivesVersion,     // the remote's VER text
  kEndsSession       // "done (...)", OK or not
};
struct BinkdActText {
  std::string_view text;
  BinkdAct act;
};
// In the order of BinkdAct. Each text's first four characters are its own.
constexpr BinkdActText kBinkdActs[] = {
    {"call to ", BinkdAct::kCallsTo},
    {"outgoing session with ", BinkdAct::kOutgoingSession},
    {"incoming session with ", BinkdAct::kIncomingSession},
    {"addr: ", BinkdAct::kNamesAddress},
    {"pwd protected session", BinkdAct::kPasswordSession},
    {"TIME ", BinkdAct::kGivesTime},
    {"VER ", BinkdAct::kGivesVersion},
    {"done (", BinkdAct::kEndsSession},
};
constexpr std::string_view TextOf(BinkdAct act) { return kBinkdActs[static_cast<size_t>(act)].text; }

// A TIME line is ranked by its line number, and its reading placed in the
// log: no other line needs either, so a driver may count lines only as far
// as a TIME line.
constexpr bool NeedsLineNumber(BinkdAct act) { return act == BinkdAct::kGivesTime; }

// A line of the log whose text begins with the act's text: what it does to
// its process's session. `number` and `at`, its line number and where it
// begins in the log's text, as NeedsLineNumber says.
void ActOnBinkdLine(BinkpSessions& sessions, const ScanTargets& targets, const BinkdLine& line, BinkdAct act,
                    uint64_t number, uint64_t at);
