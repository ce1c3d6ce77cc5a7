/*
 * Keeps bounded extracts of one remote's readings while a log is scanned, and answers the report's
 * questions from them. AddReading numbers each reading and hands it to the last reading, the
 * thinned plot and the window, which hold separate copies. ShiftByTheSteps then corrects all three
 * for the clock's steps, and WindowOffsets and PlotReadings read the result. The window is pruned
 * only now and then, so WindowOffsets filters it again before it answers.
 */
#include "links/link_history.h"

#include <algorithm>

namespace {

bool Droppable(const SequencedReading& kept, uint64_t readingCount, int64_t newestOurs) {
  // With 65,537 readings counted, sequence 1 gives a difference of 65,536 and goes, while sequence
  // 2 stays, which leaves exactly 65,536. The count must already include the newest reading.
  return !InLinkWindow(kept.reading.ours, newestOurs) || readingCount - kept.sequence >= kWindowReadingsMax;
}

// Filters rather than pops: ours need not grow along a remote's history.
// Pruning again only when the list has doubled keeps the cost per reading
// constant.
void PruneWindow(LinkHistory& history, int64_t newestOurs) {
  std::vector<SequencedReading>& window = history.window;
  window.erase(std::remove_if(window.begin(), window.end(),
                              [&](const SequencedReading& kept) {
                                return Droppable(kept, history.readingCount, newestOurs);
                              }),
               window.end());
  history.windowPruneAt = std::max<uint64_t>(kWindowPruneMin, 2 * window.size());
}

// Keeps every other point when full, so the points stay evenly spread.
void AddPlotPoint(LinkHistory& history, const SequencedReading& reading) {
  if ((reading.sequence - 1) % history.plotStride != 0) return;
  history.plot.push_back(reading);
  // At 1,024 points the stride goes from 1 to 2 and sequences 1, 3, 5 and so on stay, 512 of them.
  // The stored list thus ends below the limit, with room for the last reading that PlotReadings
  // may append.
  if (history.plot.size() < kPlotPointsMax) return;
  history.plotStride *= 2;
  std::vector<SequencedReading>& plot = history.plot;
  plot.erase(std::remove_if(
                 plot.begin(), plot.end(),
                 [&](const SequencedReading& kept) { return (kept.sequence - 1) % history.plotStride != 0; }),
             plot.end());
}

}  // namespace

void CountSession(LinkHistory& history) { ++history.sessionCount; }

bool InLinkWindow(int64_t ours, int64_t newestOurs) {
  if (ours >= newestOurs) return true;
  // Unsigned subtraction gives the right distance even between the extremes of int64_t, where a
  // signed one would overflow.
  uint64_t behind = static_cast<uint64_t>(newestOurs) - static_cast<uint64_t>(ours);
  return behind <= static_cast<uint64_t>(kLinkWindowSeconds);
}

void AddReading(LinkHistory& history, const LinkReading& reading, int64_t newestSoFar) {
  AddReading(history, reading, newestSoFar, history.readingCount + 1);
}

void AddReading(LinkHistory& history, const LinkReading& reading, int64_t newestSoFar, uint64_t rank) {
  int64_t newest = std::max(newestSoFar, reading.ours);
  // The first reading replaces the initial 0, which would otherwise beat a clock before 1970.
  history.newestOurs = history.readingCount == 0 ? reading.ours : std::max(history.newestOurs, reading.ours);
  ++history.readingCount;
  // A first reading of rank 0 is not above the initial lastRank, so the count lets it in.
  if (history.readingCount == 1 || rank > history.lastRank) {
    history.last = reading;
    history.lastRank = rank;
    history.lastSequence = history.readingCount;
  }
  SequencedReading sequenced{reading, history.readingCount};
  AddPlotPoint(history, sequenced);
  if (!InLinkWindow(reading.ours, newest)) return;
  history.window.push_back(sequenced);
  if (history.window.size() >= history.windowPruneAt) PruneWindow(history, newest);
}

std::vector<int64_t> WindowOffsets(const LinkHistory& history, int64_t newestOurs) {
  std::vector<int64_t> offsets;
  for (const SequencedReading& kept : history.window)
    if (kept.reading.placed && !Droppable(kept, history.readingCount, newestOurs))
      offsets.push_back(kept.reading.offset);
  return offsets;
}

std::vector<LinkReading> PlotReadings(const LinkHistory& history) {
  std::vector<LinkReading> points;
  for (const SequencedReading& kept : history.plot) points.push_back(kept.reading);
  bool lastPlotted = std::any_of(history.plot.begin(), history.plot.end(), [&](const SequencedReading& kept) {
    return kept.sequence == history.lastSequence;
  });
  if (history.readingCount > 0 && !lastPlotted) points.push_back(history.last);
  return points;
}

namespace {

void Shift(LinkReading& reading, const StepHistory& steps, const LogText& text) {
  int32_t ours = static_cast<int32_t>(static_cast<uint32_t>(reading.ours));
  Placing placing = PlaceReading(steps, ours, reading.at, text);
  reading.placed = placing.told;
  if (!placing.told) return;
  // The offset as read stays offset + shift. A second pass would subtract the steps again, so each
  // copy is shifted once.
  reading.offset -= placing.shift;
  reading.shift = placing.shift;
  reading.stepsSince = static_cast<uint32_t>(placing.stepsSince);
}

}  // namespace

void ShiftByTheSteps(std::vector<LinkHistory>& histories, const StepHistory& steps, const LogText& text) {
  if (steps.steps.empty()) return;
  for (LinkHistory& history : histories) {
    if (history.readingCount == 0) continue;
    Shift(history.last, steps, text);
    for (SequencedReading& kept : history.window) Shift(kept.reading, steps, text);
    for (SequencedReading& kept : history.plot) Shift(kept.reading, steps, text);
  }
}
