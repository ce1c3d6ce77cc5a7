// The scan of a binkd log (/b). binkd logs no hextimes: the remote's clock
// comes as the text of its TIME message, on a line whose prefix carries our
// own clock. Sessions of different processes interleave, so each process id
// is followed from its session start to its done line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/records.h"
#include "base/system_clock.h"
#include "search/remote_time.h"
#include "search/scan_targets.h"

// The default mailer log under /b.
constexpr const char* kBinkdMailerLog = "binkd.log";

// A longer line is read by its first this many characters.
constexpr size_t kBinkdLineChars = 1024;

// "- 23 Dec 09:27:18 [9033] TIME ...": a status character, a blank, the day
// of the month, the month, the local time of day, the process id, the text.
struct BinkdLine {
  int day = 0;
  int month = 0;  // 0 for January
  int hour = 0, minute = 0, second = 0;
  std::string_view process;
  std::string_view text;
};
bool ReadBinkdLine(std::string_view line, BinkdLine& parsed);

// binkd writes no year, and a log's lines were written before it last
// changed: a prefix, read as if it were UTC, takes the latest year that puts
// it no more than this after the moment its log is dated by. A zone's
// offset, and a clock put back a little since, lie within that; a line of
// last December read in January stays last December's.
constexpr int64_t kPrefixAfterDatingSeconds = 2 * 86400;
int64_t YearOfPrefix(const BinkdLine& line, int64_t datingMoment);

// What our clock at a prefix is read by: the moment its log is dated by (the
// log's time of change, or the run's clock), never the remote's, whose
// clock is what is being judged; and the zone rules through their cache,
// asked once per hour of the log.
struct PrefixDating {
  int64_t moment = 0;
  LocalHourCache zone;
};

// Our clock at a line: its prefix read as local time, in the year of
// YearOfPrefix and, where the local time comes twice (the hour repeated when
// daylight saving ends, or a zone putting its standard time back), at the
// instant nearer the remote's time. False, with the reason, when the prefix
// names no local time: a date or a time of day that does not exist, or a
// time that a change of the zone skipped, which no other year may stand in
// for.
bool OursAt(const BinkdLine& line, const RemoteTime& them, PrefixDating& dating, int64_t* ours,
            std::string* reason);

// A session names a few addresses, its AKAs; a log that names ever more in
// one session has no more listed, so that it costs no more than a line each.
constexpr size_t kNamedAddressesMax = 256;

struct BinkdSession {
  bool connected = false;  // past its "outgoing session" or "incoming session" line
  bool passwordProtected = false;
  bool timeRead = false;
  int64_t ours = 0, them = 0;
  uint64_t timeLine = 0;    // the line number of its TIME line
  uint64_t timeAt = 0;      // where that line begins in the log's text
  std::string timeRefusal;  // why its latest TIME text was not usable
  uint64_t refusalLine = 0;
  int32_t timeZoneEast = 0;         // the zone its usable TIME text named
  const char* wrongZone = nullptr;  // its VER names a sender whose TIME has a wrong zone
  // A run reads a TIME line only once its session has named the remote:
  // until then the line's fields and a short text are held.
  bool timeHeld = false;
  BinkdLine heldLine;  // its date and time of day
  uint64_t heldLineNumber = 0;
  uint64_t heldAt = 0;
  size_t heldSize = 0;
  char heldText[48] = {};
  bool endedOk = false;                  // its done line said OK
  size_t firstName = std::string::npos;  // the first of the names that it named; npos: none
  // The addresses its lines named, as written, each once: for the links
  // report, which counts the session for each.
  std::vector<std::string> named;
};

// Ended OK and password protected: only then is its TIME the remote's.
bool IsTrustedSession(const BinkdSession& session);
// A trusted session with a usable TIME line.
bool GivesReading(const BinkdSession& session);
// Why a session with the remote gives no reading, in the words a run and
// the links report tell it: empty when it gives one.
std::string NoReadingReason(const BinkdSession& session, std::string_view remote, std::string_view logName);
// The same, but empty also where the run's line on an unusable TIME says it.
std::string UntoldNoReadingReason(const BinkdSession& session, std::string_view remote,
                                  std::string_view logName);
// The session's two clocks through the same text as a DOS log's exchange
// line, with the offsets.
ExchangeReading ReadingOfSession(const BinkdSession& session, int32_t addSeconds, int32_t subtractSeconds);

// A session with the remote, kept as the one a run takes (or tells of),
// and the first of the names it named.
struct BinkdChoice {
  size_t index = 0;
  BinkdSession session;
};

// The sessions still open, by process id. A log has a few processes at a
// time and every line the scan acts on looks its own up, so they stand in
// one array, found through a small table of their places by the id's hash.
struct OpenSession {
  std::string process;
  uint64_t hash = 0;
  uint64_t started = 0;  // the how-manieth session start of the log
  BinkdSession session;
};
struct OpenSessions {
  std::vector<OpenSession> entries;
  std::vector<uint32_t> slots;  // an entry's index plus one, 0 where none; a power of two long
  uint64_t starts = 0;
};

// binkd runs some tens of sessions at once, a few hundred at the most. A
// log with more open has sessions whose done line never came (a process
// killed, or a log written to fill memory): when a start finds this many
// open, the half of them that started first end, not OK, in the order they
// started. So the table stays small whatever the log.
constexpr size_t kOpenSessionsMax = 4096;

struct BinkdScan {
  OpenSessions open;
  // The links report follows every remote; a run only its own, and keeps
  // no session that ended nor the addresses a session named.
  bool handsOverSessions = true;
  // The names' places, each name once in their order, and which of them
  // name a domain.
  std::vector<size_t> distinctNames;
  std::vector<char> nameHasDomain;
  // The sessions that ended, in the order they ended: those of the block
  // last scanned, and those of the finish, unless the caller took them.
  std::vector<BinkdSession> ended;
  uint64_t lineCount = 0;
  uint64_t sessionCount = 0;                 // sessions with the remote
  std::optional<BinkdChoice> last;           // trusted, with a usable TIME line
  std::optional<BinkdChoice> refused;        // trusted, its latest TIME text not usable
  std::optional<BinkdChoice> latest;         // the last to end of those with the remote
  std::string pending;                       // a line begun in one block and ended in the next
  uint64_t blockAt = 0;                      // where the next block begins in the log's text
  uint64_t pendingAt = 0;                    // where the pending line begins
  uint64_t lineAt = 0;                       // where the line being read begins
  PrefixDating dating;                       // our clock at the TIME lines
  std::vector<uint64_t> newlines, brackets;  // the block's, one bit a place
  // Prefixes read lately: "23 Dec 09:27:18 [" and the fields it gave.
  struct KnownPrefix {
    bool held = false;
    char chars[17] = {};
    BinkdLine fields;
  };
  std::array<KnownPrefix, 2> knownPrefixes;
  size_t nextKnownPrefix = 0;
};

BinkdScan StartBinkdScan(const ScanTargets& targets);
void ScanBlock(BinkdScan& scan, const ScanTargets& targets, std::string_view block);
void ScanLine(BinkdScan& scan, const ScanTargets& targets, std::string_view line, uint64_t at);
void CountLine(BinkdScan& scan);
// Sessions still open at the end did not end OK.
ScanOutcome FinishedOutcome(BinkdScan& scan, const ScanTargets& targets);
