#include "syntax/keywords.h"

#include <array>
#include <cstddef>

namespace quarvex::syntax {

namespace {

// What the messages call each delimiter, in the host's order of delimiters.
struct DelimiterTexts {
  std::string_view name;      // in alternatives
  std::string_view expected;  // when the group is missing
  std::string_view leftover;  // when a token is left over inside the group
};

constexpr std::array<DelimiterTexts, 4> kDelimiterTexts = {{
    {"parentheses", "expected parentheses", "unexpected token, expected `)`"},
    {"curly braces", "expected curly braces", "unexpected token, expected `}`"},
    {"square brackets", "expected square brackets", "unexpected token, expected `]`"},
    {"invisible group", "expected invisible group", message::kUnexpectedToken},
}};

const DelimiterTexts& texts(host::Delimiter delimiter) {
  return kDelimiterTexts[static_cast<std::size_t>(delimiter)];
}

}  // namespace

std::string_view expected_delimiter_message(host::Delimiter delimiter) {
  return texts(delimiter).expected;
}

std::string_view leftover_message(host::Delimiter delimiter) {
  return texts(delimiter).leftover;
}

std::string_view delimiter_name(host::Delimiter delimiter) {
  return texts(delimiter).name;
}

}  // namespace quarvex::syntax
