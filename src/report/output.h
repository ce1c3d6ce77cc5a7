// Where a run's texts go: standard output unless /q, standard error, and
// the activity log while /L holds one open. Every stage writes through this.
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
  platform::FileHandle file;  // open from /L until the program ends
  std::string name;           // as typed, for the line that tells a failure
  std::string pending;        // the run's records, not yet written
  bool IsOpen() const { return file.IsOpen(); }
};

struct Output {
  bool quiet = false;  // /q
  ActivityLog log;
};

// The stamp of the moment, from one reading of the clock.
DayPosition StampNow();
// The stamp of the moment on standard output unless /q; returns its
// position (an empty one under /q).
DayPosition StampOnStdoutUnlessQuiet(Output& out);

// Each verb says the stream it writes to and whether /q silences it.
// Standard output carries the DOS texts; standard error the lines a sysop
// must hear of, cron mail and the journal read it.
void StdoutUnlessQuiet(Output& out, std::string_view text);
// The screens and the few DOS texts that /q never silenced.
void StdoutEvenIfQuiet(std::string_view text);
void StderrUnlessQuiet(Output& out, std::string_view text);
// A failure, or a slip the caller must hear of.
void StderrEvenIfQuiet(std::string_view text);
// A failure, on standard error whatever /q says and to the system log at
// the error level. The text begins "merol: " and ends with a newline; the
// system log takes it without them, its ident names the program.
void StderrAndSystemLog(std::string_view text);
