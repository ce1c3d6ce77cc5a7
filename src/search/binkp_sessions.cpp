#include "search/binkp_sessions.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/numbers.h"
#include "base/text.h"

namespace {

using OpenPlace = std::map<std::string, OpenSession, std::less<>>::iterator;

bool IsAddressEnd(char c) { return c == ' ' || c == ',' || c == ')'; }

// `text` from the address on: the name whole, then the address's end or,
// for a name without a domain, the address's domain.
bool NamesObject(std::string_view text, const std::string& object, bool objectHasDomain) {
  if (text.size() < object.size() || !StartsIgnoringCase(text, object)) return false;
  if (text.size() == object.size()) return true;
  const char next = text[object.size()];
  return IsAddressEnd(next) || (!objectHasDomain && next == '@');
}

// The senders that send their UTC clock's digits labelled with the local
// offset, so that their TIME is wrong by that offset unless it is +0000.
// Argus's RFCDateStr (SRC/xBase.pas, Argus 3.210) appends the bias to the
// fields of GetSystemTime; Taurus keeps that xBase.pas (src/xBase.pas).
// Radius, of the same family, sends its local clock and is read as it is.
constexpr std::string_view kWrongZoneSenders[] = {"Argus", "Taurus"};

// "Argus/3.210 binkp/1.0": the sender is the name before its version.
const char* WrongZoneSender(std::string_view version) {
  size_t end = 0;
  while (end < version.size() && version[end] != '/' && version[end] != ' ') ++end;
  std::string_view name = version.substr(0, end);
  for (std::string_view sender : kWrongZoneSenders)
    if (EqualsIgnoringCase(name, sender)) return sender.data();
  return nullptr;
}

// A wrong-zone sender's TIME is no reading, unless its zone is +0000, where
// the digits are right either way.
void RefuseWrongZone(BinkpSession& session) {
  if (!session.wrongZone || !session.timeRead || session.timeZoneEast == 0) return;
  session.timeRead = false;
  session.timeRefusal = std::string(session.wrongZone) + " sends its TIME with a wrong zone";
  session.refusalLine = session.timeLine;
}

void ReadTime(BinkpSession& session, const PrefixStamp& stamp, std::string_view text, uint64_t lineNumber,
              uint64_t lineAt, PrefixDating& dating) {
  RemoteTime them;
  int64_t ours = 0;
  std::string reason;
  if (!ReadRemoteTime(text, them, &reason) || !OursAt(stamp, them, dating, &ours, &reason)) {
    session.timeRefusal = reason;
    session.refusalLine = lineNumber;
    return;
  }
  session.timeRefusal.clear();
  session.timeRead = true;
  session.ours = ours;
  session.them = them.seconds;
  session.timeZoneEast = them.zoneEastSeconds;
  session.timeLine = lineNumber;
  session.timeAt = lineAt;
}

void ReadHeldTime(BinkpSession& session, PrefixDating& dating) {
  if (!session.timeHeld) return;
  session.timeHeld = false;
  ReadTime(session, session.heldStamp, std::string_view(session.heldText, session.heldSize),
           session.heldLineNumber, session.heldAt, dating);
}

// Every session with the remote counts; of the trusted ones the run takes
// the one whose TIME line came last, and tells of a later unusable one.
void EndOpenSession(BinkpSessions& sessions, BinkpSession& session, bool ok) {
  session.endedOk = ok;
  if (session.firstName != std::string::npos) ReadHeldTime(session, sessions.dating);
  RefuseWrongZone(session);
  size_t index = session.firstName;
  if (index != std::string::npos) {
    ++sessions.sessionCount;
    sessions.latest = SessionChoice{index, session};
    bool trusted = IsTrustedSession(session);
    if (trusted && session.timeRead && (!sessions.last || session.timeLine > sessions.last->session.timeLine))
      sessions.last = SessionChoice{index, session};
    if (trusted && !session.timeRefusal.empty() &&
        (!sessions.refused || session.refusalLine > sessions.refused->session.refusalLine))
      sessions.refused = SessionChoice{index, session};
  }
  if (sessions.handsOverSessions) sessions.ended.push_back(std::move(session));
}

void EndAt(BinkpSessions& sessions, OpenPlace at, bool ok) {
  EndOpenSession(sessions, at->second.session, ok);
  sessions.open.erase(at);
}

// The half of the open sessions that started first end, not OK, first
// started first.
void EndEarlierHalf(BinkpSessions& sessions) {
  std::vector<std::pair<uint64_t, OpenPlace>> earlier;
  earlier.reserve(sessions.open.size());
  for (OpenPlace at = sessions.open.begin(); at != sessions.open.end(); ++at)
    earlier.emplace_back(at->second.started, at);
  auto firstStarted = [](const auto& a, const auto& b) { return a.first < b.first; };
  auto half = earlier.begin() + static_cast<std::ptrdiff_t>(earlier.size() / 2);
  std::nth_element(earlier.begin(), half, earlier.end(), firstStarted);
  std::sort(earlier.begin(), half, firstStarted);
  for (auto at = earlier.begin(); at != half; ++at) EndAt(sessions, at->second, false);
}

// "%08x", which the links report would otherwise ask of the C library for
// every session.
void PutHex(uint32_t value, char* at) {
  for (int k = 7; k >= 0; --k, value >>= 4) at[k] = "0123456789abcdef"[value & 15];
}

// Why the latest session gave nothing, unless the line on its unusable
// TIME says it.
std::string UntoldNoReadingReason(const BinkpSession& session, std::string_view remote,
                                  std::string_view logName) {
  if (IsTrustedSession(session) && !session.timeRefusal.empty()) return "";
  return NoReadingReason(session, remote, logName);
}

}  // namespace

bool IsTrustedSession(const BinkpSession& session) { return session.endedOk && session.passwordProtected; }

bool GivesReading(const BinkpSession& session) { return IsTrustedSession(session) && session.timeRead; }

std::string NoReadingReason(const BinkpSession& session, std::string_view remote, std::string_view logName) {
  if (!session.connected) return "no session with " + std::string(remote) + " in " + std::string(logName);
  if (!session.endedOk) return "the session did not end OK";
  if (!session.passwordProtected) return session.words->unprotected;
  if (session.timeRead) return "";
  if (!session.timeRefusal.empty()) return "TIME not used: " + session.timeRefusal;
  return session.words->noTime;
}

ExchangeReading ReadingOfSession(const BinkpSession& session, int32_t addSeconds, int32_t subtractSeconds) {
  const uint32_t ours = static_cast<uint32_t>(session.ours), them = static_cast<uint32_t>(session.them);
  ExchangeReading reading;
  TakeClocks(reading, Wrap(ours), Wrap(them), addSeconds, subtractSeconds);
  char text[] = "hhhhhhhh / hhhhhhhh";
  PutHex(ours, text);
  PutHex(them, text + 11);
  reading.text = text;
  reading.at = session.timeAt;
  return reading;
}

BinkpSessions StartSessions(const ScanTargets& targets, const MailerWords& words) {
  BinkpSessions sessions;
  sessions.words = &words;
  sessions.handsOverSessions = targets.names.empty();
  for (size_t k = 0; k < targets.names.size(); ++k) {
    const std::string& name = targets.names[k];
    sessions.nameHasDomain.push_back(name.find('@') != std::string::npos);
    // An address holds no blank, comma nor closing parenthesis: a name with
    // one names none.
    if (name.find_first_of(" ,)") == std::string::npos &&
        std::find(targets.names.begin(), targets.names.begin() + k, name) == targets.names.begin() + k)
      sessions.distinctNames.push_back(k);
  }
  return sessions;
}

BinkpSession* FindSession(BinkpSessions& sessions, std::string_view key) {
  OpenPlace at = sessions.open.find(key);
  return at == sessions.open.end() ? nullptr : &at->second.session;
}

BinkpSession& StartSession(BinkpSessions& sessions, std::string_view key) {
  OpenPlace running = sessions.open.find(key);
  if (running != sessions.open.end()) EndAt(sessions, running, false);
  if (sessions.open.size() >= kOpenSessionsMax) EndEarlierHalf(sessions);
  OpenSession& entry = sessions.open.try_emplace(std::string(key)).first->second;
  entry.started = ++sessions.starts;
  entry.session.words = sessions.words;
  return entry.session;
}

// Addresses are short: a loop over them costs less than a search per
// character.
std::string_view AddressAt(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && !IsAddressEnd(text[end])) ++end;
  return text.substr(0, end);
}

// The first of the names that the address names is kept as the session's;
// for the links report the address is listed once, while the list has room.
void NameAddress(const BinkpSessions& sessions, BinkpSession& session, const ScanTargets& targets,
                 std::string_view text) {
  for (size_t k : sessions.distinctNames) {
    if (k >= session.firstName) break;
    if (NamesObject(text, targets.names[k], sessions.nameHasDomain[k] != 0)) {
      session.firstName = k;
      break;
    }
  }
  if (!sessions.handsOverSessions || session.named.size() >= kNamedAddressesMax) return;
  std::string_view address = AddressAt(text);
  if (std::find(session.named.begin(), session.named.end(), address) == session.named.end())
    session.named.emplace_back(address);
}

// Most sessions of a log are with other remotes, and a run needs no TIME
// of theirs: it is held, and read when the session names the remote. The
// links report needs every one, and a text too long to hold is read now.
void TakeTime(BinkpSessions& sessions, BinkpSession& session, const PrefixStamp& stamp, std::string_view text,
              uint64_t lineNumber, uint64_t at) {
  ReadHeldTime(session, sessions.dating);
  if (sessions.handsOverSessions || session.firstName != std::string::npos ||
      text.size() > sizeof session.heldText)
    return ReadTime(session, stamp, text, lineNumber, at, sessions.dating);
  session.timeHeld = true;
  session.heldStamp = stamp;
  session.heldLineNumber = lineNumber;
  session.heldAt = at;
  session.heldSize = text.size();
  std::memcpy(session.heldText, text.data(), text.size());
}

void TakeVersion(BinkpSession& session, std::string_view version) {
  session.wrongZone = WrongZoneSender(version);
}

void EndSession(BinkpSessions& sessions, std::string_view key, bool ok) {
  OpenPlace at = sessions.open.find(key);
  if (at != sessions.open.end()) EndAt(sessions, at, ok);
}

ScanOutcome FinishSessions(BinkpSessions& sessions, const ScanTargets& targets, uint64_t lineCount) {
  while (!sessions.open.empty()) EndAt(sessions, sessions.open.begin(), false);
  ScanOutcome outcome;
  outcome.lineCount = lineCount;
  outcome.sessionCount = sessions.sessionCount;
  const std::optional<SessionChoice>& last = sessions.last;
  const std::optional<SessionChoice>& refused = sessions.refused;
  if (refused && (!last || refused->session.refusalLine > last->session.timeLine)) {
    outcome.unusedTimeFrom = targets.names[refused->index];
    outcome.unusedTimeBecause = refused->session.timeRefusal;
  }
  if (!last) {
    if (sessions.latest) {
      outcome.noReadingFrom = targets.names[sessions.latest->index];
      outcome.noReadingBecause =
          UntoldNoReadingReason(sessions.latest->session, outcome.noReadingFrom, targets.logName);
    }
    return outcome;
  }
  outcome.readingFound = true;
  outcome.reading = ReadingOfSession(last->session, targets.addSeconds, targets.subtractSeconds);
  outcome.matchedObject = targets.names[last->index];
  return outcome;
}
