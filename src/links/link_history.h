// What the scan of a mailer log keeps of one remote's readings: counts, the
// last reading, the readings the seven-day window may still need, and a
// thinned series for the plot. Memory per remote is bounded, however long
// the log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/log_text.h"
#include "base/step_history.h"
#include "links/fido_address.h"

struct LinkReading {
  int64_t ours = 0;         // our clock at the reading, seconds since 1970
  int64_t offset = 0;       // them minus ours as of our clock now: positive when it is behind
  int64_t shift = 0;        // how far Merol's steps since moved our clock: read, it was offset + shift
  uint64_t at = 0;          // where its line begins in the log's text
  uint32_t stepsSince = 0;  // of Merol's steps, those it was taken before
  bool placed = true;       // false: a step back's overlap holds it, and the log cannot tell
};

// The window of the report: the seven days up to the newest reading of the
// whole log, by our clock.
constexpr int64_t kLinkWindowSeconds = 7 * 86400;
// The window rests on a remote's latest 65,536 readings at most (a reading
// every ten seconds for a week); the kept list never holds more than twice that.
constexpr uint64_t kWindowReadingsMax = 65536;
// Plot points kept per remote, the last reading included.
constexpr uint64_t kPlotPointsMax = 1024;

struct SequencedReading {
  LinkReading reading;
  uint64_t sequence = 0;  // 1 for the remote's first reading in log order
};

// Pruning below this size costs more than the memory it saves.
constexpr uint64_t kWindowPruneMin = 64;

struct LinkHistory {
  FidoAddress remote;
  uint64_t sessionCount = 0;
  uint64_t readingCount = 0;
  LinkReading last;                          // the one a run would take; valid when readingCount > 0
  uint64_t lastRank = 0;                     // what made it the one a run would take
  uint64_t lastSequence = 0;                 // its place in log order
  int64_t newestOurs = 0;                    // the remote's newest reading by our clock
  std::vector<SequencedReading> window;      // in log order
  uint64_t windowPruneAt = kWindowPruneMin;  // the window's size that triggers the next pruning
  std::vector<SequencedReading> plot;        // every plotStride-th reading, the first included
  uint64_t plotStride = 1;
  std::string noReadingReason;  // binkd logs: why its latest session gave no reading
};

void CountSession(LinkHistory& history);

// A reading, in log order. newestSoFar is the newest ours of the whole log up
// to here (the reading's own ours at least): the window drops what it can
// no longer hold.
void AddReading(LinkHistory& history, const LinkReading& reading, int64_t newestSoFar);
// The same, where the reading a run takes is not the last added but the one
// of the highest rank (under /b: of the latest TIME line, though sessions end
// in another order). Ranks are distinct.
void AddReading(LinkHistory& history, const LinkReading& reading, int64_t newestSoFar, uint64_t rank);

// Whether a reading at ours falls in the window that ends at newestOurs.
bool InLinkWindow(int64_t ours, int64_t newestOurs);

// The offsets of the window that ends at newestOurs (the newest of the whole
// log), among the remote's latest kWindowReadingsMax readings; in log order.
std::vector<int64_t> WindowOffsets(const LinkHistory& history, int64_t newestOurs);

// The thinned series, evenly spread over the log, the last reading always
// among them; in log order.
std::vector<LinkReading> PlotReadings(const LinkHistory& history);

// The offset as the reading gave it.
inline int64_t OffsetRead(const LinkReading& reading) { return reading.offset + reading.shift; }

// Every reading taken before one of Merol's steps measured a clock that no
// longer exists: its offset as of now is the offset read less the steps
// since. A reading no step history can place keeps the offset read and is
// left out of what the report computes. `text`: the log as read, with the
// steps' prints.
void ShiftByTheSteps(std::vector<LinkHistory>& histories, const StepHistory& steps, const LogText& text);
