#include "links/text_index.h"

#include <cstring>

namespace {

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
  for (size_t s = size; s > 1; s /= 2) --index.shift;
  for (const TextIndex::Slot& slot : old)
    if (slot.entry != 0) Place(index, slot);
}

}  // namespace

uint64_t TextHash(std::string_view text) {
  uint64_t hash = kTextHashStart;
  for (char c : text) hash = TextHashStep(hash, c);
  return hash;
}

uint64_t WholeTextHash(std::string_view text) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  uint64_t hash = text.size() * kMultiplier;
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + at, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  uint64_t rest = 0;
  std::memcpy(&rest, text.data() + at, text.size() - at);
  hash = (hash ^ rest) * kMultiplier;
  return hash ^ (hash >> 32);
}

void AddToIndex(TextIndex& index, uint64_t hash, size_t entry) {
  if (2 * (index.count + 1) > index.slots.size()) Grow(index);
  Place(index, {hash, entry + 1});
  ++index.count;
}
