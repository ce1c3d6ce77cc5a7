// Texts found by their hash: open addressing in a table at most half full,
// each slot keeping the hash beside the entry's number. The texts stay with
// the caller, who tells whether an entry's text is the one sought, so that a
// text that grows a character at a time is hashed a character at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

constexpr uint64_t kTextHashStart = 14695981039346656037u;  // FNV-1a, 64 bits

inline uint64_t TextHashStep(uint64_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
}

uint64_t TextHash(std::string_view text);
// Another hash of a whole text, eight characters a step, for texts only
// ever looked up whole.
uint64_t WholeTextHash(std::string_view text);

// Equal texts, compared inline: the texts looked up are short, too short
// for a call to pay.
inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() < 8 || a.size() > 16) return a == b;
  uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, a.data(), 8);
  std::memcpy(&b0, b.data(), 8);
  std::memcpy(&a1, a.data() + a.size() - 8, 8);
  std::memcpy(&b1, b.data() + b.size() - 8, 8);
  return a0 == b0 && a1 == b1;
}

struct TextIndex {
  struct Slot {
    uint64_t hash = 0;
    size_t entry = 0;  // the entry's number plus 1; 0 for an empty slot
  };
  std::vector<Slot> slots;
  int shift = 64;  // 64 less the bits of the slot count
  size_t count = 0;
};

void AddToIndex(TextIndex& index, uint64_t hash, size_t entry);

inline size_t SlotOf(const TextIndex& index, uint64_t hash) {
  return static_cast<size_t>((hash * 0x9E3779B97F4A7C15u) >> index.shift);
}

// The entry whose hash is `hash` and for which isEntry says yes; npos when
// there is none.
template <typename IsEntry>
size_t FindInIndex(const TextIndex& index, uint64_t hash, IsEntry&& isEntry) {
  if (index.slots.empty()) return std::string_view::npos;
  const size_t mask = index.slots.size() - 1;
  for (size_t at = SlotOf(index, hash); index.slots[at].entry != 0; at = (at + 1) & mask) {
    const TextIndex::Slot& slot = index.slots[at];
    if (slot.hash == hash && isEntry(slot.entry - 1)) return slot.entry - 1;
  }
  return std::string_view::npos;
}
