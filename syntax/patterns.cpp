// Patterns: identifiers, wildcards, literals and ranges, references, tuples, slices, paths
// with struct or tuple-struct fields, macro invocations, `box` and `const` blocks, and
// or-patterns.
#include <cstdint>

#include "syntax/grammar.h"
#include "syntax/keywords.h"
#include "syntax/peeked.h"
#include "syntax/stack_guard.h"

namespace quarvex::syntax {

namespace {

PatShape shape(PatShape::Kind kind) {
  PatShape p;
  p.kind = kind;
  return p;
}

// What makes more of a pattern than a lone binding: a path going on after the name (the
// tokens `path_follows_ident` looks for) and `@`; and in a pattern with alternatives, `|`.
constexpr TokenSet kBindingGoesOn =
    punct_set("!@") |
    TokenSet{punct_code(':', true), punct_code('.', true), code::kBrace, code::kParen};
constexpr TokenSet kAlternativeGoesOn = kBindingGoesOn | punct_set("|");
constexpr TokenSet kNothing = {};
constexpr TokenSet kBar = punct_set("|");
constexpr TokenCode kBarAlone = punct_code('|', false);
constexpr TokenCode kBarJoint = punct_code('|', true);
constexpr TokenCode kRef = word_code("ref");

// The commonest patterns, decided by their codes before the rule's alternatives: a lone binding
// (`x`, `mut x`, `ref x`, `ref mut x`) that no code of `more` follows, which the identifier
// pattern reads as it stands. Plain tokens only, as for a path's lone name.
QUARVEX_ALWAYS_INLINE inline bool try_lone_binding(Input& in, const TokenSet& more) {
  const Cursor at = in.cursor();
  const TokenBuffer* buffer = at.buffer();
  std::uint32_t name = at.pos();
  if (buffer->code(name) == kRef) ++name;
  if (buffer->code(name) == code::kMut) ++name;
  if (!codes::kIdent.contains(buffer->code(name))) return false;
  if (!ends_plainly(at, name + 1, more)) return false;
  in.advance(Cursor::at_token(buffer, name + 1, at.scope()));
  return true;
}

// A literal (`0`, `b'x'`) that `..` does not follow, or a closed range of two literals
// (`b'0'..=b'9'`), that no code of `more` follows: what the literal and range rules read there.
QUARVEX_ALWAYS_INLINE inline bool try_plain_literal(Input& in, const TokenSet& more) {
  const Cursor at = in.cursor();
  const TokenBuffer* buffer = at.buffer();
  std::uint32_t last = at.pos();
  if (!codes::kLiteral.contains(buffer->code(last))) return false;
  if (buffer->code(last + 1) == code::kDotJoint) {
    if (buffer->code(last + 2) != code::kDotJoint ||
        alone(buffer->code(last + 3)) != code::kEquals ||
        !codes::kLiteral.contains(buffer->code(last + 4))) {
      return false;
    }
    last += 4;
  }
  if (!ends_plainly(at, last + 1, more)) return false;
  in.advance(Cursor::at_token(buffer, last + 1, at.scope()));
  return true;
}

constexpr TokenCode kUnderscore = word_code("_");

// `_` where it stands, which no code of `more` follows: the wildcard pattern, which nothing
// after it continues.
QUARVEX_ALWAYS_INLINE inline bool try_plain_wildcard(Input& in, const TokenSet& more) {
  const Cursor at = in.cursor();
  if (at.raw_code() != kUnderscore) return false;
  if (!ends_plainly(at, at.pos() + 1, more)) return false;
  in.advance(Cursor::at_token(at.buffer(), at.pos() + 1, at.scope()));
  return true;
}

// The patterns that PatternNoTopAlt decides by their codes, as it reads them: a lone binding,
// a plain literal or closed range of literals, and `_`. Gives whether one was taken, and sets
// `kind` to its shape's kind then.
QUARVEX_ALWAYS_INLINE inline bool try_simple_pattern(Input& in, PatShape::Kind& kind) {
  if (try_lone_binding(in, kBindingGoesOn)) {
    kind = PatShape::Kind::Ident;
    return true;
  }
  kind = PatShape::Kind::Other;
  return try_plain_literal(in, kNothing) || try_plain_wildcard(in, kNothing);
}

// The alternatives of RangePatternBound; `look` peeks for the ones that the failure names.
enum class BoundStart : std::uint8_t { Literal, Path, Const, None };
template <class Look>
BoundStart range_bound_start(Look& look) {
  if (look.peek(kLiteral)) return BoundStart::Literal;
  if (look.peek(kIdent) || look.peek(punct("::")) || look.peek(punct("<")) ||
      look.peek(keyword("self")) || look.peek(keyword("Self")) || look.peek(keyword("super")) ||
      look.peek(keyword("crate"))) {
    return BoundStart::Path;
  }
  if (look.peek(keyword("const"))) return BoundStart::Const;
  return BoundStart::None;
}

// Peeks without recording: the alternatives are listed only once all of them failed.
struct PlainPeek {
  const Input& in;
  bool peek(const TokenKind& kind) const { return kind.peek(in.cursor()); }
};

// Whether a range pattern ends here, without an upper bound.
bool range_bound_absent(const Input& in) {
  // The first tokens of the ends below: anything else is a bound, or nothing a range takes.
  static constexpr TokenSet kEndStart = punct_set("|=:,;") | words_set({"if"});
  if (in.is_empty()) return true;
  if (!peek_any(in.cursor(), kEndStart)) return false;
  return peek_punct(in.cursor(), "|") || peek_punct(in.cursor(), "=") ||
         (peek_punct(in.cursor(), ":") && !peek_punct(in.cursor(), "::")) ||
         peek_punct(in.cursor(), ",") || peek_punct(in.cursor(), ";") || peek(in, keyword("if"));
}

// RangePatternBound, or nothing where the range ends.
Parsed<bool> try_range_bound(Input& in) {
  if (range_bound_absent(in)) return false;
  PlainPeek plain{in};
  switch (range_bound_start(plain)) {
    case BoundStart::Literal:
      QUARVEX_TRY(parse_literal(in));
      return true;
    case BoundStart::Path:
      QUARVEX_TRY(parse_outer_attributes(in));
      QUARVEX_TRY(parse_qualified_path(in, true));
      return true;
    case BoundStart::Const:
      QUARVEX_TRY(parse_outer_attributes(in));
      QUARVEX_TRY(parse_keyword(in, "const"));
      QUARVEX_TRY(parse_block(in, true));
      return true;
    case BoundStart::None:
      break;
  }
  Lookahead look(in);
  (void)range_bound_start(look);
  return look.error();
}

// The rest of a range pattern after its start (or none).
Parsed<PatShape> parse_range_rest(Input& in, bool has_start) {
  auto limits = parse_range_limits(in, true);
  if (!limits) return std::move(limits).error();
  auto end = try_range_bound(in);
  if (!end) return std::move(end).error();
  if (limits->closed && !*end) return in.error(MessageKind::ExpectedRangeUpperBound);
  if (has_start && *end) return shape(PatShape::Kind::Other);
  PatShape p = shape(PatShape::Kind::OpenRange);
  p.range_first = limits->first;
  p.range_last = limits->last;
  return p;
}

// `..`, `..=`, `..X`: a rest pattern or a range without a start.
Parsed<PatShape> parse_half_open_range(Input& in) {
  auto limits = parse_range_limits(in, false);
  if (!limits) return std::move(limits).error();
  auto end = try_range_bound(in);
  if (!end) return std::move(end).error();
  if (*end) {
    PatShape p = shape(PatShape::Kind::OpenRange);
    p.range_first = limits->first;
    p.range_last = limits->last;
    return p;
  }
  if (limits->closed) return in.error(MessageKind::ExpectedRangeUpperBound);
  return shape(PatShape::Kind::Rest);
}

// A comma-separated list of patterns inside a group, to its end.
Status parse_pattern_list(Input& in) {
  return parse_terminated(in, parse_pattern_multi_with_leading_vert);
}

// StructPatternField : (TupleIndex | IDENTIFIER) `:` Pattern | `ref`? `mut`? IDENTIFIER
Status parse_field_pattern(Input& in) {
  bool boxed = try_keyword(in, "box");
  bool by_ref = try_keyword(in, "ref");
  bool mutable_ = try_keyword(in, "mut");
  bool named = true;
  if (boxed || by_ref || mutable_) {
    QUARVEX_TRY(parse_ident(in));
  } else {
    auto member = parse_member(in);
    if (!member) return std::move(member).error();
    named = *member;
  }
  if ((!boxed && !by_ref && !mutable_ && peek_punct(in.cursor(), ":")) || !named) {
    QUARVEX_TRY(parse_punct(in, ":"));
    QUARVEX_TRY(parse_pattern_multi_with_leading_vert(in));
  }
  return ok();
}

// StructPattern's fields `{ ... }`
Status parse_struct_fields(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Brace);
  if (!content) return std::move(content).error();
  Input& fields = *content;
  while (!fields.is_empty()) {
    QUARVEX_TRY(parse_outer_attributes(fields));
    if (peek_punct(fields.cursor(), "..")) {
      QUARVEX_TRY(parse_punct(fields, ".."));
      break;
    }
    QUARVEX_TRY(parse_field_pattern(fields));
    if (fields.is_empty()) break;
    QUARVEX_TRY(parse_punct(fields, ","));
  }
  return ok();
}

// What the pattern list reads as a whole from one token: a lone binding, literal or `_`.
constexpr TokenSet kLoneElements = codes::kIdent | codes::kLiteral | TokenSet{kUnderscore};

// `(` Element `)` of plain tokens whose one element a lone token decides, as `Some(x)`:
// decided by the codes of the group's level, which is filled here as entering the group fills
// it. Anything else (and a stack too deep to enter the group) is left to the rule.
QUARVEX_ALWAYS_INLINE inline bool try_one_plain_element(Input& in) {
  const Cursor at = in.cursor();
  if (at.raw_code() != code::kParen || stack_exhausted(kParseStackReserve)) return false;
  const TokenBuffer::Contents inside = in.read().buffer().contents(at.pos());
  if (inside.end != inside.first + 1) return false;
  if (!kLoneElements.contains(at.buffer()->code(inside.first))) return false;
  in.advance(at.next_sibling());
  return true;
}

// What follows the path of a path pattern: a macro's `!`, fields, or a range's `..`.
Parsed<PatShape> parse_path_pattern_rest(Input& in, const PathShape& path) {
  if (!path.qself && at_macro_bang(in.cursor()) && path.mod_style) {
    QUARVEX_TRY(parse_punct(in, "!"));
    QUARVEX_TRY(parse_any_delimiter(in));
    return shape(PatShape::Kind::Other);
  }
  if (try_one_plain_element(in)) return shape(PatShape::Kind::Other);
  if (peek(in, kBrace)) {
    QUARVEX_TRY(parse_struct_fields(in));
  } else if (peek(in, kParen)) {
    auto content = parse_delimited(in, host::Delimiter::Parenthesis);
    if (!content) return std::move(content).error();
    QUARVEX_TRY(parse_pattern_list(*content));
  } else if (peek_punct(in.cursor(), "..")) {
    return parse_range_rest(in, true);
  }
  return shape(PatShape::Kind::Other);
}

// PathPattern, StructPattern, TupleStructPattern, MacroInvocation, or a range from a path.
Parsed<PatShape> parse_path_pattern(Input& in) {
  auto path = parse_qualified_path(in, true);
  if (!path) return std::move(path).error();
  return parse_path_pattern_rest(in, *path);
}

// IdentifierPattern : `ref`? `mut`? IDENTIFIER (`@` PatternNoTopAlt)?
Parsed<PatShape> parse_ident_pattern(Input& in) {
  (void)try_keyword(in, "ref");
  (void)try_keyword(in, "mut");
  if (peek(in, keyword("self"))) {
    QUARVEX_TRY(parse_any_ident(in));
  } else {
    QUARVEX_TRY(take_ident(in));
  }
  if (peek_punct(in.cursor(), "@")) {
    QUARVEX_TRY(parse_punct(in, "@"));
    QUARVEX_TRY(parse_pattern_single(in));
    return shape(PatShape::Kind::Other);
  }
  return shape(PatShape::Kind::Ident);
}

// TuplePattern / GroupedPattern
Status parse_paren_or_tuple_pattern(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Parenthesis);
  if (!content) return std::move(content).error();
  return parse_pattern_list(*content);
}

// SlicePattern : `[` SlicePatternItems? `]`
Status parse_slice_pattern(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Bracket);
  if (!content) return std::move(content).error();
  Input& items = *content;
  while (!items.is_empty()) {
    auto item = parse_pattern_multi_with_leading_vert(items);
    if (!item) return std::move(item).error();
    if (item->kind == PatShape::Kind::OpenRange) {
      return ParseError(item->range_first, item->range_last, MessageKind::RangeInSlicePattern);
    }
    if (items.is_empty()) break;
    QUARVEX_TRY(parse_punct(items, ","));
  }
  return ok();
}

// A literal pattern, or a range that starts with a literal or a `const` block.
Parsed<PatShape> parse_literal_or_range(Input& in) {
  QUARVEX_TRY(try_range_bound(in));
  if (peek_punct(in.cursor(), "..")) return parse_range_rest(in, true);
  return shape(PatShape::Kind::Other);
}

}  // namespace

namespace {

// Whether the token after an identifier makes it the start of a path pattern: `::`, `!`,
// `{`, `(` or `..`. Most identifiers are bindings, followed by none of them: one lookup at
// the second token decides that.
bool path_follows_ident(const Input& in) {
  static constexpr TokenSet kAfterPath =
      punct_set("!") |
      TokenSet{punct_code(':', true), punct_code('.', true), code::kBrace, code::kParen};
  // A second token inside an invisible group counts too; peek2 looks there. Otherwise the
  // identifier stands at the position itself, and the second token is the next one.
  if (in.cursor().raw_code() != code::kNoneGroup) {
    const Cursor second = in.cursor().next();
    const TokenCode c = second.code();
    if (!kAfterPath.contains(c)) return false;
    // `::` and `..` take a second character; `!`, `{` and `(` are the whole token.
    if (c == code::kColonJoint) return alone(second.next().code()) == code::kColon;
    if (c == code::kDotJoint) return alone(second.next().code()) == code::kDot;
    return true;
  }
  return peek2(in, punct("::")) || peek2(in, punct("!")) || peek2(in, kBrace) ||
         peek2(in, kParen) || peek2(in, punct(".."));
}

enum class PatternStart : std::uint8_t {
  Path,
  Wildcard,
  Box,
  LiteralOrRange,
  Ident,
  Reference,
  Paren,
  Slice,
  HalfOpenRange,
  None,
};

// Which alternative of PatternNoTopAlt the tokens begin; `look` peeks for the ones that the
// failure names, in this order.
template <class Look>
PatternStart pattern_start(const Input& in, Look& look) {
  if ((look.peek(kIdent) && path_follows_ident(in)) ||
      (peek(in, keyword("self")) && peek2(in, punct("::"))) || look.peek(punct("::")) ||
      look.peek(punct("<")) || peek(in, keyword("Self")) || peek(in, keyword("super")) ||
      peek(in, keyword("crate"))) {
    return PatternStart::Path;
  }
  if (look.peek(keyword("_"))) return PatternStart::Wildcard;
  if (peek(in, keyword("box"))) return PatternStart::Box;
  if (peek_punct(in.cursor(), "-") || look.peek(kLiteral) || look.peek(keyword("const"))) {
    return PatternStart::LiteralOrRange;
  }
  if (look.peek(keyword("ref")) || look.peek(keyword("mut")) || peek(in, keyword("self")) ||
      peek(in, kIdent)) {
    return PatternStart::Ident;
  }
  if (look.peek(punct("&"))) return PatternStart::Reference;
  if (look.peek(kParen)) return PatternStart::Paren;
  if (look.peek(kBracket)) return PatternStart::Slice;
  if (look.peek(punct("..")) && !peek_punct(in.cursor(), "...")) return PatternStart::HalfOpenRange;
  if (look.peek(keyword("const"))) return PatternStart::LiteralOrRange;
  return PatternStart::None;
}

// ReferencePattern : (`&` | `&&`) `mut`? PatternWithoutRange
Parsed<PatShape> parse_reference_pattern(Input& in) {
  QUARVEX_TRY(parse_punct(in, "&"));
  (void)try_keyword(in, "mut");
  QUARVEX_TRY(parse_pattern_single(in));
  return shape(PatShape::Kind::Other);
}

// The alternatives of the tokens no code has decided, listed when none fits.
[[gnu::cold, gnu::noinline]] ParseError pattern_start_error(const Input& in) {
  Lookahead look(in);
  (void)pattern_start(in, look);
  return look.error();
}

// PatternNoTopAlt after the stack check and the patterns that their codes decide.
[[gnu::noinline]] Parsed<PatShape> parse_pattern_by_start(Input& in) {
  const Cursor at = in.cursor();
  // A name before fields, as `Some(x)`: the path rule would read just the name.
  if (codes::kIdent.contains(at.raw_code())) {
    const TokenCode next = at.code_after();
    if (next == code::kParen || next == code::kBrace) {
      in.advance(Cursor::at_token(at.buffer(), at.pos() + 1, at.scope()));
      return parse_path_pattern_rest(in, one_segment_path());
    }
  }
  // An identifier is a binding unless a path goes on after it: no other alternative before
  // the binding's begins with an identifier that the identifier rule takes.
  if (peek(in, kIdent)) {
    if (!path_follows_ident(in)) return parse_ident_pattern(in);
    return parse_path_pattern(in);
  }
  // A literal token and `_` are told by the code as well: no alternative before theirs begins
  // with one.
  if (codes::kLiteral.contains(in.cursor().code())) return parse_literal_or_range(in);
  if (peek(in, keyword("_"))) {
    QUARVEX_TRY(parse_keyword(in, "_"));
    return shape(PatShape::Kind::Other);
  }
  // `&` begins a reference pattern and no alternative before it.
  if (alone(in.cursor().code()) == code::kAmpersand) return parse_reference_pattern(in);
  PlainPeek plain{in};
  switch (pattern_start(in, plain)) {
    case PatternStart::Path:
      return parse_path_pattern(in);
    case PatternStart::Wildcard:
      QUARVEX_TRY(parse_keyword(in, "_"));
      return shape(PatShape::Kind::Other);
    case PatternStart::Box:
      QUARVEX_TRY(parse_keyword(in, "box"));
      QUARVEX_TRY(parse_pattern_single(in));
      return shape(PatShape::Kind::Other);
    case PatternStart::LiteralOrRange:
      return parse_literal_or_range(in);
    case PatternStart::Ident:
      return parse_ident_pattern(in);
    case PatternStart::Reference:
      return parse_reference_pattern(in);
    case PatternStart::Paren:
      QUARVEX_TRY(parse_paren_or_tuple_pattern(in));
      return shape(PatShape::Kind::Other);
    case PatternStart::Slice:
      QUARVEX_TRY(parse_slice_pattern(in));
      return shape(PatShape::Kind::Other);
    case PatternStart::HalfOpenRange:
      return parse_half_open_range(in);
    case PatternStart::None:
      break;
  }
  return pattern_start_error(in);
}

}  // namespace

// PatternNoTopAlt
Parsed<PatShape> parse_pattern_single(Input& in) {
  if (stack_exhausted(kParseStackReserve)) return result_too_deep<PatShape>(in);
  if (PatShape::Kind kind; try_simple_pattern(in, kind)) return shape(kind);
  return parse_pattern_by_start(in);
}

namespace {

// Whether a `|` between alternatives stands at `at`: not the first of `||` or `|=`.
QUARVEX_ALWAYS_INLINE inline bool at_alternative_bar(Cursor at) {
  const TokenCode c = at.code();
  if (alone(c) != kBarAlone) return false;
  if (c != kBarJoint) return true;
  const TokenCode second = alone(at.next().code());
  return second != kBarAlone && second != code::kEquals;
}

// The alternatives from the first; each one that its codes decide is read without the call of
// the rule.
[[gnu::noinline]] Parsed<PatShape> parse_alternatives(Input& in, bool leading_vert) {
  PatShape::Kind kind;
  if (!try_simple_pattern(in, kind)) {
    auto first = parse_pattern_single(in);
    if (!first) return first;
    if (!leading_vert && !at_alternative_bar(in.cursor())) return first;
  } else if (!leading_vert && !at_alternative_bar(in.cursor())) {
    return shape(kind);
  }
  while (at_alternative_bar(in.cursor())) {
    take_token(in);
    if (try_simple_pattern(in, kind)) continue;
    // A failure is handed back as it came, without taking it apart.
    if (auto next = parse_pattern_single(in); !next) return next;
  }
  return shape(PatShape::Kind::Other);
}

}  // namespace

// Pattern : `|`? PatternNoTopAlt ( `|` PatternNoTopAlt )*
// A lone binding or literal, which no `|` follows, is the whole pattern.
Parsed<PatShape> parse_pattern_multi(Input& in) {
  if (try_lone_binding(in, kAlternativeGoesOn)) return shape(PatShape::Kind::Ident);
  if (try_plain_literal(in, kBar) || try_plain_wildcard(in, kBar)) {
    return shape(PatShape::Kind::Other);
  }
  return parse_alternatives(in, false);
}

Parsed<PatShape> parse_pattern_multi_with_leading_vert(Input& in) {
  if (try_lone_binding(in, kAlternativeGoesOn)) return shape(PatShape::Kind::Ident);
  if (try_plain_literal(in, kBar) || try_plain_wildcard(in, kBar)) {
    return shape(PatShape::Kind::Other);
  }
  const bool leading = alone(in.cursor().code()) == kBarAlone;
  if (leading) take_token(in);
  return parse_alternatives(in, leading);
}

// RangeLimits : `..` | `..=` (and `...` in patterns)
Parsed<RangeLimits> parse_range_limits(Input& in, bool allow_obsolete) {
  bool dot_dot = peek_punct(in.cursor(), "..");
  bool dot_dot_eq = dot_dot && peek_punct(in.cursor(), "..=");
  bool dot_dot_dot = dot_dot && peek_punct(in.cursor(), "...");
  RangeLimits limits;
  auto last_of = [&](int n) {
    Cursor c = in.cursor();
    host::Span s{};
    for (int i = 0; i < n; ++i) {
      auto p = c.punct();
      s = p->first.span();
      c = p->second;
    }
    return s;
  };
  if (dot_dot_eq || (dot_dot_dot && allow_obsolete)) {
    limits.closed = true;
    limits.last = last_of(3);
    auto first = dot_dot_eq ? parse_punct(in, "..=") : parse_punct(in, "...");
    if (!first) return std::move(first).error();
    limits.first = *first;
    return limits;
  }
  if (dot_dot && !(dot_dot_dot && !allow_obsolete)) {
    limits.last = last_of(2);
    auto first = parse_punct(in, "..");
    if (!first) return std::move(first).error();
    limits.first = *first;
    return limits;
  }
  // The alternatives peeked for above, listed now that they failed.
  Lookahead look(in);
  if (look.peek(punct(".."))) (void)look.peek(punct("..="));
  return look.error();
}

}  // namespace quarvex::syntax
