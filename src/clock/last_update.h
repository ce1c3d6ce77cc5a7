// lastclok.fil: the remote time a run last applied, one decimal number with
// no line end. A session whose time equals it is not applied again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/ending.h"
#include "base/records.h"
#include "report/activity_log.h"
#include "report/output.h"

constexpr const char* kLastUpdateFile = "lastclok.fil";

struct LastUpdate {
  std::string firstLine;  // as read, its newline kept; empty after a read error
  int32_t value = 0;      // 0 when missing, empty or holding no number
  bool exists = false;
  std::string contents;  // what the file held, to put back after a refused set
  RunEnd end;            // 2: it is there but could not be opened or read
};

// The remote time equals the record: the session was applied already, and
// the run ends (5).
RunEnd EndIfApplied(int32_t them, const LastUpdate& last, const CommandLine& line, Output& out);
// The ending of a run with nothing new to apply (5), in the DOS texts.
int EndNothingNew(const LastUpdate& last, const CommandLine& line, Output& out);

// Reads the record and, with /L, notes in the log what it held. Anything
// but a regular file under its name, a link included, ends the run.
LastUpdate ReadLastUpdate(Output& out);

// The same without a word: false, with the step that failed and why.
bool LoadLastUpdate(LastUpdate& last, FileStep* step, std::string* reason);

// The record's first line (at most one line piece, its newline kept; a
// carriage return ends it, and is not kept) and the number at its start,
// from what the file holds.
LastUpdate ParseLastUpdate(std::string_view contents);

// Replaces the record atomically and durably, before the clock is set: a
// crash or a full disk leaves the old record or the new one, and a kill
// after the set never finds the old one. Returns false with the system's
// reason; a new record renamed into place but not made durable is taken
// back to `previous`, so that the session still counts as not applied.
bool WriteLastUpdate(int32_t them, const LastUpdate& previous, std::string* reason);

// After a set the system refused: the record as the run found it, or none
// where there was none.
bool RestoreLastUpdate(const LastUpdate& previous, std::string* reason);

// The temporary records a killed run left, removed by a run that holds the
// lock: "lastclok.fil." or "clocksteps.txt." and six characters, regular
// files of ours.
void RemoveLeftTemporaryRecords();

// Removes a record that was missing before the run, durably. (A record is
// replaced by WriteByRename, base/files.h.)
bool RemoveRecordFile(const char* name, std::string* reason);
