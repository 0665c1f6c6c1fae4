/*
 * Builds the 256-slot table behind `ident_code` at compile time, and stops the build unless each
 * word of `kWords` has its own slot.
 */
#include "syntax/token_code.h"

#include <cstddef>

namespace quarvex::syntax {

namespace {

struct WordSlots {
  std::array<word_slot::Slot, 256> slot{};
  bool perfect = true;
};

constexpr WordSlots make_word_slots() {
  WordSlots s;
  for (auto& slot : s.slot) slot = {0, 0, code::kIdent};
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    if (kWords[i].size() > word_slot::kLongestWord) s.perfect = false;
    const word_slot::WordBits bits = word_slot::bits_of(kWords[i]);
    word_slot::Slot& slot = s.slot[word_slot::of(bits.head)];
    // A filled slot's head is nonzero, as no word starts with a zero byte; a repeated word fails
    // here too.
    if (slot.head != 0) s.perfect = false;
    slot = {bits.head, bits.tail, static_cast<TokenCode>(code::kFirstWord + i)};
  }
  return s;
}

constexpr WordSlots kWordSlots = make_word_slots();
static_assert(
    kWordSlots.perfect,
    "two words share a slot (pick another multiplier), or one is longer than kLongestWord");
static_assert(word_slot::kLongestWord <= 12, "the tail of a word holds four bytes");

}  // namespace

// Constant-initialized, so lookups work even during other files' static initialization.
constinit const std::array<word_slot::Slot, 256> word_slot::kSlots = kWordSlots.slot;

}  // namespace quarvex::syntax
