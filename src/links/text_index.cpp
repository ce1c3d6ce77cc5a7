#include "links/text_index.h"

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

void AddToIndex(TextIndex& index, uint64_t hash, size_t entry) {
  if (2 * (index.count + 1) > index.slots.size()) Grow(index);
  Place(index, {hash, entry + 1});
  ++index.count;
}
