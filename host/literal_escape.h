// The text of string literals that the library makes, escaped as Rust's `Literal::string` does.
#pragma once

#include <string>
#include <string_view>

namespace quarvex::host {

// Appends the body of a string literal for `text` (what `format!("{:?}", text)` gives between
// the quotes): `\0 \t \n \r`, a backslash before `\` and `"`, `\u{hex}` for every other
// character that is not printable or is Grapheme_Extend, and every other character, the
// apostrophe included, as it is. `text` is UTF-8; a byte that is not part of a valid
// sequence stands for U+FFFD.
void append_escaped_string(std::string& out, std::string_view text);
// Whether `text` is printable ASCII without a backslash or a quotation mark: its escaped form
// is itself.
bool escapes_nothing(std::string_view text);

}  // namespace quarvex::host
