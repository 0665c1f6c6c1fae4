// The value of a string literal's symbol (its text between the quotes, escapes still in).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarvex::simhost {

// Decodes the escapes of a `"..."` literal body; nullopt for an invalid escape.
std::optional<std::string> unescape_str(std::string_view symbol);

}  // namespace quarvex::simhost
