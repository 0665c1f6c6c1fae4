/*
 * Recognises and reads single tokens for the grammar rules. The peeks work on cursor copies and
 * leave the input alone, while the parse functions move the input only once the whole token has
 * matched, so a failed read leaves the position for another rule to try. Peeking and parsing a
 * literal share one helper, which keeps their answers the same.
 */
#include "fuzz/previous_syntax/tokens.h"

#include "fuzz/previous_syntax/keywords.h"
#include "fuzz/previous_syntax/stack_guard.h"

namespace quarvex::previous_syntax {

namespace {

bool is_string_literal(const host::Literal& lit) {
  return lit.kind() == host::LitKind::Str || lit.kind() == host::LitKind::StrRaw;
}

// `-` directly before an integer or float literal reads as one negative literal.
std::optional<Cursor> negative_number(Cursor at) {
  // Yields the cursor past the number: `-1` ends after the `1`, while `-"a"` gives nothing because
  // only integers and floats take a sign.
  auto minus = at.punct();
  if (!minus || minus->first.as_char() != '-') return std::nullopt;
  auto lit = minus->second.literal();
  if (!lit) return std::nullopt;
  host::LitKind k = lit->first.kind();
  if (k != host::LitKind::Integer && k != host::LitKind::Float) return std::nullopt;
  return lit->second;
}

// The cursor past a literal as the literal rule reads it.
std::optional<Cursor> literal_end(Cursor at) {
  if (auto lit = at.literal()) return lit->second;
  // The booleans arrive as identifiers, so they are told by name.
  if (auto id = at.ident(); id && (id->first == "true" || id->first == "false")) {
    return id->second;
  }
  return negative_number(at);
}

}  // namespace

// Each character but the last must be joint with the one after it: for `->`, the `-` must be joint
// and a `>` must follow. The last one's spacing is not looked at, so `=` also matches the start of
// `==`. Empty text never matches.
bool peek_joint_punct(Cursor at, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto p = at.punct();
    if (!p || p->first.as_char() != text[i]) return false;
    if (i + 1 == text.size()) return true;
    if (p->first.spacing() != host::Spacing::Joint) return false;
    at = p->second;
  }
  return false;
}

bool TokenKind::peek_other(Cursor at) const {
  switch (kind) {
    case Kind::Keyword:
    case Kind::Punct:
    case Kind::Group:
      // These kinds get false here whatever the cursor holds.
      break;
    case Kind::Ident: {
      auto id = at.ident();
      return id && !is_reserved_word(id->first);
    }
    case Kind::AnyIdent:
      return at.ident().has_value();
    case Kind::Lifetime:
      return at.lifetime().has_value();
    case Kind::Literal:
      // Wider than the two kinds below: `true` and `-1` count here, but `-1` is no LitInt, which
      // looks at one literal token alone.
      return literal_end(at).has_value();
    case Kind::LitStr: {
      auto lit = at.literal();
      return lit && is_string_literal(lit->first);
    }
    case Kind::LitInt: {
      auto lit = at.literal();
      return lit && lit->first.kind() == host::LitKind::Integer;
    }
  }
  return false;
}

std::string TokenKind::display() const {
  switch (kind) {
    case Kind::Keyword:
    case Kind::Punct:
      return "`" + std::string(text) + "`";
    case Kind::Ident:
    case Kind::AnyIdent:
      return "identifier";
    case Kind::Lifetime:
      return "lifetime";
    case Kind::Literal:
      return "literal";
    case Kind::LitStr:
      return "string literal";
    case Kind::LitInt:
      return "integer literal";
    case Kind::Group:
      return std::string(delimiter_name(delimiter));
  }
  return {};
}

bool peek2(const Input& in, const TokenKind& kind) {
  // A second token inside an invisible group counts too.
  if (auto g = in.cursor().group(host::Delimiter::None)) {
    // A miss inside the group is not final: the second token as seen from the outer cursor is
    // tried next.
    if (auto second = in.cursor().enter(g->first).skip(); second && kind.peek(*second)) {
      return true;
    }
  }
  auto second = in.cursor().skip();
  return second && kind.peek(*second);
}

// Unlike `peek2`, this has no separate try inside an invisible group; it relies on `skip` alone.
bool peek3(const Input& in, const TokenKind& kind) {
  auto second = in.cursor().skip();
  if (!second) return false;
  auto third = second->skip();
  return third && kind.peek(*third);
}

Parsed<host::Ident> parse_ident(Input& in) {
  Cursor at = in.cursor();
  auto id = at.ident();
  if (!id) return in.error(message::kExpectedIdentifier);
  // A reserved word gets its own message naming the word, and stays unread.
  if (is_reserved_word(id->first)) {
    return in.error(std::string(message::kFoundKeyword) + "`" + std::string(id->first.name()) +
                    "`");
  }
  in.advance(id->second);
  return id->first;
}

Parsed<host::Ident> parse_any_ident(Input& in) {
  auto id = in.cursor().ident();
  if (!id) return in.error(message::kExpectedIdent);
  in.advance(id->second);
  return id->first;
}

Parsed<host::Span> parse_keyword(Input& in, std::string_view word) {
  auto id = in.cursor().ident();
  if (!id || !(id->first == word)) return in.error("expected `" + std::string(word) + "`");
  in.advance(id->second);
  return id->first.span();
}

Parsed<host::Span> parse_punct(Input& in, std::string_view text) {
  Cursor at = in.cursor();
  host::Span first = in.span();
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto p = at.punct();
    if (!p) break;
    // Errors point at the first punctuation even when a later character fails: reading `->` from
    // `-=` reports the span of `-`. With no punctuation at all, the span of the input stands.
    if (i == 0) first = p->first.span();
    if (p->first.as_char() != text[i]) break;
    if (i + 1 == text.size()) {
      in.advance(p->second);
      return first;
    }
    if (p->first.spacing() != host::Spacing::Joint) break;
    at = p->second;
  }
  return ParseError(first, "expected `" + std::string(text) + "`");
}

bool try_keyword(Input& in, std::string_view word) {
  auto id = in.cursor().ident();
  if (!id || !(id->first == word)) return false;
  in.advance(id->second);
  return true;
}

// Relies on `peek_punct` accepting only what `parse_punct` can read, since an error from the parse
// would be dropped and true still returned.
bool try_punct(Input& in, std::string_view text) {
  if (!peek_punct(in.cursor(), text)) return false;
  (void)parse_punct(in, text);
  return true;
}

Parsed<Lifetime> parse_lifetime(Input& in) {
  auto lt = in.cursor().lifetime();
  if (!lt) return in.error(message::kExpectedLifetime);
  in.advance(lt->second);
  return lt->first;
}

Status parse_literal(Input& in) {
  auto end = literal_end(in.cursor());
  if (!end) return in.error(message::kExpectedLiteral);
  in.advance(*end);
  return ok();
}

Parsed<host::Literal> parse_lit_str(Input& in) {
  auto lit = in.cursor().literal();
  if (!lit || !is_string_literal(lit->first)) return in.error(message::kExpectedStringLiteral);
  in.advance(lit->second);
  return lit->first;
}

Parsed<Input> parse_delimited(Input& in, host::Delimiter delimiter) {
  // Checked before the group is opened, because nested groups make the rules recurse and deep
  // input must end in an error, not a stack overflow.
  if (stack_exhausted(kParseStackReserve)) return nesting_too_deep(in);
  auto g = in.cursor().group(delimiter);
  if (!g) return in.error(expected_delimiter_message(delimiter));
  Input contents = Input::contents(in, g->first);
  // The outer input steps past the whole group at once. The caller reads the inside through the
  // returned input, and tokens left over there are not checked here.
  in.advance(g->second);
  return contents;
}

Parsed<GroupAt> parse_any_delimiter(Input& in) {
  auto g = in.cursor().any_group();
  // An invisible group has no delimiter in the source, so it is refused like a missing one.
  if (!g || g->first.delimiter == host::Delimiter::None) {
    return in.error(message::kExpectedDelimiter);
  }
  in.advance(g->second);
  return g->first;
}

Status parse_token_tree(Input& in) {
  auto next = in.cursor().token_tree();
  if (!next) return in.error("expected token tree");
  in.advance(*next);
  return ok();
}

}  // namespace quarvex::previous_syntax
