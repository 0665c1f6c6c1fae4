// Single tokens: what can be peeked for, how each kind is named in "expected ..." messages,
// and the rules that take one token (or one group) from an input.
#pragma once

#include <string>
#include <string_view>

#include "host/token_model.h"
#include "fuzz/previous_syntax/cursor.h"
#include "fuzz/previous_syntax/input.h"
#include "fuzz/previous_syntax/parse_error.h"

namespace quarvex::previous_syntax {

// Something the grammar can peek for.
struct TokenKind {
  enum class Kind : std::uint8_t {
    Keyword,   // `text`, compared with the identifier as printed
    Punct,     // `text`, one or more characters, all but the last Joint
    Ident,     // an identifier that is not a reserved word
    AnyIdent,  // any identifier
    Lifetime,
    Literal,  // a literal token, `true`, `false`, or a negative number
    LitStr,
    LitInt,
    Group,  // by delimiter
  };
  Kind kind;
  std::string_view text{};
  host::Delimiter delimiter = host::Delimiter::None;

  bool peek(Cursor at) const;
  // How it reads in "expected X": "`fn`", "identifier", "parentheses", ...
  std::string display() const;

 private:
  // Everything but keywords, punctuation and groups, which are peeked inline.
  bool peek_other(Cursor at) const;
};

constexpr TokenKind keyword(std::string_view word) {
  return {TokenKind::Kind::Keyword, word};
}
constexpr TokenKind punct(std::string_view text) {
  return {TokenKind::Kind::Punct, text};
}
constexpr TokenKind group_of(host::Delimiter d) {
  return {TokenKind::Kind::Group, {}, d};
}
inline constexpr TokenKind kIdent{TokenKind::Kind::Ident};
inline constexpr TokenKind kAnyIdent{TokenKind::Kind::AnyIdent};
inline constexpr TokenKind kLifetime{TokenKind::Kind::Lifetime};
inline constexpr TokenKind kLiteral{TokenKind::Kind::Literal};
inline constexpr TokenKind kLitStr{TokenKind::Kind::LitStr};
inline constexpr TokenKind kLitInt{TokenKind::Kind::LitInt};
inline constexpr TokenKind kParen = group_of(host::Delimiter::Parenthesis);
inline constexpr TokenKind kBrace = group_of(host::Delimiter::Brace);
inline constexpr TokenKind kBracket = group_of(host::Delimiter::Bracket);
inline constexpr TokenKind kNoneGroup = group_of(host::Delimiter::None);

// Inline, because most peeks name their keyword or punctuation as a constant: the kind's
// switch folds away and a miss costs a few comparisons.
[[gnu::always_inline]] inline bool peek_keyword(Cursor at, std::string_view word) {
  auto* id = at.ignore_none().get<host::Ident>();
  return id != nullptr && *id == word;
}

// Punctuation of several characters, all but the last Joint.
bool peek_joint_punct(Cursor at, std::string_view text);

[[gnu::always_inline]] inline bool peek_punct(Cursor at, std::string_view text) {
  auto* p = at.ignore_none().get<host::Punct>();
  // `'` belongs to lifetimes and is never punctuation here.
  if (p == nullptr || text.empty() || p->as_char() != text[0] || text[0] == '\'') return false;
  return text.size() == 1 || peek_joint_punct(at, text);
}

[[gnu::always_inline]] inline bool TokenKind::peek(Cursor at) const {
  switch (kind) {
    case Kind::Keyword:
      return peek_keyword(at, text);
    case Kind::Punct:
      return peek_punct(at, text);
    case Kind::Group:
      return at.group(delimiter).has_value();
    default:
      return peek_other(at);
  }
}

// Peeks at the next token, at the one after it, and at the third.
[[gnu::always_inline]] inline bool peek(const Input& in, const TokenKind& kind) {
  return kind.peek(in.cursor());
}
bool peek2(const Input& in, const TokenKind& kind);
bool peek3(const Input& in, const TokenKind& kind);

// The identifier rule: an identifier that is not a reserved word.
Parsed<host::Ident> parse_ident(Input& in);
// Any identifier, reserved words included.
Parsed<host::Ident> parse_any_ident(Input& in);
// A keyword; gives its span.
Parsed<host::Span> parse_keyword(Input& in, std::string_view word);
// Punctuation of one or more characters; gives the span of its first character.
Parsed<host::Span> parse_punct(Input& in, std::string_view text);
// Optional forms: consume the token when it is there.
bool try_keyword(Input& in, std::string_view word);
bool try_punct(Input& in, std::string_view text);

Parsed<Lifetime> parse_lifetime(Input& in);
// A literal as the grammar's literal rule reads it (also `true`, `false`, `-1`).
Status parse_literal(Input& in);
Parsed<host::Literal> parse_lit_str(Input& in);

// Enters a group with this delimiter; its input records its leftovers when it goes away.
Parsed<Input> parse_delimited(Input& in, host::Delimiter delimiter);
// A whole group of any visible delimiter, not entered (macro arguments and the like).
Parsed<GroupAt> parse_any_delimiter(Input& in);
// Any one token tree.
Status parse_token_tree(Input& in);

}  // namespace quarvex::previous_syntax
