#include "search/binkd_scan.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/calendar.h"
#include "base/system_clock.h"
#include "base/text.h"
#include "search/exchange_line.h"

namespace {

// A number of exactly `digits` digits, or -1.
int Number(std::string_view text, size_t digits) {
  if (text.size() != digits) return -1;
  int value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

int MonthOf(std::string_view name) {
  for (int m = 0; m < 12; ++m)
    if (name == kMonthNames[m]) return m;
  return -1;
}

// The address a line names: the rest of the text up to a blank, a comma or
// a closing parenthesis.
std::string_view AddressAt(std::string_view text) {
  size_t end = text.find_first_of(" ,)");
  return text.substr(0, end);
}

// Whole addresses only: 2:5020/2 is neither 2:5020/21 nor 2:5020/2.1. A
// domain in the log is passed over unless the object names one itself.
bool NamesObject(std::string_view address, const std::string& object) {
  if (object.find('@') == std::string::npos) address = address.substr(0, address.find('@'));
  return EqualsIgnoringCase(address, object);
}

// The first of the names that the address names, kept as the session's;
// the address listed once, while the list has room.
void NameAddress(BinkdSession& session, const ScanTargets& targets, std::string_view address) {
  for (size_t k = 0; k < std::min(session.firstName, targets.names.size()); ++k)
    if (NamesObject(address, targets.names[k])) session.firstName = k;
  if (session.named.size() < kNamedAddressesMax &&
      std::find(session.named.begin(), session.named.end(), address) == session.named.end())
    session.named.emplace_back(address);
}

// The senders that send their UTC clock's digits labelled with the local
// offset, so that their TIME is wrong by that offset unless it is +0000.
// Argus's RFCDateStr (SRC/xBase.pas, Argus 3.210) appends the bias to the
// fields of GetSystemTime; Taurus keeps that xBase.pas (src/xBase.pas).
// Radius, of the same family, sends its local clock and is read as it is.
const char* const kWrongZoneSenders[] = {"Argus", "Taurus"};

// "VER Argus/3.210 binkp/1.0": the sender is the name before its version.
const char* WrongZoneSender(std::string_view version) {
  std::string_view name = version.substr(0, version.find_first_of("/ "));
  for (const char* sender : kWrongZoneSenders)
    if (EqualsIgnoringCase(name, sender)) return sender;
  return nullptr;
}

// A wrong-zone sender's TIME is no reading, unless its zone is +0000, where
// the digits are right either way.
void RefuseWrongZone(BinkdSession& session) {
  if (!session.wrongZone || !session.timeRead || session.timeZoneEast == 0) return;
  session.timeRead = false;
  session.timeRefusal = std::string(session.wrongZone) + " sends its TIME with a wrong zone";
  session.refusalLine = session.timeLine;
}

// Every session with the remote counts; of the trusted ones the run takes
// the one whose TIME line came last, and tells of a later unusable one.
void EndSession(BinkdScan& scan, std::map<std::string, BinkdSession, std::less<>>::iterator at, bool ok) {
  BinkdSession& session = at->second;
  session.endedOk = ok;
  RefuseWrongZone(session);
  size_t index = session.firstName;
  if (index != std::string::npos) {
    ++scan.sessionCount;
    scan.latest = BinkdChoice{index, session};
    bool trusted = IsTrustedSession(session);
    if (trusted && session.timeRead && (!scan.last || session.timeLine > scan.last->session.timeLine))
      scan.last = BinkdChoice{index, session};
    if (trusted && !session.timeRefusal.empty() &&
        (!scan.refused || session.refusalLine > scan.refused->session.refusalLine))
      scan.refused = BinkdChoice{index, session};
  }
  scan.ended.push_back(std::move(session));
  scan.open.erase(at);
}

// A session start ends the process's running session, which so never ended OK.
BinkdSession& StartSession(BinkdScan& scan, std::string_view process) {
  auto running = scan.open.find(process);
  if (running != scan.open.end()) EndSession(scan, running, false);
  return scan.open[std::string(process)];
}

bool Refuse(std::string* reason, const char* why) {
  *reason = why;
  return false;
}

// binkd writes no year: the one that puts the prefix, read as if it were
// UTC, nearest the remote's time. A zone's offset is hours, and moves the
// choice only for a remote half a year off.
int YearOfLine(const BinkdLine& line, const RemoteTime& them) {
  int nearest = them.year;
  int64_t nearestApart = INT64_MAX;
  for (int year = them.year - 1; year <= them.year + 1; ++year) {
    int64_t seconds = (DaysSince1970(year, line.month, 1) + line.day - 1) * kSecondsPerDay +
                      line.hour * 3600 + line.minute * 60 + line.second;
    int64_t apart = std::llabs(seconds - them.seconds);
    if (apart < nearestApart) {
      nearest = year;
      nearestApart = apart;
    }
  }
  return nearest;
}

void ReadTime(BinkdSession& session, const BinkdLine& line, std::string_view text, uint64_t lineNumber,
              LocalHourCache& zone) {
  RemoteTime them;
  int64_t ours = 0;
  std::string reason;
  if (!ReadRemoteTime(text, them, &reason)) {
    session.timeRefusal = reason;
    session.refusalLine = lineNumber;
    return;
  }
  if (!OursAt(line, them, zone, &ours, &reason)) {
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
}

// "done (to 2:5020/2@fidonet, OK, S/R: 0/0 (0/0 bytes))"
void ReadDone(BinkdScan& scan, const ScanTargets& targets,
              std::map<std::string, BinkdSession, std::less<>>::iterator at, std::string_view text) {
  if (StartsWith(text, "to "))
    text.remove_prefix(3);
  else if (StartsWith(text, "from "))
    text.remove_prefix(5);
  std::string_view address = AddressAt(text);
  NameAddress(at->second, targets, address);
  text.remove_prefix(address.size());
  EndSession(scan, at, StartsWith(text, ", OK,") || StartsWith(text, ", OK)"));
}

}  // namespace

bool ReadBinkdLine(std::string_view line, BinkdLine& parsed) {
  // "23 Dec 09:27:18 [" after the status character and its blank
  if (line.size() < 19 || line[1] != ' ') return false;
  std::string_view rest = line.substr(2);
  std::string_view day = rest.substr(0, 2);
  parsed.day = Number(day[0] == ' ' ? day.substr(1) : day, day[0] == ' ' ? 1 : 2);
  parsed.month = MonthOf(rest.substr(3, 3));
  parsed.hour = Number(rest.substr(7, 2), 2);
  parsed.minute = Number(rest.substr(10, 2), 2);
  parsed.second = Number(rest.substr(13, 2), 2);
  if (parsed.day < 0 || parsed.month < 0 || parsed.hour < 0 || parsed.minute < 0 || parsed.second < 0 ||
      rest[2] != ' ' || rest[6] != ' ' || rest[9] != ':' || rest[12] != ':' || rest[15] != ' ' ||
      rest[16] != '[')
    return false;
  size_t close = rest.find(']', 17);
  if (close == std::string_view::npos || close == 17) return false;
  parsed.process = rest.substr(17, close - 17);
  parsed.text = rest.substr(close + 1);
  if (!parsed.text.empty() && parsed.text[0] == ' ') parsed.text.remove_prefix(1);
  return true;
}

bool OursAt(const BinkdLine& line, const RemoteTime& them, LocalHourCache& zone, int64_t* ours,
            std::string* reason) {
  int year = YearOfLine(line, them);
  if (!DateExists(year, line.month, line.day)) return Refuse(reason, "the line's date does not exist");
  if (line.hour > 23 || line.minute > 59 || line.second > 59)
    return Refuse(reason, "the line's time of day does not exist");
  LocalTimes times = TimesOfLocal(zone, year, line.month, line.day, line.hour, line.minute, line.second);
  if (times.count == 0)
    return Refuse(reason, "our time of the line does not exist here (a daylight-saving gap)");
  *ours = times.at[0];
  for (int k = 1; k < times.count; ++k)
    if (std::llabs(times.at[k] - them.seconds) < std::llabs(*ours - them.seconds)) *ours = times.at[k];
  return true;
}

bool IsTrustedSession(const BinkdSession& session) { return session.endedOk && session.passwordProtected; }

bool GivesReading(const BinkdSession& session) { return IsTrustedSession(session) && session.timeRead; }

std::string NoReadingReason(const BinkdSession& session, std::string_view remote, std::string_view logName) {
  if (!session.connected) return "no session with " + std::string(remote) + " in " + std::string(logName);
  if (!session.endedOk) return "the session did not end OK";
  if (!session.passwordProtected) return "the session was not password protected";
  if (session.timeRead) return "";
  if (!session.timeRefusal.empty()) return "TIME not used: " + session.timeRefusal;
  return "no TIME line in the session (binkd logs TIME at loglevel 3 or more)";
}

std::string UntoldNoReadingReason(const BinkdSession& session, std::string_view remote,
                                  std::string_view logName) {
  if (IsTrustedSession(session) && !session.timeRefusal.empty()) return "";
  return NoReadingReason(session, remote, logName);
}

ExchangeReading ReadingOfSession(const BinkdSession& session, int32_t addSeconds, int32_t subtractSeconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%08" PRIx32 " / %08" PRIx32, static_cast<uint32_t>(session.ours),
                static_cast<uint32_t>(session.them));
  ExchangeReading reading;
  ReadExchangeText(text, "/", addSeconds, subtractSeconds, reading);
  return reading;
}

void ScanLine(BinkdScan& scan, const ScanTargets& targets, std::string_view whole) {
  CountLine(scan);
  BinkdLine line;
  if (!ReadBinkdLine(whole.substr(0, kBinkdLineChars), line)) return;
  std::string_view text = line.text;
  if (StartsWith(text, "call to ")) {
    NameAddress(StartSession(scan, line.process), targets, AddressAt(text.substr(8)));
    return;
  }
  auto at = scan.open.find(line.process);
  bool running = at != scan.open.end();
  bool outgoing = StartsWith(text, "outgoing session with ");
  if (outgoing || StartsWith(text, "incoming session with ")) {
    // The outgoing session line continues the call that made it.
    if (outgoing && running && !at->second.connected)
      at->second.connected = true;
    else
      StartSession(scan, line.process).connected = true;
    return;
  }
  if (!running) return;
  BinkdSession& session = at->second;
  if (StartsWith(text, "addr: "))
    NameAddress(session, targets, AddressAt(text.substr(6)));
  else if (StartsWith(text, "pwd protected session"))
    session.passwordProtected = true;
  else if (StartsWith(text, "TIME "))
    ReadTime(session, line, text.substr(5), scan.lineCount, scan.zone);
  else if (StartsWith(text, "VER "))
    session.wrongZone = WrongZoneSender(text.substr(4));
  else if (StartsWith(text, "done ("))
    ReadDone(scan, targets, at, text.substr(6));
}

void CountLine(BinkdScan& scan) { ++scan.lineCount; }

void ScanBlock(BinkdScan& scan, const ScanTargets& targets, std::string_view block) {
  scan.ended.clear();
  while (!block.empty()) {
    size_t newline = block.find('\n');
    std::string_view piece = block.substr(0, newline);
    if (newline == std::string_view::npos || !scan.pending.empty()) {
      size_t room = kBinkdLineChars - std::min(kBinkdLineChars, scan.pending.size());
      scan.pending.append(piece.substr(0, room));
      if (newline == std::string_view::npos) return;
      ScanLine(scan, targets, scan.pending);
      scan.pending.clear();
    } else {
      ScanLine(scan, targets, piece);
    }
    block.remove_prefix(newline + 1);
  }
}

ScanOutcome FinishedOutcome(BinkdScan& scan, const ScanTargets& targets) {
  while (!scan.open.empty()) EndSession(scan, scan.open.begin(), false);
  ScanOutcome outcome;
  outcome.lineCount = scan.lineCount;
  outcome.sessionCount = scan.sessionCount;
  if (scan.refused && (!scan.last || scan.refused->session.refusalLine > scan.last->session.timeLine)) {
    outcome.unusedTimeFrom = targets.names[scan.refused->index];
    outcome.unusedTimeBecause = scan.refused->session.timeRefusal;
  }
  if (!scan.last) return outcome;
  outcome.readingFound = true;
  outcome.reading = ReadingOfSession(scan.last->session, targets.addSeconds, targets.subtractSeconds);
  outcome.matchedObject = targets.names[scan.last->index];
  return outcome;
}
