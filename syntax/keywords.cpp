#include "syntax/keywords.h"

namespace quarvex::syntax {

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
