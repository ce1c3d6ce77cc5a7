/*
 * Turns one line of a binkd log into a change to the session of the process that wrote it.
 * ReadBinkdLine cuts the line into stamp, process id and text. The caller then matches the text to
 * an act, and ActOnBinkdLine applies that act. The process id ties the lines of one session
 * together, so lines must arrive in log order: an address, password, TIME or done line counts only
 * once a session has been started for its process.
 */
#include "search/binkd_rules.h"

#include <array>
#include <cstring>

#include "base/calendar.h"
#include "base/text.h"

const MailerWords kBinkdWords = {"the session was not password protected",
                                 "no TIME line in the session (binkd logs TIME at loglevel 3 or more)"};

namespace {

// A number of exactly `digits` digits, or -1.
int Number(std::string_view text, size_t digits) {
  // The exact length and the digit test turn away signs and blanks, so -1 can only mean failure.
  if (text.size() != digits) return -1;
  int value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Three characters as one number, so that a month's name is one compare.
constexpr uint32_t Packed(const char* name) {
  return static_cast<uint32_t>(static_cast<unsigned char>(name[0])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(name[2]));
}

// Counts months from 0, so "Dec" gives 11. The name must hold at least three characters, as Packed
// reads them without a length check.
int MonthOf(std::string_view name) {
  static const std::array<uint32_t, 12> packed = [] {
    std::array<uint32_t, 12> names{};
    for (int m = 0; m < 12; ++m) names[m] = Packed(kMonthNames[m]);
    return names;
  }();
  const uint32_t key = Packed(name.data());
  for (int m = 0; m < 12; ++m)
    if (packed[m] == key) return m;
  return -1;
}

bool Begins(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// "done (to 2:5020/2@fidonet, OK, S/R: 0/0 (0/0 bytes))"
void ReadDone(BinkpSessions& sessions, const ScanTargets& targets, BinkpSession& session,
              std::string_view process, std::string_view text) {
  if (Begins(text, "to "))
    text.remove_prefix(3);
  else if (Begins(text, "from "))
    text.remove_prefix(5);
  // The address has to be cut off before the outcome can be tested: "to 2:5020/2@fidonet, OK, S/R:
  // ..." is then down to ", OK, S/R: ...".
  NameAddress(sessions, session, targets, text);
  text.remove_prefix(AddressAt(text).size());
  EndSession(sessions, process, Begins(text, ", OK,") || Begins(text, ", OK)"));
}

}  // namespace

bool ReadBinkdLine(std::string_view line, BinkdLine& parsed) {
  // "23 Dec 09:27:18 [" after the status character and its blank
  const char* p = line.data();
  // The length is tested first because the other tests read up to p[18].
  if (line.size() < 19 || p[1] != ' ' || p[4] != ' ' || p[8] != ' ' || p[11] != ':' || p[14] != ':' ||
      p[17] != ' ' || p[18] != '[')
    return false;
  PrefixStamp& stamp = parsed.stamp;
  // A day below ten may be padded with a blank: " 3" is read as the single digit 3.
  stamp.day = p[2] == ' ' ? Number(line.substr(3, 1), 1) : Number(line.substr(2, 2), 2);
  stamp.month = MonthOf(line.substr(5, 3));
  stamp.hour = Number(line.substr(9, 2), 2);
  stamp.minute = Number(line.substr(12, 2), 2);
  stamp.second = Number(line.substr(15, 2), 2);
  // A false return can leave the stamp partly overwritten, so parsed is meaningful only after
  // true.
  if (stamp.day < 0 || stamp.month < 0 || stamp.hour < 0 || stamp.minute < 0 || stamp.second < 0)
    return false;
  // Process ids are short: a loop costs less than a search.
  size_t close = 19;
  while (close < line.size() && line[close] != ']') ++close;
  if (close == line.size() || close == 19) return false;
  // Both views point into the caller's line and last no longer than its characters.
  parsed.process = line.substr(19, close - 19);
  parsed.text = line.substr(close + 1);
  if (!parsed.text.empty() && parsed.text[0] == ' ') parsed.text.remove_prefix(1);
  return true;
}

void ActOnBinkdLine(BinkpSessions& sessions, const ScanTargets& targets, const BinkdLine& line, BinkdAct act,
                    uint64_t number, uint64_t at) {
  // The text must already be known to begin with the act's text, since substr throws when the text
  // is shorter.
  const std::string_view rest = line.text.substr(TextOf(act).size());
  if (act == BinkdAct::kCallsTo)
    return NameAddress(sessions, StartSession(sessions, line.process), targets, rest);
  BinkpSession* session = FindSession(sessions, line.process);
  if (act == BinkdAct::kOutgoingSession || act == BinkdAct::kIncomingSession) {
    // The outgoing session line continues the call that made it.
    if (act == BinkdAct::kOutgoingSession && session && !session->connected)
      session->connected = true;
    else
      StartSession(sessions, line.process).connected = true;
    return;
  }
  // Without a session for this process, as when the log starts midway through one, the line has
  // nothing to change.
  if (!session) return;
  switch (act) {
    case BinkdAct::kNamesAddress:
      return NameAddress(sessions, *session, targets, rest);
    case BinkdAct::kPasswordSession:
      session->passwordProtected = true;
      return;
    case BinkdAct::kGivesTime:
      return TakeTime(sessions, *session, line.stamp, rest, number, at);
    case BinkdAct::kGivesVersion:
      return TakeVersion(*session, rest);
    case BinkdAct::kEndsSession:
      return ReadDone(sessions, targets, *session, line.process, rest);
    default:
      return;
  }
}
