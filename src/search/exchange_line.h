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

// The exchange text of a line known to hold the keyword: from the keyword on,
// cut to the text area and at the line end, without keyword and blanks.
std::string ExchangeText(std::string_view line, std::string_view keyword);
// The same, of the line from its first keyword on, as a view into it: the
// scans read an exchange line this way, without a copy of its text.
std::string_view ExchangeTextFrom(std::string_view fromKeyword, size_t keywordSize);

// Reads ours and them from an exchange text and compares them by their
// 32-bit difference, so that a reading across the 2038 wrap keeps its sign.
void ReadExchangeText(std::string_view text, std::string_view delimiter, int32_t addSeconds,
                      int32_t subtractSeconds, ExchangeReading& reading);
