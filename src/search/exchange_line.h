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
// a text without one is no hextime at all, not a time of 0. And whether the
// hextime is whole: one to eight digits, then white space, the delimiter or
// the end of the text. A ninth digit or a character run on is a line torn
// and joined to the next, whose digits are no time.
struct Hextime {
  int32_t value = 0;
  bool hasDigits = false;
  bool whole = false;
};
Hextime ReadHextimeOf(std::string_view text, std::string_view delimiter = {});

// A hextime has at most this many digits: 32 bits.
constexpr size_t kHextimeDigitsMax = 8;

// Whether the text before an exchange keyword, on a line that begins with
// it, is the line's prefix and nothing else: an optional mark (one
// character, neither letter nor digit), then dates and times (numbers of up
// to four digits, English month and day names, "03:12:33", "12/23/92",
// "23.12.1992"), then at most one word of up to eight letters and digits
// (the mailer's tag, "BINK"), each apart from the next by blanks. A mailer
// writes a remote's text (its names, its files) only after words of its own,
// so no text a remote sends can stand there.
bool OnlyPrefixBefore(std::string_view beforeKeyword);

// The exchange text of a line known to hold the keyword: from the keyword on,
// cut to the text area and at the line end, without keyword and blanks.
std::string ExchangeText(std::string_view line, std::string_view keyword);
// The same, of the line from its first keyword on, as a view into it: the
// scans read an exchange line this way, without a copy of its text.
std::string_view ExchangeTextFrom(std::string_view fromKeyword, size_t keywordSize);

// Whether the text area, or the end of a line piece where the line goes on
// in the next (lineGoesOn), cut the exchange text taken from fromKeyword
// inside a hextime's digits: what is left of them is no time.
bool CutInsideDigits(std::string_view fromKeyword, std::string_view text, bool lineGoesOn);

// Reads ours and them from an exchange text into the reading (TakeClocks).
// False, the reading untouched, when ours or them has no digit or is not
// whole: a line cut short, torn or a mistyped keyword is no reading, and
// must not set the clock to 1970 or 2083.
bool ReadExchangeText(std::string_view text, std::string_view delimiter, int32_t addSeconds,
                      int32_t subtractSeconds, ExchangeReading& reading);
