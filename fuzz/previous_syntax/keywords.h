// The catalogue entries chosen by delimiter, and the names of delimiters in "expected ..."
// messages. Reserved words are token codes (tokens.h).
#pragma once

#include <string_view>

#include "host/token_model.h"
#include "fuzz/previous_syntax/messages.h"

namespace quarvex::previous_syntax {

// "expected parentheses" and its kin, by delimiter.
MessageKind expected_delimiter_message(host::Delimiter delimiter);
// "unexpected token, expected `)`" and its kin: a token left over inside a group.
MessageKind leftover_message(host::Delimiter delimiter);
// The name of a delimiter in alternatives: "parentheses", "curly braces", ...
std::string_view delimiter_name(host::Delimiter delimiter);

}  // namespace quarvex::previous_syntax
