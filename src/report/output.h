// Where a run's texts go: the console unless /q, and the activity log while
// /L holds one open. Every stage writes through this.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Appended by every run given /L, never read back.
struct ActivityLog {
  std::FILE* stream = nullptr;  // open from /L until the program ends
};

struct Output {
  bool quiet = false;  // /q
  ActivityLog log;
};

// Console text unless /q.
void Say(const Output& out, std::string_view text);
// Console text that /q does not silence.
void SayAlways(std::string_view text);
// A line on standard error, unless /q.
void Warn(const Output& out, std::string_view text);
// A line on standard error whatever /q says: a failure, or a slip the
// caller must hear of (cron mail and the journal read stderr).
void Tell(std::string_view text);
