// Patterns: identifiers, wildcards, literals and ranges, references, tuples, slices, paths
// with struct or tuple-struct fields, macro invocations, `box` and `const` blocks, and
// or-patterns.
#include "fuzz/previous_syntax/grammar.h"
#include "fuzz/previous_syntax/keywords.h"
#include "fuzz/previous_syntax/stack_guard.h"

namespace quarvex::previous_syntax {

namespace {

PatShape shape(PatShape::Kind kind) {
  PatShape p;
  p.kind = kind;
  return p;
}

// RangePatternBound, or nothing where the range ends.
Parsed<bool> try_range_bound(Input& in) {
  // These tokens may follow a pattern, so they end the range and stay unread. A punctuation peek
  // also matches the start of a longer one: `=` covers the `=>` after `1..`, while `::` has to be
  // excluded from `:` because it starts a path.
  if (in.is_empty() || peek(in, punct("|")) || peek(in, punct("=")) ||
      (peek(in, punct(":")) && !peek(in, punct("::"))) || peek(in, punct(",")) ||
      peek(in, punct(";")) || peek(in, keyword("if"))) {
    return false;
  }
  Lookahead look(in);
  if (look.peek(kLiteral)) {
    QUARVEX_PREVIOUS_TRY(parse_literal(in));
  } else if (look.peek(kIdent) || look.peek(punct("::")) || look.peek(punct("<")) ||
             look.peek(keyword("self")) || look.peek(keyword("Self")) ||
             look.peek(keyword("super")) || look.peek(keyword("crate"))) {
    QUARVEX_PREVIOUS_TRY(parse_outer_attributes(in));
    QUARVEX_PREVIOUS_TRY(parse_qualified_path(in, true));
  } else if (look.peek(keyword("const"))) {
    QUARVEX_PREVIOUS_TRY(parse_outer_attributes(in));
    QUARVEX_PREVIOUS_TRY(parse_keyword(in, "const"));
    QUARVEX_PREVIOUS_TRY(parse_block(in, true));
  } else {
    return look.error();
  }
  return true;
}

// The rest of a range pattern after its start (or none).
Parsed<PatShape> parse_range_rest(Input& in, bool has_start) {
  // After a start the old `...` is accepted too, and counts as closed like `..=`.
  auto limits = parse_range_limits(in, true);
  if (!limits) return std::move(limits).error();
  auto end = try_range_bound(in);
  if (!end) return std::move(end).error();
  // A closed range needs its end: `1..=` fails here, while `1..` goes on as an open range.
  if (limits->closed && !*end) return in.error("expected range upper bound");
  // With both ends, as in `1..2`, the range is complete and needs no spans. With one end missing
  // the shape carries the operator's spans, which the slice rule uses for its failure.
  if (has_start && *end) return shape(PatShape::Kind::Other);
  PatShape p = shape(PatShape::Kind::OpenRange);
  p.range_first = limits->first;
  p.range_last = limits->last;
  return p;
}

// `..`, `..=`, `..X`: a rest pattern or a range without a start.
Parsed<PatShape> parse_half_open_range(Input& in) {
  // Without a start, `...` is refused.
  auto limits = parse_range_limits(in, false);
  if (!limits) return std::move(limits).error();
  auto end = try_range_bound(in);
  if (!end) return std::move(end).error();
  // `..5` is an open range; a bare `..` falls through to the rest pattern, which a slice accepts.
  if (*end) {
    PatShape p = shape(PatShape::Kind::OpenRange);
    p.range_first = limits->first;
    p.range_last = limits->last;
    return p;
  }
  if (limits->closed) return in.error("expected range upper bound");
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
  // After a modifier only a plain name may follow, so `ref x` is always the shorthand form and a
  // `:` behind it is not read here.
  if (boxed || by_ref || mutable_) {
    QUARVEX_PREVIOUS_TRY(parse_ident(in));
  } else {
    auto member = parse_member(in);
    if (!member) return std::move(member).error();
    named = *member;
  }
  // An unnamed member, as in `0: x`, cannot be a shorthand binding, so its `:` is demanded even
  // when absent; a named one takes a pattern only if `:` follows.
  if ((!boxed && !by_ref && !mutable_ && peek(in, punct(":"))) || !named) {
    QUARVEX_PREVIOUS_TRY(parse_punct(in, ":"));
    QUARVEX_PREVIOUS_TRY(parse_pattern_multi_with_leading_vert(in));
  }
  return ok();
}

// StructPattern's fields `{ ... }`
Status parse_struct_fields(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Brace);
  if (!content) return std::move(content).error();
  Input& fields = *content;
  while (!fields.is_empty()) {
    QUARVEX_PREVIOUS_TRY(parse_outer_attributes(fields));
    // `..` closes the field list: the loop stops without looking for a comma or another field.
    if (peek(fields, punct(".."))) {
      QUARVEX_PREVIOUS_TRY(parse_punct(fields, ".."));
      break;
    }
    QUARVEX_PREVIOUS_TRY(parse_field_pattern(fields));
    if (fields.is_empty()) break;
    QUARVEX_PREVIOUS_TRY(parse_punct(fields, ","));
  }
  return ok();
}

// PathPattern, StructPattern, TupleStructPattern, MacroInvocation, or a range from a path.
Parsed<PatShape> parse_path_pattern(Input& in) {
  auto path = parse_qualified_path(in, true);
  if (!path) return std::move(path).error();
  // Generic arguments clear `mod_style`, so `a::b!(..)` is a macro invocation but `a::<T>!(..)` is
  // not. The `!=` check keeps a comparison after a path from being read as one.
  if (!path->qself && peek(in, punct("!")) && !peek(in, punct("!=")) && path->mod_style) {
    QUARVEX_PREVIOUS_TRY(parse_punct(in, "!"));
    QUARVEX_PREVIOUS_TRY(parse_any_delimiter(in));
    return shape(PatShape::Kind::Other);
  }
  if (peek(in, kBrace)) {
    QUARVEX_PREVIOUS_TRY(parse_struct_fields(in));
  } else if (peek(in, kParen)) {
    auto content = parse_delimited(in, host::Delimiter::Parenthesis);
    if (!content) return std::move(content).error();
    QUARVEX_PREVIOUS_TRY(parse_pattern_list(*content));
  } else if (peek(in, punct(".."))) {
    return parse_range_rest(in, true);
  }
  return shape(PatShape::Kind::Other);
}

// IdentifierPattern : `ref`? `mut`? IDENTIFIER (`@` PatternNoTopAlt)?
Parsed<PatShape> parse_ident_pattern(Input& in) {
  (void)try_keyword(in, "ref");
  (void)try_keyword(in, "mut");
  if (peek(in, keyword("self"))) {
    QUARVEX_PREVIOUS_TRY(parse_any_ident(in));
  } else {
    QUARVEX_PREVIOUS_TRY(parse_ident(in));
  }
  if (peek(in, punct("@"))) {
    QUARVEX_PREVIOUS_TRY(parse_punct(in, "@"));
    // The subpattern takes no top-level `|`: in `x @ A | B` the binding covers `A`, and `| B` is
    // left to the rule for alternatives.
    QUARVEX_PREVIOUS_TRY(parse_pattern_single(in));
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
    // Only the item's outermost shape is tested: `[1.., x]` and `[..5]` fail with the operator's
    // spans, while `[(1..), x]` passes because a parenthesized pattern reports `Other`.
    if (item->kind == PatShape::Kind::OpenRange) {
      return ParseError(item->range_first, item->range_last,
                        "range pattern is not allowed unparenthesized inside slice pattern");
    }
    if (items.is_empty()) break;
    QUARVEX_PREVIOUS_TRY(parse_punct(items, ","));
  }
  return ok();
}

// A literal pattern, or a range that starts with a literal or a `const` block.
Parsed<PatShape> parse_literal_or_range(Input& in) {
  // The rule for an upper bound reads the start as well. Its flag can be dropped, since the caller
  // has already seen `-`, a literal or `const`, none of which ends a range.
  QUARVEX_PREVIOUS_TRY(try_range_bound(in));
  if (peek(in, punct(".."))) return parse_range_rest(in, true);
  return shape(PatShape::Kind::Other);
}

}  // namespace

// PatternNoTopAlt
Parsed<PatShape> parse_pattern_single(Input& in) {
  // Patterns nest through this rule, so the stack is checked on each entry and deep input becomes
  // a parse failure instead of an overflow.
  if (stack_exhausted(kParseStackReserve)) return nesting_too_deep(in);
  Lookahead look(in);
  // Paths are tried before bindings, and the second token decides: `Some(x)` goes to the path
  // rule, a lone `x` further down to the identifier rule. Alternatives tested with `look.peek` are
  // named in the final failure; those tested with plain `peek`, such as `Self` or `box`, are not.
  if ((look.peek(kIdent) && (peek2(in, punct("::")) || peek2(in, punct("!")) || peek2(in, kBrace) ||
                             peek2(in, kParen) || peek2(in, punct("..")))) ||
      (peek(in, keyword("self")) && peek2(in, punct("::"))) || look.peek(punct("::")) ||
      look.peek(punct("<")) || peek(in, keyword("Self")) || peek(in, keyword("super")) ||
      peek(in, keyword("crate"))) {
    return parse_path_pattern(in);
  }
  if (look.peek(keyword("_"))) {
    QUARVEX_PREVIOUS_TRY(parse_keyword(in, "_"));
    return shape(PatShape::Kind::Other);
  }
  if (peek(in, keyword("box"))) {
    QUARVEX_PREVIOUS_TRY(parse_keyword(in, "box"));
    QUARVEX_PREVIOUS_TRY(parse_pattern_single(in));
    return shape(PatShape::Kind::Other);
  }
  if (peek(in, punct("-")) || look.peek(kLiteral) || look.peek(keyword("const"))) {
    return parse_literal_or_range(in);
  }
  // A plain `peek` suffices for the identifier, because a miss was already recorded by the first
  // test and would otherwise be listed twice.
  if (look.peek(keyword("ref")) || look.peek(keyword("mut")) || peek(in, keyword("self")) ||
      peek(in, kIdent)) {
    return parse_ident_pattern(in);
  }
  if (look.peek(punct("&"))) {
    QUARVEX_PREVIOUS_TRY(parse_punct(in, "&"));
    (void)try_keyword(in, "mut");
    QUARVEX_PREVIOUS_TRY(parse_pattern_single(in));
    return shape(PatShape::Kind::Other);
  }
  if (look.peek(kParen)) {
    // The group's inner shape is dropped, which is what lets parentheses hide an open range from
    // the slice check.
    QUARVEX_PREVIOUS_TRY(parse_paren_or_tuple_pattern(in));
    return shape(PatShape::Kind::Other);
  }
  if (look.peek(kBracket)) {
    QUARVEX_PREVIOUS_TRY(parse_slice_pattern(in));
    return shape(PatShape::Kind::Other);
  }
  // A leading `...` is turned away here, so it ends in the failure below.
  if (look.peek(punct("..")) && !peek(in, punct("..."))) return parse_half_open_range(in);
  if (look.peek(keyword("const"))) return parse_literal_or_range(in);
  return look.error();
}

namespace {

// Reads one or more alternatives. The caller has already consumed a leading `|` and says so in
// `leading_vert`.
Parsed<PatShape> parse_alternatives(Input& in, bool leading_vert) {
  auto first = parse_pattern_single(in);
  if (!first) return first;
  // `||` and `|=` begin with `|` but are operators of their own, so they end the pattern and stay
  // unread.
  auto bar = [&] {
    return peek(in, punct("|")) && !peek(in, punct("||")) && !peek(in, punct("|="));
  };
  // A sole pattern without a leading `|` keeps its own shape, so an open range stays visible to
  // the caller; `| 1..` or `1.. | 2` becomes `Other`.
  if (!leading_vert && !bar()) return first;
  while (bar()) {
    QUARVEX_PREVIOUS_TRY(parse_punct(in, "|"));
    QUARVEX_PREVIOUS_TRY(parse_pattern_single(in));
  }
  return shape(PatShape::Kind::Other);
}

}  // namespace

// Pattern : `|`? PatternNoTopAlt ( `|` PatternNoTopAlt )*
Parsed<PatShape> parse_pattern_multi(Input& in) {
  return parse_alternatives(in, false);
}

Parsed<PatShape> parse_pattern_multi_with_leading_vert(Input& in) {
  bool leading = try_punct(in, "|");
  return parse_alternatives(in, leading);
}

// RangeLimits : `..` | `..=` (and `...` in patterns)
Parsed<RangeLimits> parse_range_limits(Input& in, bool allow_obsolete) {
  Lookahead look(in);
  bool dot_dot = look.peek(punct(".."));
  // The `&&` keeps `..=` from being recorded as missed when not even `..` is there.
  bool dot_dot_eq = dot_dot && look.peek(punct("..="));
  bool dot_dot_dot = dot_dot && peek(in, punct("..."));
  RangeLimits limits;
  // Gives the span of the n-th punctuation character by walking a copy of the cursor, so nothing
  // is consumed. It dereferences each step unchecked: call it only after a peek has matched n
  // characters.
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
    // This has to come before `parse_punct`, which moves the input past the operator and yields
    // the span kept as `first`. For `..=`, three steps reach the `=`.
    limits.last = last_of(3);
    auto first = parse_punct(in, dot_dot_eq ? "..=" : "...");
    if (!first) return std::move(first).error();
    limits.first = *first;
    return limits;
  }
  // A refused `...` must not be taken as `..` with a stray `.` behind it. It goes to the failure
  // below, which then names `..=`, the one alternative recorded as missed.
  if (dot_dot && !(dot_dot_dot && !allow_obsolete)) {
    limits.last = last_of(2);
    auto first = parse_punct(in, "..");
    if (!first) return std::move(first).error();
    limits.first = *first;
    return limits;
  }
  return look.error();
}

}  // namespace quarvex::previous_syntax
