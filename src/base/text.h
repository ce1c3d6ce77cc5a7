// Small text helpers. Letter case means ASCII letter case: DOS names and
// switch letters ignore it, nothing else does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A line, as the program reads text files, is at most this many characters,
// its newline included; the rest of a longer line is a line of its own.
constexpr size_t kLinePieceChars = 254;

// ASCII only, whatever the locale.
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool StartsWith(std::string_view text, std::string_view prefix);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool StartsIgnoringCase(std::string_view text, std::string_view prefix);

// Typed texts stand "_" for each blank.
std::string Spaced(std::string typed);
