// Single tokens: what can be peeked for, how each kind is named in "expected ..." messages,
// and the rules that take one token (or one group) from an input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/token_model.h"
#include "syntax/always_inline.h"
#include "syntax/cursor.h"
#include "syntax/input.h"
#include "syntax/parse_error.h"
#include "syntax/stack_guard.h"
#include "syntax/token_code.h"

namespace quarvex::syntax {

// A word the grammar names, resolved to its code at compile time: `keyword("fn")` compiles
// only when "fn" has a code of its own.
struct Word {
  std::string_view text;
  TokenCode code;
  consteval Word(const char* word) : text(word), code(word_code(word)) {
    if (code == code::kIdent) throw "a word without a code: add it to kWords";
  }
};

// Punctuation of one to three characters, all but the last Joint, resolved at compile time:
// the codes of the joined characters, and the Alone code of the last (it may have either
// spacing).
struct PunctText {
  std::string_view text;
  std::array<TokenCode, 3> codes{};
  std::uint8_t length = 0;
  constexpr PunctText(std::string_view text_, std::array<TokenCode, 3> codes_, std::uint8_t n)
      : text(text_), codes(codes_), length(n) {}
  consteval PunctText(const char* punct) : text(punct) {
    if (text.empty() || text.size() > codes.size()) throw "punctuation of 1 to 3 characters";
    length = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      // `'` belongs to lifetimes and is never punctuation here.
      if (text[i] == '\'' || code::kPunctChars.find(text[i]) == std::string_view::npos) {
        throw "not a punctuation character";
      }
      codes[i] = i + 1 < text.size() ? punct_code(text[i], true) : punct_code(text[i], false);
    }
  }
};

// What the out-of-line readers of punctuation need of its text: four bytes, passed in a
// register, so that a caller keeps no text in memory around the call.
struct PunctCodes {
  std::array<TokenCode, 3> codes;
  std::uint8_t length;
  constexpr PunctCodes(const PunctText& text) : codes(text.codes), length(text.length) {}
};

// Something the grammar can peek for. An aggregate without defaults, so that a list of them
// costs nothing until it is written.
struct TokenKind {
  enum class Kind : std::uint8_t {
    Code,      // one code: a keyword (`text`), or a group (`delimiter`)
    Punct,     // `text`, matched by `codes`
    Ident,     // an identifier that is not a reserved word
    AnyIdent,  // any identifier
    Lifetime,
    Literal,  // a literal token, `true`, `false`, or a negative number
    LitStr,
    LitInt,
  };
  Kind kind;
  std::uint8_t length;  // Kind::Punct
  std::array<TokenCode, 3> codes;
  host::Delimiter delimiter;
  std::string_view text;

  bool peek(Cursor at) const;
  // How it reads in "expected X": "`fn`", "identifier", "parentheses", ...
  constexpr Fill named() const;
  PunctText punct() const;

  friend constexpr bool operator==(const TokenKind&, const TokenKind&) = default;

 private:
  // What a code alone does not decide (a lifetime's identifier, a negative number's literal),
  // after `peek` has rejected every miss inline.
  bool peek_other(Cursor at) const;
};

constexpr TokenKind keyword(Word word) {
  return {TokenKind::Kind::Code, 1, {word.code, 0, 0}, host::Delimiter::None, word.text};
}
constexpr TokenKind punct(PunctText text) {
  return {TokenKind::Kind::Punct, text.length, text.codes, host::Delimiter::None, text.text};
}
constexpr TokenKind group_of(host::Delimiter d) {
  return {TokenKind::Kind::Code, 1, {group_code(d), 0, 0}, d, {}};
}
constexpr TokenKind token_kind(TokenKind::Kind kind) {
  return {kind, 0, {0, 0, 0}, host::Delimiter::None, {}};
}
inline constexpr TokenKind kIdent = token_kind(TokenKind::Kind::Ident);
inline constexpr TokenKind kAnyIdent = token_kind(TokenKind::Kind::AnyIdent);
inline constexpr TokenKind kLifetime = token_kind(TokenKind::Kind::Lifetime);
inline constexpr TokenKind kLiteral = token_kind(TokenKind::Kind::Literal);
inline constexpr TokenKind kLitStr = token_kind(TokenKind::Kind::LitStr);
inline constexpr TokenKind kLitInt = token_kind(TokenKind::Kind::LitInt);
inline constexpr TokenKind kParen = group_of(host::Delimiter::Parenthesis);
inline constexpr TokenKind kBrace = group_of(host::Delimiter::Brace);
inline constexpr TokenKind kBracket = group_of(host::Delimiter::Bracket);
inline constexpr TokenKind kNoneGroup = group_of(host::Delimiter::None);

// Peeks as code comparisons, inline: the grammar names its keyword or punctuation as a
// constant, so a miss costs a comparison or two.
QUARVEX_ALWAYS_INLINE inline bool peek_keyword(Cursor at, Word word) {
  return at.code() == word.code;
}

inline PunctText TokenKind::punct() const {
  return PunctText(text, codes, length);
}

// Punctuation of several characters, all but the last Joint, each character looked through
// invisible groups. Inline where a rule peeks for a constant text: its codes fold into the
// comparisons at the call, and no text is kept in memory for a call.
template <class Text>
QUARVEX_ALWAYS_INLINE inline bool joint_punct_at(Cursor at, const Text& text) {
  const std::size_t last = text.length - 1;
  for (std::size_t i = 0; i < last; ++i) {
    const Cursor c = at.ignore_none();
    if (c.raw_code() != text.codes[i]) return false;
    at = c.next();
  }
  return alone(at.code()) == text.codes[last];
}
QUARVEX_ALWAYS_INLINE inline bool peek_joined(Cursor at, const PunctText& text) {
  return joint_punct_at(at, text);
}
// The same out of line, for peek_punct.
bool peek_joint_punct(Cursor at, PunctCodes text);

// Whether code `c` can be the first character of `text`: a miss is decided inline.
QUARVEX_ALWAYS_INLINE inline bool starts_punct(TokenCode c, const PunctText& text) {
  return text.length == 1 ? alone(c) == text.codes[0] : c == text.codes[0];
}

QUARVEX_ALWAYS_INLINE inline bool peek_punct(Cursor at, const PunctText& text) {
  const TokenCode c = at.code();
  if (text.length == 1) return alone(c) == text.codes[0];
  return c == text.codes[0] && peek_joint_punct(at, text);
}

// Whether the next token's code is in `set` (looking through invisible groups).
QUARVEX_ALWAYS_INLINE inline bool peek_any(Cursor at, TokenSet set) {
  return set.contains(at.code());
}

QUARVEX_ALWAYS_INLINE inline bool TokenKind::peek(Cursor at) const {
  switch (kind) {
    case Kind::Code:
      // An invisible group is not looked through: it is what is peeked for.
      return (codes[0] == code::kNoneGroup ? at.raw_code() : at.code()) == codes[0];
    case Kind::Punct:
      return peek_punct(at, punct());
    case Kind::Ident:
      return codes::kIdent.contains(at.code());
    case Kind::AnyIdent:
      return codes::kAnyIdent.contains(at.code());
    case Kind::LitStr:
      return codes::kStringLiteral.contains(at.code());
    case Kind::LitInt:
      return at.code() == literal_code(host::LitKind::Integer);
    case Kind::Literal: {
      const TokenCode c = at.code();
      if (codes::kLiteral.contains(c) || codes::kBoolLiteral.contains(c)) return true;
      return alone(c) == punct_code('-', false) && peek_other(at);  // a negative number
    }
    case Kind::Lifetime:
      return at.at_lifetime();
    default:
      return peek_other(at);
  }
}

QUARVEX_ALWAYS_INLINE constexpr Fill TokenKind::named() const {
  switch (kind) {
    case Kind::Code:
    case Kind::Punct:
      return Fill(Fill::Form::Named, codes);
    case Kind::Ident:
    case Kind::AnyIdent:
      return Fill(Fill::Form::Identifier, {});
    case Kind::Lifetime:
      return Fill(Fill::Form::Lifetime, {});
    case Kind::Literal:
      return Fill(Fill::Form::Literal, {});
    case Kind::LitStr:
      return Fill(Fill::Form::StringLiteral, {});
    case Kind::LitInt:
      return Fill(Fill::Form::IntegerLiteral, {});
  }
  return Fill();
}

// Peeks at the next token, at the one after it, and at the third.
QUARVEX_ALWAYS_INLINE inline bool peek(const Input& in, const TokenKind& kind) {
  return kind.peek(in.cursor());
}
// The second token when the first is an invisible group: it may lie inside the group.
bool peek2_at_invisible_group(const Input& in, const TokenKind& kind);
QUARVEX_ALWAYS_INLINE inline bool peek2(const Input& in, const TokenKind& kind) {
  if (in.cursor().raw_code() == code::kNoneGroup) return peek2_at_invisible_group(in, kind);
  auto second = in.cursor().skip();
  return second && kind.peek(*second);
}
bool peek3(const Input& in, const TokenKind& kind);

// The identifier rule: an identifier that is not a reserved word.
Parsed<host::Ident> parse_ident_here(Input& in);
QUARVEX_ALWAYS_INLINE inline Parsed<host::Ident> parse_ident(Input& in) {
  // An identifier where it stands is decided at the call.
  if (const Cursor c = in.cursor(); codes::kIdent.contains(c.raw_code())) {
    in.advance(c.next_sibling());
    return c.buffer()->ident(c.pos());
  }
  return parse_ident_here(in);
}
// Any identifier, reserved words included.
Parsed<host::Ident> parse_any_ident_here(Input& in);
QUARVEX_ALWAYS_INLINE inline Parsed<host::Ident> parse_any_ident(Input& in) {
  if (const Cursor c = in.cursor(); codes::kAnyIdent.contains(c.raw_code())) {
    in.advance(c.next_sibling());
    return c.buffer()->ident(c.pos());
  }
  return parse_any_ident_here(in);
}
// A keyword; gives its span.
Parsed<host::Span> parse_keyword_here(Input& in, Word word);
QUARVEX_ALWAYS_INLINE inline Parsed<host::Span> parse_keyword(Input& in, Word word) {
  // The keyword where it stands, not inside an invisible group: decided at the call.
  if (const Cursor c = in.cursor(); c.raw_code() == word.code) {
    in.advance(c.next());
    return c.span();
  }
  return parse_keyword_here(in, word);
}
// Punctuation of one or more characters; gives the span of its first character.
Parsed<host::Span> parse_punct_here(Input& in, PunctCodes text);
QUARVEX_ALWAYS_INLINE inline Parsed<host::Span> parse_punct(Input& in, const PunctText& text) {
  // One or two characters where they stand, the common cases, are decided at the call.
  const Cursor c = in.cursor();
  if (text.length == 1 && alone(c.raw_code()) == text.codes[0]) {
    in.advance(c.next());
    return c.span();
  }
  if (text.length == 2 && c.raw_code() == text.codes[0]) {
    if (const Cursor second = c.next(); alone(second.raw_code()) == text.codes[1]) {
      in.advance(second.next());
      return c.span();
    }
  }
  return parse_punct_here(in, text);
}
// Optional forms: consume the token when it is there.
bool try_keyword_here(Input& in, Word word);
QUARVEX_ALWAYS_INLINE inline bool try_keyword(Input& in, Word word) {
  const Cursor c = in.cursor();
  if (c.raw_code() == word.code) {
    in.advance(c.next());
    return true;
  }
  // Only an invisible group can still hold the keyword.
  return c.raw_code() == code::kNoneGroup && try_keyword_here(in, word);
}
bool try_punct_here(Input& in, PunctCodes text);
QUARVEX_ALWAYS_INLINE inline bool try_punct(Input& in, const PunctText& text) {
  return starts_punct(in.cursor().code(), text) && try_punct_here(in, text);
}

Parsed<Lifetime> parse_lifetime(Input& in);
// A literal as the grammar's literal rule reads it (also `true`, `false`, `-1`).
Status parse_literal_here(Input& in);
QUARVEX_ALWAYS_INLINE inline Status parse_literal(Input& in) {
  // A literal token or `true`/`false` where it stands is decided at the call.
  if (const Cursor c = in.cursor();
      codes::kLiteral.contains(c.raw_code()) || codes::kBoolLiteral.contains(c.raw_code())) {
    in.advance(c.next());
    return ok();
  }
  return parse_literal_here(in);
}
Parsed<host::Literal> parse_lit_str(Input& in);

// The error of a group that is not there. Out of line: its bytes then need no room in the
// frame of a rule that enters a group.
[[gnu::cold, gnu::noinline]] Parsed<Input> missing_delimiter(const Input& in,
                                                             host::Delimiter delimiter);
// Enters a group with this delimiter; its input records its leftovers when it goes away.
// Inline: the input is built where the rule keeps it, with no call and no copy of the result.
QUARVEX_ALWAYS_INLINE inline Parsed<Input> parse_delimited(Input& in, host::Delimiter delimiter) {
  if (stack_exhausted(kParseStackReserve)) return result_too_deep<Input>(in);
  // The group's code decides; only the position is needed to enter it.
  const Cursor c = delimiter == host::Delimiter::None ? in.cursor() : in.cursor().ignore_none();
  if (c.raw_code() != group_code(delimiter)) return missing_delimiter(in, delimiter);
  in.advance(c.next_sibling());
  return Input::contents(in, c.pos());
}
// A whole group of any visible delimiter, not entered (macro arguments and the like).
Parsed<GroupAt> parse_any_delimiter(Input& in);
// Any one token tree.
Status parse_token_tree(Input& in);

}  // namespace quarvex::syntax
