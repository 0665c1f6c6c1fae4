#include "syntax/tokens.h"

#include "syntax/keywords.h"
#include "syntax/stack_guard.h"

namespace quarvex::syntax {

namespace {

using codes::kStringLiteral;
constexpr TokenSet kNumber = {literal_code(host::LitKind::Integer),
                              literal_code(host::LitKind::Float)};
constexpr TokenSet kLiteralStart = codes::kLiteral | codes::kBoolLiteral | punct_set("-");

// The cursor past a literal as the literal rule reads it: a literal token, `true`, `false`,
// or `-` directly before an integer or float literal.
std::optional<Cursor> literal_end(Cursor at) {
  const Cursor c = at.ignore_none();
  const TokenCode k = c.raw_code();
  if (!kLiteralStart.contains(k)) return std::nullopt;
  const Cursor next = c.next();
  if (!is_punct_code(k)) return next;
  if (!kNumber.contains(next.code())) return std::nullopt;
  return next.next();
}

}  // namespace

namespace {
// The walk that looks through invisible groups between the characters.
[[gnu::noinline]] bool joint_punct_through_groups(Cursor at, PunctCodes text) {
  return joint_punct_at(at, text);
}
}  // namespace

bool peek_joint_punct(Cursor at, PunctCodes text) {
  // Characters side by side, with no invisible group or end among them, are told by the codes
  // at consecutive positions: each a token, read where it stands.
  const TokenBuffer& buffer = *at.buffer();
  const std::size_t last = text.length - 1;
  for (std::size_t i = 0;; ++i) {
    const TokenCode c = buffer.code(at.pos() + static_cast<std::uint32_t>(i));
    if (c == code::kEnd || c == code::kNoneGroup) return joint_punct_through_groups(at, text);
    if (i == last) return alone(c) == text.codes[last];
    if (c != text.codes[i]) return false;
  }
}

bool TokenKind::peek_other(Cursor at) const {
  switch (kind) {
    case Kind::Code:
    case Kind::Punct:
    case Kind::Ident:
      break;
    case Kind::AnyIdent:
      return codes::kAnyIdent.contains(at.code());
    case Kind::Lifetime:
      return at.at_lifetime();
    case Kind::Literal:
      return literal_end(at).has_value();
    case Kind::LitStr:
      return kStringLiteral.contains(at.code());
    case Kind::LitInt:
      return at.code() == literal_code(host::LitKind::Integer);
  }
  return false;
}

bool peek2_at_invisible_group(const Input& in, const TokenKind& kind) {
  // A second token inside the group counts too.
  if (auto g = in.cursor().group(host::Delimiter::None)) {
    if (auto second = in.cursor().inside(g->first).skip(); second && kind.peek(*second)) {
      return true;
    }
  }
  auto second = in.cursor().skip();
  return second && kind.peek(*second);
}

bool peek3(const Input& in, const TokenKind& kind) {
  auto second = in.cursor().skip();
  if (!second) return false;
  auto third = second->skip();
  return third && kind.peek(*third);
}

Parsed<host::Ident> parse_ident_here(Input& in) {
  const Cursor c = in.cursor().ignore_none();
  const TokenCode k = c.raw_code();
  if (codes::kIdent.contains(k)) {
    in.advance(c.next());
    return c.buffer()->ident(c.pos());
  }
  if (!codes::kAnyIdent.contains(k)) return in.error(MessageKind::ExpectedIdentifier);
  // A reserved word's code names it: the message needs no copy of the identifier.
  return in.error(Message(MessageKind::FoundKeyword, Fill(Fill::Form::Text, {k, 0, 0})));
}

Parsed<host::Ident> parse_any_ident_here(Input& in) {
  const Cursor c = in.cursor().ignore_none();
  if (!codes::kAnyIdent.contains(c.raw_code())) return in.error(MessageKind::ExpectedIdent);
  in.advance(c.next_sibling());
  return c.buffer()->ident(c.pos());
}

Parsed<host::Span> parse_keyword_here(Input& in, Word word) {
  const Cursor c = in.cursor().ignore_none();
  if (c.raw_code() != word.code) {
    return in.error(
        Message(MessageKind::ExpectedKeyword, Fill(Fill::Form::Text, {word.code, 0, 0})));
  }
  in.advance(c.next());
  return c.span();
}

// The cursor past punctuation `text` at `at`, or nothing; inline in the rules below.
namespace {
QUARVEX_ALWAYS_INLINE inline std::optional<Cursor> punct_end(Cursor at, PunctCodes text) {
  const std::size_t last = text.length - 1;
  for (std::size_t i = 0;; ++i) {
    const Cursor c = at.ignore_none();
    if (i == last) {
      if (alone(c.raw_code()) != text.codes[last]) return std::nullopt;
      return c.next();
    }
    if (c.raw_code() != text.codes[i]) return std::nullopt;
    at = c.next();
  }
}
}  // namespace

Parsed<host::Span> parse_punct_here(Input& in, PunctCodes text) {
  const Cursor c = in.cursor().ignore_none();
  if (auto end = punct_end(c, text)) {
    in.advance(*end);
    return c.span();
  }
  // The error stands at the first character when there is punctuation, else at the token.
  const host::Span first = c.punct() ? c.span() : in.span();
  return ParseError(first, Message(MessageKind::ExpectedPunct, Fill(Fill::Form::Text, text.codes)));
}

bool try_keyword_here(Input& in, Word word) {
  const Cursor c = in.cursor().ignore_none();
  if (c.raw_code() != word.code) return false;
  in.advance(c.next());
  return true;
}

bool try_punct_here(Input& in, PunctCodes text) {
  auto end = punct_end(in.cursor(), text);
  if (!end) return false;
  in.advance(*end);
  return true;
}

Parsed<Lifetime> parse_lifetime(Input& in) {
  auto lt = in.cursor().lifetime();
  if (!lt) return in.error(MessageKind::ExpectedLifetime);
  in.advance(lt->second);
  return lt->first;
}

Status parse_literal_here(Input& in) {
  auto end = literal_end(in.cursor());
  if (!end) return in.error(MessageKind::ExpectedLiteral);
  in.advance(*end);
  return ok();
}

Parsed<host::Literal> parse_lit_str(Input& in) {
  auto lit = in.cursor().literal();
  if (!lit || !kStringLiteral.contains(in.cursor().code())) {
    return in.error(MessageKind::ExpectedStringLiteral);
  }
  in.advance(lit->second);
  return lit->first;
}

Parsed<Input> missing_delimiter(const Input& in, host::Delimiter delimiter) {
  return in.error(expected_delimiter_message(delimiter));
}

Parsed<GroupAt> parse_any_delimiter(Input& in) {
  auto g = in.cursor().any_group();
  if (!g || g->first.delimiter == host::Delimiter::None) {
    return in.error(MessageKind::ExpectedDelimiter);
  }
  in.advance(g->second);
  return g->first;
}

Status parse_token_tree(Input& in) {
  auto next = in.cursor().token_tree();
  if (!next) return in.error(MessageKind::ExpectedTokenTree);
  in.advance(*next);
  return ok();
}

}  // namespace quarvex::syntax
