/*
 * Comparisons that ignore case fold both sides through Lower, which leaves bytes outside A to Z
 * unchanged.
 */
#include "base/text.h"

#include <algorithm>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr stops at the text's end, so a text shorter than the prefix compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsIgnoringCase(a, b);
}

bool StartsIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  return true;
}

std::string Spaced(std::string typed) {
  std::replace(typed.begin(), typed.end(), '_', ' ');
  return typed;
}
