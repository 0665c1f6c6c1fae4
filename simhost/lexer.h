// A Rust lexer for test sources: text to token trees with real spans, the way the compiler
// hands tokens to a proc macro (operators split into Puncts with their spacing, lifetimes as
// a joint `'` plus an identifier, doc comments as `#[doc = "..."]`, comments dropped).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "simhost/tokens.h"

namespace quarvex::simhost {

struct LexOptions {
  // `«` and `»` open and close a None-delimited group, so tests can write `«name»`.
  bool invisible_groups = false;
  // When set, every token and delimiter gets this span (the compiler's `from_str`).
  std::optional<SpanData> override_span;
};

struct LexError {
  std::string message;
  SpanData span;
};

struct LexResult {
  Stream trees;
  std::optional<LexError> error;
  bool ok() const { return !error.has_value(); }
};

// Lexes the text of file `file`; spans are byte ranges into `text`.
LexResult lex(std::string_view text, std::uint32_t file, const LexOptions& options = {});

// The compiler's `literal_from_str`: exactly one literal, optionally a negated number, with
// nothing around it, at `call_site`; else the compiler's error text (releases before the flat
// bridge's text drop it).
std::variant<Tree, std::string> parse_literal(std::string_view text, const SpanData& call_site);

}  // namespace quarvex::simhost
