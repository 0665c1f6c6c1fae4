#include "syntax/keywords.h"

#include <algorithm>
#include <array>

namespace quarvex::syntax {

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

}  // namespace

bool is_reserved_word(std::string_view text) {
  return std::binary_search(kReservedWords.begin(), kReservedWords.end(), text);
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

}  // namespace quarvex::syntax
