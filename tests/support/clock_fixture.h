// The fixture the clock cases share: a BinkleyTerm log with one session with
// 1:2/3, and the console and activity log up to the reading of its exchange.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "support/harness.h"

constexpr int64_t kNow = 1797996753;  // Dec 23 03:32:33 2026 UTC
inline const std::string kNowStamp = "Dec 23 03:32:33 2026\n";

// lastclok.fil, readable, belongs to another user in a sticky directory of
// that user's, and the run is a third user's (kRecordReader): it reads the
// record, and replacing it is refused. Takes root to give them away.
constexpr unsigned kRecordReader = 65533;
inline void RecordOfAnotherUserInAStickyDirectory() {
  chmod(".", 01777);
  (void)!chown(".", 65534, 65534);
  (void)!chown("lastclok.fil", 65534, 65534);
}

inline std::string Decimal(int64_t value) { return std::to_string(value); }

inline std::string PlainHex(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(static_cast<uint32_t>(value)));
  return text;
}

inline std::string ExchangeText(int32_t ours, int32_t them) {
  return Hex(static_cast<uint32_t>(ours)) + "/" + Hex(static_cast<uint32_t>(them));
}

// A BinkleyTerm log: another node's session, then one with 1:2/3.
inline std::string MailerLog(int32_t ours, int32_t them) {
  return "+ 23 Dec 03:20:00 BINK Calling 1:9/9\n"
         ": 23 Dec 03:20:02 BINK  Merol: 00000001/00000002\n"
         "+ 23 Dec 03:30:00 BINK Calling 1:2/3 (1-555-0100)\n"
         ": 23 Dec 03:30:02 BINK  Remote Address: 1:2/3@fidonet\n"
         ": 23 Dec 03:30:02 BINK  Merol: " +
         ExchangeText(ours, them) +
         "\n"
         "+ 23 Dec 03:30:20 BINK End of connection attempt\n";
}

// The console up to the reading of the exchange line.
inline std::string ConsoleHead(const std::string& stamp, int32_t start, int32_t ours, int32_t them,
                               const std::string& text) {
  return kBanner + stamp + "\nSeconds elapsed since 0 GMT = " + Decimal(start) + "\n" +
         "\nLast Merol: " + text + "\n" + "\nSeconds since 1970 <ours> = " + Decimal(ours) + " (" +
         PlainHex(ours) + ")" + "\nSeconds since 1970 <them> = " + Decimal(them) + " (" + PlainHex(them) +
         ")\n";
}

// The activity log up to the exchange record; `found` holds the records
// between the search's look-for and the exchange record.
inline std::string LogHead(const std::string& stamp, const std::string& text,
                           const std::string& found = "+ Search object found 1 time\n") {
  return "\nMerol 0.C - " + stamp + "# Look in  - binkley.log\n# Look for - 1:2/3\n" + found + "# Merol: (" +
         text + ")\n";
}
