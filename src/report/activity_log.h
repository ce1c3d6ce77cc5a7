// The activity log: its opening by /L, and the records every stage writes.
#pragma once

#include <string>
#include <string_view>

#include "base/ending.h"
#include "report/output.h"

// Opens the log named behind /L for appending, or ends the run (6 or 2).
RunEnd OpenActivityLog(Output& out, const std::string& name);

// Writes record text while the log is open. Each "\n" is stored as "\r\n",
// as the DOS installations' logs hold it.
void Record(Output& out, std::string_view text);

// With /L the run header: the version label and the stamp, whose position
// it returns (an empty one without /L).
DayPosition WriteRunHeader(Output& out);

// The run's records, at its end, in one write; a failure is told on stderr
// and a cut entry taken back. `durable`: the run set the clock, so the log
// is synced too.
void WriteActivityLog(Output& out, bool durable);

// A record that ends the run: its text (ending "^ End Merol ") and the stamp.
void CloseRecord(Output& out, std::string_view text);

// The ending of a run whose file failed it: "Can't read NAME.. (2)" on the
// console, "! Read failed on NAME (2)" closing the log. Returns 2.
enum class FileStep { kOpen, kRead, kWrite, kLock };
int FailOnFile(Output& out, FileStep step, const std::string& name);
// Only its closing record.
void CloseFileFailure(Output& out, FileStep step, const std::string& name);
