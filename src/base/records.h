// The records a run hands from stage to stage: the command line, as run
// control reads it once, and the reading the session search finds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/log_text.h"

// Switch positions are argument indices; 0 means the switch was not given.
struct SwitchTable {
  int quiet = 0;             // /q
  int activityLog = 0;       // /L
  int noWrite = 0;           // /n
  int secondaryObject = 0;   // /o
  int sameDayOrLater = 0;    // /y
  int sameDayOrEarlier = 0;  // /t
  int addOffset = 0;         // /a
  int subtractOffset = 0;    // /s
  int maxChange = 0;         // /m
  int dosCopy = 0;           // /d
  int endObject = 0;         // /e
  int stopObject = 0;        // /x
  int keyword = 0;           // /*
  int maxMinus = 0;          // /[
  int maxPlus = 0;           // /]
  int delimiter = 0;         // /@
  int binkdMode = 0;         // /b
  int32_t addSeconds = 0;
  int32_t subtractSeconds = 0;
  int32_t maxChangeSeconds = 0;
  int32_t maxMinusSeconds = 0;
  int32_t maxPlusSeconds = 0;
};

// The exchange keyword without /*.
constexpr const char* kKeywordSpaced = " Merol: ";
constexpr const char* kKeywordCompact = "Merol:";

struct SearchObjects {
  std::string primaryRaw, primarySpaced;
  std::string secondaryRaw, secondarySpaced;
  std::string endRaw, endSpaced;
  std::string stopRaw, stopSpaced;
  std::string keywordSpaced = kKeywordSpaced;
  std::string keywordCompact = kKeywordCompact;
  std::string exchangeDelimiter = "/";
};

// /e, /x, /* and /@ shape the search of a DOS log only. A binkd log (/b) is
// read by its own rules: there neither its scan nor any report knows them,
// whatever was typed.
inline bool ShapesDosSearch(const SwitchTable& switches, int SwitchTable::*dosSwitch) {
  return !switches.binkdMode && switches.*dosSwitch != 0;
}

enum class Direction : int16_t { kSynchronized = -1, kLess = 0, kMore = 1 };

// The last exchange the search found: the two clocks a mailer logged.
struct ExchangeReading {
  int32_t ours = 0;
  int32_t them = 0;        // with the /a and /s offsets applied
  int32_t difference = 0;  // magnitude of them - ours; -2^31 stands for 2^31
  Direction direction = Direction::kLess;
  std::string text;  // the hextimes and delimiter as logged
  uint64_t at = 0;   // where its line begins in the log's text, carriage returns dropped
};

// A remote whose reading a clock step rested on.
struct StepLink {
  std::string remote;
  int32_t ours = 0, them = 0;
};

// What a run would apply, as the clock update receives it: the change as
// a reading of the two clocks, what lastclok.fil is to hold, whom the
// change comes from, and what the step history keeps of it.
struct Application {
  ExchangeReading reading;  // them minus ours is the change
  int32_t record = 0;       // lastclok.fil's new value
  std::string source;       // as the system log names it: "2:250/1"
  std::string session;      // ", session of 2026-12-23 03:12 local", or nothing
  std::vector<StepLink> links;
  std::string logName;
  ReachPrint reach;  // how far the log's text reached
};

// Where in the local day a stamp stands; the day safety switches go by the
// run's latest one.
struct DayPosition {
  std::string stampText;  // "Jan 05 14:03:22 1993\n"
  int32_t secondsSinceMidnight = 0;
  int32_t secondsToMidnight = 0;
};

// The long options ("--max-age=24h") from argument 2 on, beside the DOS
// switches: each unset until given, its default the caller's.
struct LongOptions {
  std::optional<int32_t> maxAgeSeconds;     // --max-age: an older reading is not applied
  std::optional<int32_t> toleranceSeconds;  // --tolerance: how far links may lie apart and agree
  std::optional<int32_t> minLinks;          // --min-links: an agreeing set holds at least these
};

// The command line as run control leaves it; only read from then on.
struct CommandLine {
  SwitchTable switches;
  SearchObjects objects;
  LongOptions options;
  std::string mailerLogName;  // empty when none was found or named
  bool consensus = false;     // --consensus: the links that agree, no remote named
};

// The exchange keyword the search read by, as the reports name it.
inline const char* KeywordCompactOf(const CommandLine& line) {
  return ShapesDosSearch(line.switches, &SwitchTable::keyword) ? line.objects.keywordCompact.c_str()
                                                               : kKeywordCompact;
}
