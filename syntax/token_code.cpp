#include "syntax/token_code.h"

#include <cstddef>

namespace quarvex::syntax {

namespace {

constexpr std::size_t kLongestWord = 11;  // macro_rules

// A perfect hash of the words: their first, middle and last bytes and their length, mixed by
// one multiplication, give each word a slot of its own among 256. An identifier then compares
// with at most one word.
constexpr std::uint32_t kMultiplier = 0xc703f493;

constexpr std::uint32_t word_key(const char* text, std::size_t size) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[size / 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[size - 1])) << 16 |
         static_cast<std::uint32_t>(size) << 24;
}

constexpr std::size_t slot_of(const char* text, std::size_t size) {
  return (word_key(text, size) * kMultiplier) >> 24;
}

constexpr std::uint8_t kNoWord = 0xFF;

struct WordSlots {
  std::array<std::uint8_t, 256> word{};
  bool perfect = true;
};

constexpr WordSlots make_word_slots() {
  WordSlots s;
  for (auto& w : s.word) w = kNoWord;
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    const std::size_t slot = slot_of(kWords[i].data(), kWords[i].size());
    if (s.word[slot] != kNoWord) s.perfect = false;
    s.word[slot] = static_cast<std::uint8_t>(i);
  }
  return s;
}

constexpr WordSlots kWordSlots = make_word_slots();
static_assert(kWordSlots.perfect, "two words share a slot: pick another multiplier");

}  // namespace

TokenCode ident_code(std::string_view name, bool is_raw) {
  if (is_raw || name.empty() || name.size() > kLongestWord) return code::kIdent;
  const std::uint8_t i = kWordSlots.word[slot_of(name.data(), name.size())];
  if (i == kNoWord) return code::kIdent;
  const std::string_view word = kWords[i];
  if (word.size() != name.size()) return code::kIdent;
  // A few bytes at most: compared in place, cheaper than a call of memcmp.
  for (std::size_t k = 0; k < name.size(); ++k) {
    if (word[k] != name[k]) return code::kIdent;
  }
  return static_cast<TokenCode>(code::kFirstWord + i);
}

}  // namespace quarvex::syntax
