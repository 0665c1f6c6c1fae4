// Printing streams: the text `to_string` answers (and tests compare), and a line-per-tree
// dump with spans for shape assertions.
#pragma once

#include <string>

#include "simhost/source_map.h"
#include "simhost/tokens.h"

namespace quarvex::simhost {

// Tokens separated by one space, except that a joint Punct is glued to a following Punct and
// a lifetime's `'` to its identifier. Parentheses and brackets hug their content, braces pad
// it with a space (`{ 7 }`), empty groups print `()`; invisible groups print only their
// content. Example: `# [doc = "x"] pub fn f () -> u8 { 7 }`.
std::string print_stream(const Stream& stream);

// A literal as it reads in source: prefix, quotes, `#`s and suffix around its symbol.
std::string print_literal(const Tree& literal);

// An identifier as printed: `r#` first when raw.
std::string print_ident(const Tree& ident);

// One line per tree, nested trees indented by two spaces:
//   Punct ':' Joint @1:1-1:2
//   Ident core @1:3-1:7
//   Group Brace @1:8-1:20
//     Literal Str "x" @1:9-1:12
std::string dump_stream(const Stream& stream, const SourceMap& sources);

}  // namespace quarvex::simhost
