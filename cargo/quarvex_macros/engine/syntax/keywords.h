// The words of the grammar, once: reserved words, the catalogue entries chosen by delimiter,
// and the names of delimiters in "expected ..." messages.
#pragma once

#include <string_view>

#include "host/token_model.h"
#include "syntax/messages.h"

namespace quarvex::syntax {

// Words that the identifier rule refuses (compared with the text as printed, so a raw
// identifier never matches).
bool is_reserved_word(std::string_view text);
// The same for an identifier token, without printing it.
inline bool is_reserved_word(const host::Ident& ident) {
  return !ident.is_raw() && is_reserved_word(ident.name());
}

// "expected parentheses" and its kin, by delimiter.
MessageKind expected_delimiter_message(host::Delimiter delimiter);
// "unexpected token, expected `)`" and its kin: a token left over inside a group.
MessageKind leftover_message(host::Delimiter delimiter);
// The name of a delimiter in alternatives: "parentheses", "curly braces", ...
std::string_view delimiter_name(host::Delimiter delimiter);

}  // namespace quarvex::syntax
