// Our clock at a line of a binkp mailer's log: the local time its prefix
// carries, read as this machine's local time. The remote's clock comes in
// the text of the line (its TIME); the prefix is what it is judged against.
#pragma once

#include <cstdint>
#include <string>

#include "base/system_clock.h"
#include "search/remote_time.h"

// A local time as a prefix writes it.
struct PrefixStamp {
  int year = 0;   // 0 where the mailer writes none (binkd)
  int month = 0;  // 0 for January
  int day = 0;
  int hour = 0, minute = 0, second = 0;
};

// A prefix without a year was written before its log last changed: read
// as if it were UTC, it takes the latest year that puts it no more than
// this after the moment its log is dated by. A zone's offset, and a clock
// put back a little since, lie within that; a line of last December read
// in January stays last December's.
constexpr int64_t kPrefixAfterDatingSeconds = 2 * 86400;
int64_t YearOfPrefix(const PrefixStamp& stamp, int64_t datingMoment);

// What our clock at a prefix is read by: the moment its log is dated by (the
// log's time of change, or the run's clock), never the remote's, whose
// clock is what is being judged; and the zone rules through their cache,
// asked once per hour of the log.
struct PrefixDating {
  int64_t moment = 0;
  LocalHourCache zone;
};

// Our clock at a line: its prefix read as local time, in its year or that
// of YearOfPrefix and, where the local time comes twice (the hour repeated
// when daylight saving ends, or a zone putting its standard time back), at
// the instant nearer the remote's time. False, with the reason, when the
// prefix names no local time: a date or a time of day that does not exist,
// or a time that a change of the zone skipped, which no other year may
// stand in for.
bool OursAt(const PrefixStamp& stamp, const RemoteTime& them, PrefixDating& dating, int64_t* ours,
            std::string* reason);
