#include "fuzz/previous_syntax/keywords.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace quarvex::previous_syntax {

namespace {

// Sorted, for binary search.
constexpr std::array<std::string_view, 52> kReservedWords = {
    "Self",   "_",        "abstract", "as",      "async",    "await", "become", "box",    "break",
    "const",  "continue", "crate",    "do",      "dyn",      "else",  "enum",   "extern", "false",
    "final",  "fn",       "for",      "if",      "impl",     "in",    "let",    "loop",   "macro",
    "match",  "mod",      "move",     "mut",     "override", "priv",  "pub",    "ref",    "return",
    "self",   "static",   "struct",   "super",   "trait",    "true",  "try",    "type",   "typeof",
    "unsafe", "unsized",  "use",      "virtual", "where",    "while", "yield",
};
static_assert(std::is_sorted(kReservedWords.begin(), kReservedWords.end()));

constexpr std::size_t kLongestReservedWord = 8;

// For each first byte, the range of reserved words that start with it: most identifiers are
// rejected by their length or first character, and the rest compare with a handful of words.
struct FirstByteRanges {
  std::array<std::uint8_t, 256> begin{};
  std::array<std::uint8_t, 256> end{};
};

constexpr FirstByteRanges make_first_byte_ranges() {
  FirstByteRanges r;
  for (std::size_t i = kReservedWords.size(); i-- > 0;) {
    auto first = static_cast<unsigned char>(kReservedWords[i][0]);
    if (r.end[first] == 0) r.end[first] = static_cast<std::uint8_t>(i + 1);
    r.begin[first] = static_cast<std::uint8_t>(i);
  }
  return r;
}

constexpr FirstByteRanges kByFirstByte = make_first_byte_ranges();

}  // namespace

bool is_reserved_word(std::string_view text) {
  if (text.empty() || text.size() > kLongestReservedWord) return false;
  auto first = static_cast<unsigned char>(text[0]);
  for (std::size_t i = kByFirstByte.begin[first]; i < kByFirstByte.end[first]; ++i) {
    if (kReservedWords[i] == text) return true;
  }
  return false;
}

std::string_view expected_delimiter_message(host::Delimiter delimiter) {
  switch (delimiter) {
    case host::Delimiter::Parenthesis:
      return "expected parentheses";
    case host::Delimiter::Brace:
      return "expected curly braces";
    case host::Delimiter::Bracket:
      return "expected square brackets";
    case host::Delimiter::None:
      break;
  }
  return "expected invisible group";
}

std::string_view leftover_message(host::Delimiter delimiter) {
  switch (delimiter) {
    case host::Delimiter::Parenthesis:
      return "unexpected token, expected `)`";
    case host::Delimiter::Brace:
      return "unexpected token, expected `}`";
    case host::Delimiter::Bracket:
      return "unexpected token, expected `]`";
    case host::Delimiter::None:
      break;
  }
  return message::kUnexpectedToken;
}

std::string_view delimiter_name(host::Delimiter delimiter) {
  switch (delimiter) {
    case host::Delimiter::Parenthesis:
      return "parentheses";
    case host::Delimiter::Brace:
      return "curly braces";
    case host::Delimiter::Bracket:
      return "square brackets";
    case host::Delimiter::None:
      break;
  }
  return "invisible group";
}

}  // namespace quarvex::previous_syntax
