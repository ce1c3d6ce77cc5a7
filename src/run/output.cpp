/*
 * Builds formatted strings of any length and writes text to the standard streams, with the run's
 * quiet switch silencing Say and Warn.
 */
#include "run/output.h"

#include <cstdarg>
#include <cstdio>

#include "run/run.h"

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up its argument list, so the writing pass needs a copy made
  // beforehand.
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, again);
  va_end(again);
  return text;
}

void SayAlways(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void Say(const Run& run, std::string_view text) {
  if (!run.switches.quiet) SayAlways(text);
}

void Warn(const Run& run, std::string_view text) {
  if (!run.switches.quiet) std::fwrite(text.data(), 1, text.size(), stderr);
}
