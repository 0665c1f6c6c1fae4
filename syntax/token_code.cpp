#include "syntax/token_code.h"

#include <cstddef>

namespace quarvex::syntax {

namespace {

constexpr std::uint8_t kNoWord = word_slot::kNone;

struct WordSlots {
  std::array<std::uint8_t, 256> word{};
  bool perfect = true;
};

constexpr WordSlots make_word_slots() {
  WordSlots s;
  for (auto& w : s.word) w = kNoWord;
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    const std::size_t slot = word_slot::of(kWords[i].data(), kWords[i].size());
    if (s.word[slot] != kNoWord) s.perfect = false;
    s.word[slot] = static_cast<std::uint8_t>(i);
  }
  return s;
}

constexpr WordSlots kWordSlots = make_word_slots();
static_assert(kWordSlots.perfect, "two words share a slot: pick another multiplier");

}  // namespace

constinit const std::array<std::uint8_t, 256> word_slot::kWordAt = kWordSlots.word;

}  // namespace quarvex::syntax
