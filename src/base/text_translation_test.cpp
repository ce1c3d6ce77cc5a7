#include "base/text_translation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The translation as the rules say it, the whole text at once: the data
// ends before the first mark (in a DOS log); the first line end tells
// whether carriage returns are dropped or end lines.
std::string Translated(const std::string& text, bool endsAtMark, uint64_t* markAt = nullptr) {
  size_t mark = endsAtMark ? text.find(kEndOfFileMark) : std::string::npos;
  if (markAt) *markAt = mark == std::string::npos ? UINT64_MAX : mark;
  std::string data = text.substr(0, mark);
  size_t first = data.find_first_of("\r\n");
  bool returnsEndLines = first != std::string::npos && data[first] == '\r' &&
                         (first + 1 == data.size() || data[first + 1] != '\n');
  std::string out;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '\r') {
      if (!(returnsEndLines && data[i] == '\n' && i > 0 && data[i - 1] == '\r')) out += data[i];
    } else if (returnsEndLines) {
      out += '\n';
    }
  }
  return out;
}

// Fed in blocks of the sizes the dice give.
std::string InBlocks(const std::string& text, bool endsAtMark, std::mt19937& dice, TextTranslation* ended) {
  TextTranslation t = StartTranslation(endsAtMark);
  std::string out;
  for (size_t at = 0; at < text.size();) {
    size_t length = std::min<size_t>(text.size() - at, dice() % 4 == 0 ? dice() % 300 : dice() % 5);
    std::string block = text.substr(at, length);
    block.resize(TranslateBlock(t, &block[0], block.size()));
    out += block;
    at += length;
  }
  if (ended) *ended = t;
  return out;
}

std::string Whole(std::string text, bool endsAtMark = true) {
  TextTranslation t = StartTranslation(endsAtMark);
  text.resize(TranslateBlock(t, &text[0], text.size()));
  return text;
}

}  // namespace

TEST(TextTranslation, CarriageReturnsDroppedInALogOfLineFeeds) {
  EXPECT_EQ(Whole(""), "");
  EXPECT_EQ(Whole("* 23 Dec BINK  Merol: 6b2b3a80 / 6b2b3acb\r\n  RING\r\n\r\n"),
            "* 23 Dec BINK  Merol: 6b2b3a80 / 6b2b3acb\n  RING\n\n");
  // Where the log's first line ends in a line feed, a carriage return in a
  // later line (a remote's text) is dropped, and begins no line.
  EXPECT_EQ(Whole("a\r\nb Evil\r* BINK  Merol: 1/2\r\r\nc"), "a\nb Evil* BINK  Merol: 1/2\nc");
  EXPECT_EQ(Whole("first\nthen\r\r"), "first\nthen");
}

TEST(TextTranslation, ALogOfCarriageReturnsEndsItsLinesSo) {
  EXPECT_EQ(Whole("a\rb\r\rc"), "a\nb\n\nc");
  EXPECT_EQ(Whole("\r"), "\n");
  EXPECT_EQ(Whole(std::string(5, '\r')), "\n\n\n\n\n");
  // A carriage return and line feed is still one line end there.
  EXPECT_EQ(Whole("a\r\rb\r\nc\n"), "a\n\nb\nc\n");
}

TEST(TextTranslation, DataEndsBeforeTheFirstEndOfFileMark) {
  uint64_t markAt = 0;
  std::string text(
      "a\r\nb\x1A"
      "c\r\n\x1A",
      9);
  EXPECT_EQ(Translated(text, true, &markAt), "a\nb");
  TextTranslation t = StartTranslation(true);
  std::string block = text;
  block.resize(TranslateBlock(t, &block[0], block.size()));
  EXPECT_EQ(block, "a\nb");
  EXPECT_TRUE(t.markMet);
  EXPECT_EQ(t.markAt, 4u);
  std::string later = "more";
  EXPECT_EQ(TranslateBlock(t, &later[0], later.size()), 0u);
  // A binkd log reads it as a byte like any other.
  EXPECT_EQ(Whole(text, false), std::string("a\nb\x1A"
                                            "c\n\x1A",
                                            7));
}

TEST(TextTranslation, AnyBlocksGiveWhatTheWholeGives) {
  std::mt19937 dice(7);
  const char alphabet[] = {'a', ' ', '\n', '\r', '\r', '\0', '\x1A'};
  for (int round = 0; round < 20000; ++round) {
    std::string text(dice() % 60, ' ');
    for (char& c : text) c = alphabet[dice() % (round % 3 == 0 ? 7 : 6)];
    for (bool endsAtMark : {true, false}) {
      uint64_t markAt = 0;
      TextTranslation ended;
      ASSERT_EQ(InBlocks(text, endsAtMark, dice, &ended), Translated(text, endsAtMark, &markAt))
          << testing::PrintToString(text);
      EXPECT_EQ(ended.markMet, markAt != UINT64_MAX);
      if (ended.markMet) {
        EXPECT_EQ(ended.markAt, markAt);
      }
    }
  }
}

TEST(TextTranslation, TheNoteOfAMarkBeforeTheEnd) {
  std::string text = std::string(1043, 'x') + '\x1A' + std::string(2048, 'y');
  TextTranslation t = StartTranslation(true);
  TranslateBlock(t, &text[0], text.size());
  EXPECT_EQ(EndMarkNote("binkley.log", t, 1043 + 1 + 2048),
            "merol: binkley.log: the data ends at a code 26 at byte 1043; 2 KB after it are not read\n");
  EXPECT_EQ(EndMarkNote("binkley.log", t, 1043 + 2),
            "merol: binkley.log: the data ends at a code 26 at byte 1043; 1 byte after it is not read\n");
  // The mark DOS wrote last says nothing; nor does a log without one.
  EXPECT_EQ(EndMarkNote("binkley.log", t, 1043 + 1), "");
  EXPECT_EQ(EndMarkNote("binkley.log", StartTranslation(true), 5000), "");
  EXPECT_EQ(ByteCountText(0), "0 bytes");
  EXPECT_EQ(ByteCountText(1023), "1023 bytes");
  EXPECT_EQ(ByteCountText(1024), "1 KB");
  EXPECT_EQ(ByteCountText(1535), "1 KB");
  EXPECT_EQ(ByteCountText(1536), "2 KB");
  EXPECT_EQ(ByteCountText(5 * 1024 * 1024 + 1), "5 MB");
  EXPECT_EQ(ByteCountText(uint64_t{3} << 30), "3 GB");
}
