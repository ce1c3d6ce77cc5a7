// The checks a reading passes before a run applies it, beside lastclok.fil's:
// it was taken after the last step Merol made here, and it is not older
// than --max-age. A reading older than a day is told either way. And what
// the run would apply of it.
#pragma once

#include <cstdint>
#include <string>

#include "base/ending.h"
#include "base/log_text.h"
#include "base/records.h"
#include "base/step_history.h"
#include "clock/last_update.h"
#include "report/output.h"

// Older than this, a reading is told: its remote may have stopped calling.
constexpr int32_t kOldReadingSeconds = 86400;

// Our clock's local time, "2026-12-23 03:12:33".
std::string LocalSecondText(int32_t count);
// An age in words, "9 d 2 h", "5 h 12 min", "40 min", "12 s".
std::string AgeText(int64_t seconds);

// A reading taken before the last step measured a clock that no longer
// exists: nothing new (5), told on stderr with the reading's time and the
// step's. `text` is the log as read, with the last step's print.
RunEnd EndIfBeforeLastStep(const ExchangeReading& reading, const std::string& remote,
                           const StepHistory& history, const LogText& text, const LastUpdate& last,
                           const CommandLine& line, Output& out);

// A reading older than a day is told on stderr, also under /q, and to the
// system log; one older than --max-age is not applied (5). `now` is our
// clock at the run.
RunEnd CheckReadingAge(const ExchangeReading& reading, const std::string& remote, int32_t now,
                       const LastUpdate& last, const CommandLine& line, Output& out);

// What the run would apply of the reading.
Application ApplicationOf(const ExchangeReading& reading, const std::string& remote, const CommandLine& line,
                          const LogText& text);
