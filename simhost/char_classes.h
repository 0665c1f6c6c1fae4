// Character classes the simulated compiler's lexer and server need. The Unicode parts are a
// deliberately small approximation (Latin, Greek, Cyrillic, Hebrew, Arabic, CJK, Hangul and
// the common combining marks): enough for test sources, independent of the plug-in's tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarvex::simhost {

// Decodes one UTF-8 sequence at `text[pos]`; nullopt on a malformed one. `length` gets its size.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t pos, std::size_t& length);
bool is_valid_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t c);

// Pattern_White_Space, as the Rust lexer skips it.
bool is_rust_whitespace(char32_t c);
bool is_id_start(char32_t c);
bool is_id_continue(char32_t c);
// A whole identifier (`_` included), checked by the rules above.
bool is_identifier(std::string_view text);

// Approximations of `char::is_printable` and Grapheme_Extend, for `escape_debug`.
bool is_printable(char32_t c);
bool is_grapheme_extend(char32_t c);

// What `char::escape_debug` gives for each character of `text`, concatenated: the compiler
// writes doc comments this way into their `doc = "..."` literal.
std::string escape_debug(std::string_view text);
// The body of proc_macro's `Literal::string`: the same, with the apostrophe as it is.
std::string escape_string_literal(std::string_view text);

// NFC for the compositions of the approximation (a Latin letter plus one combining mark);
// other text is given back unchanged.
std::string nfc_normalize(std::string_view text);

}  // namespace quarvex::simhost
