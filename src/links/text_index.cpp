/*
 * Fills the hash table that FindInIndex searches and computes the two text hashes. AddToIndex
 * grows the table before placing an entry, so an empty slot is left to end each probe. Growing
 * needs no texts, because each slot keeps its full hash.
 */
#include "links/text_index.h"

#include <cstring>

namespace {

// Needs an empty slot, or the loop would not end, and a slot count that is a power of two for the
// mask to wrap.
void Place(TextIndex& index, const TextIndex::Slot& slot) {
  const size_t mask = index.slots.size() - 1;
  size_t at = SlotOf(index, slot.hash);
  while (index.slots[at].entry != 0) at = (at + 1) & mask;
  index.slots[at] = slot;
}

void Grow(TextIndex& index) {
  std::vector<TextIndex::Slot> old;
  old.swap(index.slots);
  size_t size = old.empty() ? 16 : 2 * old.size();
  index.slots.assign(size, TextIndex::Slot{});
  index.shift = 64;
  // 16 slots take four halvings, giving shift 60: SlotOf then yields the top 4 bits, 0 to 15.
  // Place depends on this being set first.
  for (size_t s = size; s > 1; s /= 2) --index.shift;
  for (const TextIndex::Slot& slot : old)
    if (slot.entry != 0) Place(index, slot);
}

constexpr uint64_t kWordMultiplier = 0x9E3779B97F4A7C15u;

uint64_t WordAt(const char* p) {
  uint64_t word = 0;
  std::memcpy(&word, p, 8);
  return word;
}

uint64_t AddWord(uint64_t hash, uint64_t word) {
  hash = (hash ^ word) * kWordMultiplier;
  return hash ^ (hash >> 29);
}

}  // namespace

uint64_t TextHash(std::string_view text) {
  uint64_t hash = kTextHashStart;
  for (char c : text) hash = TextHashStep(hash, c);
  return hash;
}

// A text of 8 characters or more ends with the word of its last 8, which
// may overlap the one before: a copy of the rest of another length cost a
// call.
uint64_t WholeTextHash(std::string_view text) {
  // The length goes in first: "" and a single zero character both make the word 0.
  uint64_t hash = text.size() * kWordMultiplier;
  if (text.size() < 8) {
    uint64_t word = 0;
    for (char c : text) word = word << 8 | static_cast<unsigned char>(c);
    hash = AddWord(hash, word);
  } else {
    // 16 characters give the words at 0 and 8; 9 characters give those at 0 and 1, overlapping.
    for (size_t at = 0; at + 8 < text.size(); at += 8) hash = AddWord(hash, WordAt(text.data() + at));
    hash = AddWord(hash, WordAt(text.data() + text.size() - 8));
  }
  return hash ^ (hash >> 32);
}

void AddToIndex(TextIndex& index, uint64_t hash, size_t entry) {
  if (2 * (index.count + 1) > index.slots.size()) Grow(index);
  Place(index, {hash, entry + 1});
  ++index.count;
}
