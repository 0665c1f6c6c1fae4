// The words and texts of the grammar, once: reserved words, the messages that are not built
// from a token's name, and the names of token kinds in "expected ..." messages.
#pragma once

#include <string_view>

#include "host/token_model.h"

namespace quarvex::previous_syntax {

// Words that the identifier rule refuses (compared with the text as printed, so a raw
// identifier never matches).
bool is_reserved_word(std::string_view text);
// The same for an identifier token, without printing it.
inline bool is_reserved_word(const host::Ident& ident) {
  return !ident.is_raw() && is_reserved_word(ident.name());
}

namespace message {
inline constexpr std::string_view kExpectedIdentifier = "expected identifier";
inline constexpr std::string_view kFoundKeyword = "expected identifier, found keyword ";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedLifetime = "expected lifetime";
inline constexpr std::string_view kExpectedLiteral = "expected literal";
inline constexpr std::string_view kExpectedStringLiteral = "expected string literal";
inline constexpr std::string_view kEndOfInputPrefix = "unexpected end of input, ";
inline constexpr std::string_view kUnexpectedToken = "unexpected token";
inline constexpr std::string_view kUnexpectedEndOfInput = "unexpected end of input";
inline constexpr std::string_view kPathSegmentAfterColons = "expected path segment after `::`";
inline constexpr std::string_view kAttributeInsideAttribute =
    "unexpected attribute inside of attribute";
inline constexpr std::string_view kExpectedDelimiter = "expected delimiter";
inline constexpr std::string_view kUnexpectedSecondReceiver = "unexpected second method receiver";
inline constexpr std::string_view kUnexpectedReceiver = "unexpected method receiver";
inline constexpr std::string_view kExpectedSemicolon = "unexpected token, expected `;`";
}  // namespace message

// "expected parentheses" and its kin, by delimiter.
std::string_view expected_delimiter_message(host::Delimiter delimiter);
// "unexpected token, expected `)`" and its kin: a token left over inside a group.
std::string_view leftover_message(host::Delimiter delimiter);
// The name of a delimiter in alternatives: "parentheses", "curly braces", ...
std::string_view delimiter_name(host::Delimiter delimiter);

}  // namespace quarvex::previous_syntax
