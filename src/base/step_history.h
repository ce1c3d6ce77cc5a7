// clocksteps.txt, beside lastclok.fil: the clock steps Merol made in this
// directory, oldest first. A reading taken before a step measured a clock
// that no longer exists: a run never applies one, and the links report
// shifts it by the steps since. Bounded to the last kStepsKept steps, and of
// those to kStepsKeptSeconds, the newest always kept.
//
// The file is text: comment lines begin with "#"; each step is a line
//   step before=B after=A change=+C record=R was=W log=NAME reach=N print=P
// and one line for each remote it rested on
//   link REMOTE ours=O them=T
// B, A, R, W, O and T are signed 32-bit counts of seconds as lastclok.fil
// holds them (W "-" where lastclok.fil was missing), C the change reported,
// N how many bytes of the log's text (carriage returns dropped) the run
// read, P the hexadecimal print of the bytes before them; in NAME and REMOTE
// a blank, a control character, "%", "=" and any byte outside ASCII stand as
// "%" and two hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/log_text.h"
#include "base/records.h"

constexpr const char* kStepHistoryFile = "clocksteps.txt";
constexpr size_t kStepsKept = 100;
constexpr int32_t kStepsKeptSeconds = 90 * 86400;
// A history is read whole up to this size: 100 steps of a few hundred
// links each.
constexpr size_t kStepHistoryReadBytes = 16u << 20;

struct ClockStep {
  int32_t before = 0;                   // our clock just before the set
  int32_t after = 0;                    // just after it: the new time
  int64_t change = 0;                   // them minus ours as reported; the clock moved a second more
  int32_t record = 0;                   // what lastclok.fil was given
  std::optional<int32_t> recordBefore;  // what it held; none where it was missing
  std::string log;                      // the mailer log as named
  ReachPrint reach;                     // how far its text reached, and the print there
  std::vector<StepLink> links;
};

struct StepHistory {
  std::vector<ClockStep> steps;  // oldest first
  bool exists = false;
  std::string contents;  // what the file held, to put back
};

// How far the step moved the clock: after less before.
int64_t ClockMove(const ClockStep& step);

// False, with the line and why, where a line is neither a comment nor a
// whole step or link.
bool ParseStepHistory(std::string_view text, StepHistory& history, std::string* problem);
std::string StepHistoryText(const StepHistory& history);

// Appended, and the history bounded by our clock at the step.
void AddStep(StepHistory& history, const ClockStep& step);

// Where a reading stands against a step: ours at or before our clock just
// before it, taken before it; at or after the clock just after it, taken
// after. After a step back the two bands overlap, and a reading in both
// (or, for a step forward, in neither) is placed by where its line stands
// in the log against how far the log reached at the step, where the log
// read now shows the step's print there; otherwise it cannot be told.
enum class StepSide { kBefore, kAfter, kUnknown };
StepSide SideOfStep(const ClockStep& step, int32_t ours, uint64_t at, std::optional<uint64_t> printNow);

// A reading against the whole history.
struct Placing {
  bool told = true;       // false: a step's bands hold it and the log cannot tell
  size_t stepsSince = 0;  // the newest steps it was taken before
  int64_t shift = 0;      // how far they moved the clock: offset less shift is as of now
};
// `text`: the log as read now, asked for the steps' prints.
Placing PlaceReading(const StepHistory& history, int32_t ours, uint64_t at, const LogText& text);
void AskForStepPrints(const StepHistory& history, LogText& text);

// Reads the file, only a regular file and never through a link: a missing
// one is an empty history. A failure comes with the system's reason, or
// with the line that is no step.
enum class HistoryRead { kRead, kCannotOpen, kCannotRead, kMalformed };
HistoryRead ReadStepHistory(StepHistory& history, std::string* reason);
