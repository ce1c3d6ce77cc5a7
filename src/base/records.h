// The records a run hands from stage to stage: the command line, as run
// control reads it once, and the reading the session search finds.
#pragma once

#include <cstdint>
#include <string>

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

struct SearchObjects {
  std::string primaryRaw, primarySpaced;
  std::string secondaryRaw, secondarySpaced;
  std::string endRaw, endSpaced;
  std::string stopRaw, stopSpaced;
  std::string keywordSpaced = " Merol: ";
  std::string keywordCompact = "Merol:";
  std::string exchangeDelimiter = "/";
};

enum class Direction : int16_t { kSynchronized = -1, kLess = 0, kMore = 1 };

// The last exchange the search found: the two clocks a mailer logged.
struct ExchangeReading {
  int32_t ours = 0;
  int32_t them = 0;        // with the /a and /s offsets applied
  int32_t difference = 0;  // magnitude of them - ours; -2^31 stands for 2^31
  Direction direction = Direction::kLess;
  std::string text;  // the hextimes and delimiter as logged
};

// Where in the local day a stamp stands; the day safety switches go by the
// run's latest one.
struct DayPosition {
  std::string stampText;  // "Jan 05 14:03:22 1993\n"
  int32_t secondsSinceMidnight = 0;
  int32_t secondsToMidnight = 0;
};

// The command line as run control leaves it; only read from then on.
struct CommandLine {
  SwitchTable switches;
  SearchObjects objects;
  std::string mailerLogName;  // empty when none was found or named
};
