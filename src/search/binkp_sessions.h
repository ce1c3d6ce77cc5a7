// The sessions of a binkp mailer's log, whatever the mailer. A kind's rules
// (binkd_rules.h) say what one line does: it starts a session under the key
// that tells the log's sessions apart (binkd's process id), names an
// address, shows the password checked, gives the remote's TIME or VER, or
// ends the session, OK or not. What follows from that is the same for every
// mailer and is kept here: the sessions open and their bound, the session a
// run takes, why a session gives no reading, and for the links report every
// session that ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/records.h"
#include "search/prefix_clock.h"
#include "search/scan_targets.h"

// The words a kind's reasons are told in, where its mailer's differ.
struct MailerWords {
  const char* unprotected;  // no password was checked: "the session was not password protected"
  const char* noTime;       // no TIME line: "no TIME line in the session (binkd logs TIME at loglevel 3...)"
};

// A session names a few addresses, its AKAs; a log that names ever more in
// one session has no more listed, so that it costs no more than a line each.
constexpr size_t kNamedAddressesMax = 256;

struct BinkpSession {
  const MailerWords* words = nullptr;  // its mailer's
  bool connected = false;              // it reached the remote: a call that failed did not
  bool passwordProtected = false;      // its password was checked
  bool timeRead = false;
  int64_t ours = 0, them = 0;
  uint64_t timeLine = 0;    // the line number of its TIME line: the later one ranks higher
  uint64_t timeAt = 0;      // where that line begins in the log's text
  std::string timeRefusal;  // why its latest TIME text was not usable
  uint64_t refusalLine = 0;
  int32_t timeZoneEast = 0;         // the zone its usable TIME text named
  const char* wrongZone = nullptr;  // its VER names a sender whose TIME has a wrong zone
  // A run reads a TIME line only once its session has named the remote:
  // until then the line's stamp and a short text are held.
  bool timeHeld = false;
  PrefixStamp heldStamp;
  uint64_t heldLineNumber = 0;
  uint64_t heldAt = 0;
  size_t heldSize = 0;
  char heldText[48] = {};
  bool endedOk = false;
  size_t firstName = std::string::npos;  // the first of the names that it named; npos: none
  // The addresses its lines named, as written, each once: for the links
  // report, which counts the session for each.
  std::vector<std::string> named;
};

// Ended OK and password protected: only then is its TIME the remote's.
bool IsTrustedSession(const BinkpSession& session);
// A trusted session with a usable TIME line.
bool GivesReading(const BinkpSession& session);
// Why a session with the remote gives no reading, in the words a run and
// the links report tell it: empty when it gives one.
std::string NoReadingReason(const BinkpSession& session, std::string_view remote, std::string_view logName);
// The session's two clocks as a reading, with the offsets; its text the
// two as hextimes, "6b2b3a80 / 6b2b3acb", as a DOS log writes them.
ExchangeReading ReadingOfSession(const BinkpSession& session, int32_t addSeconds, int32_t subtractSeconds);

// A session with the remote, kept as the one a run takes (or tells of),
// and the first of the names it named.
struct SessionChoice {
  size_t index = 0;
  BinkpSession session;
};

// An open session, and the how-manieth session start of the log it was.
struct OpenSession {
  uint64_t started = 0;
  BinkpSession session;
};

// A mailer runs some tens of sessions at once, a few hundred at the most.
// A log with more open has sessions whose end never came (a process killed,
// or a log written to fill memory): when a start finds this many open, the
// half of them that started first end, not OK, in the order they started.
// So the table stays small whatever the log.
constexpr size_t kOpenSessionsMax = 4096;

struct BinkpSessions {
  const MailerWords* words = nullptr;
  // The links report follows every remote; a run only its own, and keeps
  // no session that ended nor the addresses a session named.
  bool handsOverSessions = true;
  // The names' places, each name once in their order, and which of them
  // name a domain.
  std::vector<size_t> distinctNames;
  std::vector<char> nameHasDomain;
  // The sessions still open, by their key, which is looked up as it stands
  // in the line.
  std::map<std::string, OpenSession, std::less<>> open;
  uint64_t starts = 0;
  // The sessions that ended, in the order they ended, since the caller last
  // took them (a run's scan keeps none).
  std::vector<BinkpSession> ended;
  uint64_t sessionCount = 0;             // sessions with the remote
  std::optional<SessionChoice> last;     // trusted, with a usable TIME line
  std::optional<SessionChoice> refused;  // trusted, its latest TIME text not usable
  std::optional<SessionChoice> latest;   // the last to end of those with the remote
  PrefixDating dating;                   // our clock at the TIME lines
};

// The sessions of a log in the words of its mailer. The links report names
// no remote (targets.names empty): it takes every session that ends.
BinkpSessions StartSessions(const ScanTargets& targets, const MailerWords& words);

// What a kind's rules do to the sessions, a line at a time.
// The session open under the key; null when there is none.
BinkpSession* FindSession(BinkpSessions& sessions, std::string_view key);
// A session start: one still open under the key never ended OK, and ends
// first (so do the earlier half, where kOpenSessionsMax are open).
BinkpSession& StartSession(BinkpSessions& sessions, std::string_view key);
// The address at the front of `text` (up to a blank, a comma or a closing
// parenthesis), named by the session. Whole addresses only: 2:5020/2 is
// neither 2:5020/21 nor 2:5020/2.1; a domain in the log is passed over
// unless the name has one itself.
void NameAddress(const BinkpSessions& sessions, BinkpSession& session, const ScanTargets& targets,
                 std::string_view text);
std::string_view AddressAt(std::string_view text);
// The remote's TIME text on a line whose prefix gave `stamp`; `lineNumber`
// ranks it, `at` is where the line begins in the log's text.
void TakeTime(BinkpSessions& sessions, BinkpSession& session, const PrefixStamp& stamp, std::string_view text,
              uint64_t lineNumber, uint64_t at);
// The remote's VER text: "Argus/3.210 binkp/1.0".
void TakeVersion(BinkpSession& session, std::string_view version);
// The session open under the key ends.
void EndSession(BinkpSessions& sessions, std::string_view key, bool ok);

// At the log's end those still open end, not OK, in the order of their keys,
// and the run's outcome is what the sessions with the remote gave.
ScanOutcome FinishSessions(BinkpSessions& sessions, const ScanTargets& targets, uint64_t lineCount);
