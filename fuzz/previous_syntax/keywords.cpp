#include "fuzz/previous_syntax/keywords.h"

#include <array>
#include <cstddef>

namespace quarvex::previous_syntax {

namespace {

// What the messages call each delimiter, in the host's order of delimiters.
struct DelimiterTexts {
  std::string_view name;  // in alternatives
  MessageKind expected;   // when the group is missing
  MessageKind leftover;   // when a token is left over inside the group
};

constexpr std::array<DelimiterTexts, 4> kDelimiterTexts = {{
    {"parentheses", MessageKind::ExpectedParentheses, MessageKind::LeftoverInParentheses},
    {"curly braces", MessageKind::ExpectedCurlyBraces, MessageKind::LeftoverInCurlyBraces},
    {"square brackets", MessageKind::ExpectedSquareBrackets, MessageKind::LeftoverInSquareBrackets},
    {"invisible group", MessageKind::ExpectedInvisibleGroup, MessageKind::UnexpectedToken},
}};

const DelimiterTexts& texts(host::Delimiter delimiter) {
  return kDelimiterTexts[static_cast<std::size_t>(delimiter)];
}

}  // namespace

MessageKind expected_delimiter_message(host::Delimiter delimiter) {
  return texts(delimiter).expected;
}

MessageKind leftover_message(host::Delimiter delimiter) {
  return texts(delimiter).leftover;
}

std::string_view delimiter_name(host::Delimiter delimiter) {
  return texts(delimiter).name;
}

}  // namespace quarvex::previous_syntax
