// Reading an exchange line: the two hextimes a mailer logged, ours and them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/records.h"

// The exchange text area holds this many characters from the keyword on.
constexpr size_t kExchangeTextChars = 59;

// White space, optional sign, optional "0x", hex digits. More than 32 bits
// of digits saturate to the largest (or, negated, the smallest) count.
int32_t ReadHextime(std::string_view text);
// The same, and whether a digit followed the white space, sign and "0x":
// a text without one is no hextime at all, not a time of 0.
struct Hextime {
  int32_t value = 0;
  bool hasDigits = false;
};
Hextime ReadHextimeOf(std::string_view text);

// The exchange text of a line known to hold the keyword: from the keyword on,
// cut to the text area and at the line end, without keyword and blanks.
std::string ExchangeText(std::string_view line, std::string_view keyword);
// The same, of the line from its first keyword on, as a view into it: the
// scans read an exchange line this way, without a copy of its text.
std::string_view ExchangeTextFrom(std::string_view fromKeyword, size_t keywordSize);

// Reads ours and them from an exchange text and compares them by their
// 32-bit difference, so that a reading across the 2038 wrap keeps its sign.
// False, the reading untouched, when ours or them has no digit: a line cut
// short or a mistyped keyword is no reading, and must not set the clock to
// 1970 or 2083.
bool ReadExchangeText(std::string_view text, std::string_view delimiter, int32_t addSeconds,
                      int32_t subtractSeconds, ExchangeReading& reading);
