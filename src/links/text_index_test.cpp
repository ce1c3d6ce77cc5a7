/*
 * Tests the index with the texts held in a vector, the entry number being the place in it, as a
 * caller of FindInIndex would keep them. Further tests hold the character-by-character hash
 * against TextHash, try WholeTextHash on short and long texts, and compare SameText over its
 * different length branches.
 */
#include "links/text_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

size_t Find(const TextIndex& index, const std::vector<std::string>& texts, std::string_view text) {
  return FindInIndex(index, TextHash(text), [&](size_t entry) { return texts[entry] == text; });
}

}  // namespace

TEST(TextIndex, FindsWhatWasAddedAndNothingElse) {
  TextIndex index;
  std::vector<std::string> texts;
  // Nothing has been added yet, so there are no slots and the search must return before it
  // computes a place.
  EXPECT_EQ(Find(index, texts, "2:250/1"), std::string_view::npos);
  for (int i = 0; i < 5000; ++i) {
    texts.push_back("2:250/" + std::to_string(i));
    AddToIndex(index, TextHash(texts.back()), texts.size() - 1);
    // Holds through every growth: the ninth entry takes the table from 16 slots to 32, and 5000
    // entries end in 16384.
    ASSERT_LE(2 * index.count, index.slots.size());
  }
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(Find(index, texts, texts[i]), i) << texts[i];
  EXPECT_EQ(Find(index, texts, "2:250/5000"), std::string_view::npos);
  EXPECT_EQ(Find(index, texts, ""), std::string_view::npos);
}

TEST(TextIndex, TheSameHashTellsTheTextsApart) {
  // The caller decides: entries of one hash are each offered in turn.
  TextIndex index;
  std::vector<std::string> texts = {"a", "b", "c"};
  // All three start at the same slot and so lie in a row; finding "c" means passing over two
  // entries with an equal hash.
  for (size_t i = 0; i < texts.size(); ++i) AddToIndex(index, 42, i);
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(FindInIndex(index, 42, [&](size_t entry) { return texts[entry] == texts[i]; }), i);
  // With every entry refused, the search has to stop at the empty slot after the row.
  EXPECT_EQ(FindInIndex(index, 42, [&](size_t) { return false; }), std::string_view::npos);
}

TEST(TextIndex, HashesACharacterAtATime) {
  uint64_t hash = kTextHashStart;
  for (char c : std::string("2:250/1")) hash = TextHashStep(hash, c);
  EXPECT_EQ(hash, TextHash("2:250/1"));
  EXPECT_NE(TextHash("2:250/1"), TextHash("2:250/10"));
}

TEST(TextIndex, TheWholeTextHashTellsTextsOfEveryLengthApart) {
  std::vector<std::string> texts;
  // The number i keeps the texts distinct, while 0 to 18 dots spread their lengths over both
  // branches of the hash.
  for (int i = 0; i < 3000; ++i)
    texts.push_back("2:" + std::to_string(i % 50) + "/" + std::to_string(i) + std::string(i % 19, '.'));
  texts.push_back("");
  texts.push_back(std::string(1, '\0'));
  TextIndex index;
  for (size_t i = 0; i < texts.size(); ++i) AddToIndex(index, WholeTextHash(texts[i]), i);
  for (size_t i = 0; i < texts.size(); ++i)
    ASSERT_EQ(
        FindInIndex(index, WholeTextHash(texts[i]), [&](size_t entry) { return texts[entry] == texts[i]; }),
        i);
  EXPECT_EQ(WholeTextHash("2:250/1 "), WholeTextHash(std::string("x2:250/1 ").substr(1)));
  // 8 characters against 7: the two texts are hashed by different branches.
  EXPECT_NE(WholeTextHash("2:250/10"), WholeTextHash("2:250/1"));
}

// Lengths 0 to 23 reach the plain comparison below 8 and above 16, and the two-word one between.
// At 12 characters the words start at 0 and 4, so a change at any place falls in at least one.
TEST(SameText, EveryLengthAndPlace) {
  for (size_t size = 0; size < 24; ++size) {
    std::string a(size, 'x');
    EXPECT_TRUE(SameText(a, std::string(size, 'x')));
    EXPECT_FALSE(SameText(a, a + "x"));
    for (size_t at = 0; at < size; ++at) {
      std::string b = a;
      b[at] = 'y';
      EXPECT_FALSE(SameText(a, b)) << size << " " << at;
    }
  }
}
