// Console text. Formats are always literals at the point of use.
#pragma once

#include <string>
#include <string_view>

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct Run;

// Console text unless /q.
void Say(const Run& run, std::string_view text);
// Console text that /q does not silence.
void SayAlways(std::string_view text);
// A line on standard error, unless /q.
void Warn(const Run& run, std::string_view text);
