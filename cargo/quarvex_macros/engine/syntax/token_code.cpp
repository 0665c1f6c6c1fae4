#include "syntax/token_code.h"

#include <cstddef>

namespace quarvex::syntax {

namespace {

constexpr std::size_t kLongestWord = 11;  // macro_rules

// For each first byte, the range of words that start with it: most identifiers are told apart
// by their length or first character, and the rest compare with a handful of words.
struct FirstByteRanges {
  std::array<std::uint8_t, 256> begin{};
  std::array<std::uint8_t, 256> end{};
};

constexpr FirstByteRanges make_first_byte_ranges() {
  FirstByteRanges r;
  for (std::size_t i = kWords.size(); i-- > 0;) {
    auto first = static_cast<unsigned char>(kWords[i][0]);
    if (r.end[first] == 0) r.end[first] = static_cast<std::uint8_t>(i + 1);
    r.begin[first] = static_cast<std::uint8_t>(i);
  }
  return r;
}

constexpr FirstByteRanges kByFirstByte = make_first_byte_ranges();

}  // namespace

TokenCode ident_code(const host::Ident& ident) {
  const std::string_view name = ident.name();
  if (ident.is_raw() || name.empty() || name.size() > kLongestWord) return code::kIdent;
  auto first = static_cast<unsigned char>(name[0]);
  for (std::size_t i = kByFirstByte.begin[first]; i < kByFirstByte.end[first]; ++i) {
    if (kWords[i] == name) return static_cast<TokenCode>(code::kFirstWord + i);
  }
  return code::kIdent;
}

}  // namespace quarvex::syntax
