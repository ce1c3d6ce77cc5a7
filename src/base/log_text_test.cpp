#include "base/log_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/random.h"

// However the text comes in blocks, a print is that of the bytes before its
// place, and the text reached is all of it.
TEST(LogText, PrintsOfTheBytesBeforeEachPlaceWhateverTheBlocks) {
  std::string log;
  for (int k = 0; k < 500; ++k)
    log += "+ 23 Dec 03:12:" + std::to_string(k % 60) + " BINK line " + std::to_string(k) + "\n";
  const uint64_t places[] = {0, 1, 63, 64, 65, 1000, log.size() - 1, log.size()};
  Dice dice(29);
  for (int round = 0; round < 50; ++round) {
    LogText text;
    for (uint64_t place : places) AskForPrint(text, place);
    for (size_t at = 0; at < log.size();) {
      size_t size = std::min<size_t>(log.size() - at, round == 0 ? 1 : dice.Roll(300) + 1);
      FollowText(text, std::string_view(log).substr(at, size));
      at += size;
    }
    for (uint64_t place : places) {
      size_t from = place > kReachPrintBytes ? place - kReachPrintBytes : 0;
      ASSERT_EQ(PrintAt(text, place), PrintOf(std::string_view(log).substr(from, place - from))) << place;
    }
    EXPECT_EQ(PrintNow(text), (ReachPrint{log.size(), PrintOf(log.substr(log.size() - kReachPrintBytes))}));
    EXPECT_FALSE(PrintAt(text, log.size() + 1));
  }
}
