/*
 * Hashes the last bytes before chosen places in a text that arrives in blocks. AskForPrint notes
 * the places, FollowText answers those each block reaches, and PrintAt looks the answers up. Only
 * a short tail is carried between blocks, so a place must be asked before the text passes it.
 */
#include "base/log_text.h"

#include <algorithm>

namespace {

constexpr uint64_t kPrintStart = 0xcbf29ce484222325u;
constexpr uint64_t kPrintPrime = 0x100000001b3u;

// The last kReachPrintBytes of what `before` and `block` hold together.
std::string LastBytes(const std::string& before, std::string_view block) {
  if (block.size() >= kReachPrintBytes) return std::string(block.substr(block.size() - kReachPrintBytes));
  std::string joined = before;
  joined.append(block.data(), block.size());
  return joined.size() > kReachPrintBytes ? joined.substr(joined.size() - kReachPrintBytes) : joined;
}

}  // namespace

uint64_t PrintOf(std::string_view bytes) {
  uint64_t hash = kPrintStart;
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * kPrintPrime;
  return hash;
}

void AskForPrint(LogText& text, uint64_t reach) {
  if (std::find(text.asked.begin(), text.asked.end(), reach) != text.asked.end()) return;
  text.asked.push_back(reach);
  // Answered here because FollowText skips places not beyond the current position.
  if (reach == 0) text.found.push_back({0, PrintOf("")});
}

void FollowText(LogText& text, std::string_view block) {
  for (uint64_t reach : text.asked) {
    // The first test keeps the unsigned subtraction from wrapping. At 100, a block of 50 answers
    // places 101 to 150.
    if (reach <= text.at || reach - text.at > block.size()) continue;
    text.found.push_back({reach, PrintOf(LastBytes(text.tail, block.substr(0, reach - text.at)))});
  }
  // Updated after the loop, whose prints need the tail from before this block.
  text.tail = LastBytes(text.tail, block);
  text.at += block.size();
}

ReachPrint PrintNow(const LogText& text) { return {text.at, PrintOf(text.tail)}; }

std::optional<uint64_t> PrintAt(const LogText& text, uint64_t reach) {
  for (const ReachPrint& found : text.found)
    if (found.reach == reach) return found.print;
  return std::nullopt;
}
