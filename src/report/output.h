// Where a run's texts go: the console unless /q, and the activity log while
// /L holds one open. Every stage writes through this.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "base/records.h"
#include "platform/files.h"

// Appended by every run given /L, never read back. A run's records are held
// until it ends and reach the file in one write: never half of them when a
// signal ends the run, and never between another run's.
struct ActivityLog {
  mutable FileHandle file;      // open from /L until the program ends
  std::string name;             // as typed, for the line that tells a failure
  mutable std::string pending;  // the run's records, not yet written
  bool IsOpen() const { return file.IsOpen(); }
};

struct Output {
  bool quiet = false;  // /q
  ActivityLog log;
};

// The stamp of the moment, from one reading of the clock.
DayPosition StampNow();
// The stamp of the moment on the console unless /q; returns its position
// (an empty one under /q).
DayPosition SayStamp(const Output& out);

// Console text unless /q.
void Say(const Output& out, std::string_view text);
// Console text that /q does not silence.
void SayAlways(std::string_view text);
// A line on standard error, unless /q.
void Warn(const Output& out, std::string_view text);
// A line on standard error whatever /q says: a failure, or a slip the
// caller must hear of (cron mail and the journal read stderr).
void Tell(std::string_view text);
// A failure told as Tell does, and to the system log at the error level:
// cron mail and the journal hear of it whatever /q says. The text begins
// "merol: " and ends with a newline; the system log takes it without them,
// its ident names the program.
void TellFailure(std::string_view text);
