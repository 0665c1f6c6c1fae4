// Generic parameters, where clauses, `for<'a>` binders and the bounds of type parameters and
// trait objects.
#include "syntax/grammar.h"
#include "syntax/peeked.h"

namespace quarvex::syntax {

namespace {

// UseBound : `use` `<` (UseBoundGenericArg `,`)* UseBoundGenericArg? `>`; gives the span of `>`.
Parsed<host::Span> parse_precise_capture(Input& in) {
  QUARVEX_TRY(parse_keyword(in, "use"));
  QUARVEX_TRY(parse_punct(in, "<"));
  for (;;) {
    Lookahead look(in);
    if (look.peek(kLifetime)) {
      QUARVEX_TRY(parse_lifetime(in));
    } else if (look.peek(kIdent) || peek(in, keyword("Self"))) {
      QUARVEX_TRY(parse_any_ident(in));
    } else if (look.peek(punct(">"))) {
      break;
    } else {
      return look.error();
    }
    Lookahead after(in);
    if (after.peek(punct(","))) {
      QUARVEX_TRY(parse_punct(in, ","));
    } else if (after.peek(punct(">"))) {
      break;
    } else {
      return after.error();
    }
  }
  return parse_punct(in, ">");
}

// `+` between the bounds of a type parameter or a where predicate, until `,` `>` or the like.
Status parse_bound_sequence(Input& in, bool stop_at_eq) {
  for (;;) {
    if (peek(in, punct(",")) || peek(in, punct(">")) || (stop_at_eq && peek(in, punct("=")))) {
      break;
    }
    QUARVEX_TRY(parse_type_param_bound(in, false, true));
    if (!peek(in, punct("+"))) break;
    QUARVEX_TRY(parse_punct(in, "+"));
  }
  return ok();
}

// The end of a where clause: the end of the input, `{`, `,`, `;`, `=`, or a `:` (which the
// caller may take to end it even when it starts `::`). One code decides all but `::`.
bool at_where_clause_end(const Input& in, bool colon_ends) {
  static constexpr TokenSet kEnds = TokenSet{code::kBrace} | punct_set(",;=");
  const TokenCode c = in.cursor().code();
  if (in.is_empty() || kEnds.contains(c)) return true;
  if (alone(c) != code::kColon) return false;
  if (colon_ends || c != code::kColonJoint) return true;
  // The first `:` of `::` goes on with a path.
  return alone(in.cursor().next().code()) != code::kColon;
}

// A generic parameter that is neither a type's nor a lifetime's, with the list of
// alternatives: out of line, so that the list needs no room in the frame of the parameters.
[[gnu::noinline]] Status parse_other_generic_param(Input& in) {
  Lookahead look(in);
  if (look.peek(kLifetime)) return parse_lifetime_param(in);
  if (look.peek(kIdent)) return parse_type_param(in);
  if (look.peek(keyword("const"))) return parse_const_param(in);
  if (peek(in, keyword("_"))) {
    QUARVEX_TRY(parse_any_ident(in));
    return ok();
  }
  return look.error();
}

}  // namespace

// `<` `>`, `<` `#`, `<` `const`, or `<` (Lifetime | IDENTIFIER) followed by `>` `,` `:` `=`:
// only generics begin so.
bool choose_generics_over_qpath(const Input& in) {
  return peek(in, punct("<")) &&
         (peek2(in, punct(">")) || peek2(in, punct("#")) ||
          ((peek2(in, kIdent) || peek2(in, kLifetime)) &&
           (peek3(in, punct(">")) || peek3(in, punct(",")) ||
            (peek3(in, punct(":")) && !peek3(in, punct("::"))) || peek3(in, punct("=")))) ||
          peek2(in, keyword("const")));
}

// GenericParams : `<` ( GenericParam (`,` GenericParam)* `,`? )? `>`
Status try_generic_params(Input& in) {
  if (!peek(in, punct("<"))) return ok();
  QUARVEX_TRY(parse_char(in, code::kLess));
  for (;;) {
    if (peek(in, punct(">"))) break;
    QUARVEX_TRY(parse_outer_attributes(in));
    // A type parameter's name, the commonest, is what the list of alternatives picks for an
    // identifier: the list, which names the alternatives it passes, is for the others.
    if (codes::kIdent.contains(in.cursor().code())) {
      QUARVEX_TRY(parse_type_param(in));
    } else if (peek(in, kLifetime)) {
      QUARVEX_TRY(parse_lifetime_param(in));
    } else {
      QUARVEX_TRY(parse_other_generic_param(in));
    }
    if (peek(in, punct(">"))) break;
    QUARVEX_TRY(parse_char(in, code::kComma));
  }
  QUARVEX_TRY(parse_char(in, code::kGreater));
  return ok();
}

// GenericParam : OuterAttribute* ( LifetimeParam | TypeParam | ConstParam )
Status parse_generic_param(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  Lookahead look(in);
  if (look.peek(kIdent)) return parse_type_param(in);
  if (look.peek(kLifetime)) return parse_lifetime_param(in);
  if (look.peek(keyword("const"))) return parse_const_param(in);
  return look.error();
}

// LifetimeParam : Lifetime ( `:` LifetimeBounds )?
Status parse_lifetime_param(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_lifetime(in));
  if (!peek(in, punct(":"))) return ok();
  QUARVEX_TRY(parse_punct(in, ":"));
  for (;;) {
    if (peek(in, punct(",")) || peek(in, punct(">"))) break;
    QUARVEX_TRY(parse_lifetime(in));
    if (!peek(in, punct("+"))) break;
    QUARVEX_TRY(parse_punct(in, "+"));
  }
  return ok();
}

// TypeParam : IDENTIFIER ( `:` TypeParamBounds? )? ( `=` Type )?
Status parse_type_param(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(take_ident(in));
  if (try_punct_char(in, ":")) QUARVEX_TRY(parse_bound_sequence(in, true));
  if (try_punct_char(in, "=")) QUARVEX_TRY(parse_type(in));
  return ok();
}

// ConstParam : `const` IDENTIFIER `:` Type ( `=` ConstArgument )?
Status parse_const_param(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_keyword(in, "const"));
  QUARVEX_TRY(parse_ident(in));
  QUARVEX_TRY(parse_punct(in, ":"));
  QUARVEX_TRY(parse_type(in));
  if (peek(in, punct("="))) {
    QUARVEX_TRY(parse_punct(in, "="));
    QUARVEX_TRY(parse_const_argument(in));
  }
  return ok();
}

// WhereClause : `where` ( WhereClauseItem `,` )* WhereClauseItem?   (no `where<..>`)
Status try_where_clause(Input& in) {
  if (!peek(in, keyword("where"))) return ok();
  QUARVEX_TRY(parse_keyword(in, "where"));
  if (choose_generics_over_qpath(in)) {
    return in.error(MessageKind::WhereGenericParamsReserved);
  }
  for (;;) {
    if (at_where_clause_end(in, false)) break;
    QUARVEX_TRY(parse_where_predicate(in));
    if (!peek(in, punct(","))) break;
    QUARVEX_TRY(parse_punct(in, ","));
  }
  return ok();
}

// WhereClauseItem : Lifetime `:` LifetimeBounds | ForLifetimes? Type `:` TypeParamBounds?
Status parse_where_predicate(Input& in) {
  if (peek(in, kLifetime) && peek2(in, punct(":"))) {
    QUARVEX_TRY(parse_lifetime(in));
    QUARVEX_TRY(parse_punct(in, ":"));
    for (;;) {
      if (at_where_clause_end(in, true)) break;
      QUARVEX_TRY(parse_lifetime(in));
      if (!peek(in, punct("+"))) break;
      QUARVEX_TRY(parse_punct(in, "+"));
    }
    return ok();
  }
  QUARVEX_TRY(try_bound_lifetimes(in));
  QUARVEX_TRY(parse_type(in));
  QUARVEX_TRY(parse_punct(in, ":"));
  for (;;) {
    if (at_where_clause_end(in, false)) break;
    QUARVEX_TRY(parse_type_param_bound(in, false, true));
    if (!peek(in, punct("+"))) break;
    QUARVEX_TRY(parse_punct(in, "+"));
  }
  return ok();
}

// ForLifetimes : `for` GenericParams
Status try_bound_lifetimes(Input& in, bool* present) {
  if (present != nullptr) *present = false;
  if (!peek(in, keyword("for"))) return ok();
  if (present != nullptr) *present = true;
  QUARVEX_TRY(parse_keyword(in, "for"));
  QUARVEX_TRY(parse_punct(in, "<"));
  while (!peek(in, punct(">"))) {
    QUARVEX_TRY(parse_generic_param(in));
    if (peek(in, punct(">"))) break;
    QUARVEX_TRY(parse_punct(in, ","));
  }
  QUARVEX_TRY(parse_punct(in, ">"));
  return ok();
}

namespace {

// What makes more of a trait bound than its path of names: what the path rule reads on with,
// and the parenthesised arguments of `Fn(A) -> B`.
constexpr TokenSet kBoundGoesOn = kPathGoesOnInType | TokenSet{code::kParen};
constexpr TokenCode kQuestion = punct_code('?', false);

// The commonest bounds, a trait named by a path of names (`Clone`, `std::hash::Hash`) and the
// same after `?` (`?Sized`), of plain tokens: what the trait bound rule reads there.
QUARVEX_ALWAYS_INLINE inline bool try_plain_trait_bound(Input& in) {
  const Cursor at = in.cursor();
  if (alone(at.raw_code()) == kQuestion) {
    in.advance(Cursor::at_token(at.buffer(), at.pos() + 1, at.scope()));
    if (try_short_path(in, kBoundGoesOn)) return true;
    in.advance(at);
    return false;
  }
  return try_short_path(in, kBoundGoesOn) != 0;
}

}  // namespace

// TypeParamBound : Lifetime | UseBound | `(` TraitBound `)` | TraitBound
Parsed<BoundShape> parse_type_param_bound(Input& in, bool allow_precise_capture, bool allow_const) {
  if (try_plain_trait_bound(in)) return BoundShape{Bound::Trait, {}};
  if (peek(in, kLifetime)) {
    auto lifetime = parse_lifetime(in);
    if (!lifetime) return std::move(lifetime).error();
    return BoundShape{Bound::Lifetime, lifetime->ident.span()};
  }
  if (peek(in, keyword("use"))) {
    host::Span begin = in.span();
    auto end = parse_precise_capture(in);
    if (!end) return std::move(end).error();
    if (!allow_precise_capture) {
      return ParseError(begin, *end, MessageKind::PreciseCapturingNotAllowed);
    }
    return BoundShape{Bound::PreciseCapture, *end};
  }
  bool is_const = false;
  if (peek(in, kParen)) {
    auto content = parse_delimited(in, host::Delimiter::Parenthesis);
    if (!content) return std::move(content).error();
    QUARVEX_TRY(parse_trait_bound(*content, allow_const, &is_const));
  } else {
    QUARVEX_TRY(parse_trait_bound(in, allow_const, &is_const));
  }
  // A const bound is kept as written, not as a trait bound.
  return BoundShape{is_const ? Bound::Verbatim : Bound::Trait, {}};
}

namespace {

// Whether a bound can begin here: a `+` before anything else is trailing. A const modifier
// (`[const]`, `const`) begins one only where const bounds are allowed.
bool peek_bound_start(const Input& in, bool allow_const) {
  static constexpr TokenSet kBoundStart =
      codes::kAnyIdent | punct_set("?") | TokenSet{code::kParen};
  if (kBoundStart.contains(in.cursor().code())) return true;
  return peek(in, punct("::")) || peek(in, kLifetime) ||
         (allow_const && (peek(in, kBracket) || peek(in, keyword("const"))));
}

Status add_bound(Input& in, BoundList& list, bool allow_precise_capture, bool allow_const) {
  auto bound = parse_type_param_bound(in, allow_precise_capture, allow_const);
  if (!bound) return std::move(bound).error();
  ++list.count;
  list.trailing_plus = false;
  if (bound->kind == Bound::Trait || bound->kind == Bound::Verbatim) {
    ++list.traits;
  } else if (list.traits == 0) {
    list.last_lifetime = bound->span;
  }
  return ok();
}

}  // namespace

// TypeParamBounds : TypeParamBound ( `+` TypeParamBound )* `+`?
Parsed<BoundList> parse_bounds(Input& in, bool allow_plus, bool allow_precise_capture,
                               bool allow_const) {
  BoundList list;
  QUARVEX_TRY(add_bound(in, list, allow_precise_capture, allow_const));
  if (allow_plus) QUARVEX_TRY(parse_more_bounds(in, list, allow_precise_capture, allow_const));
  return list;
}

// ( `+` TypeParamBound )* `+`? after the bounds already in `list`.
Status parse_more_bounds(Input& in, BoundList& list, bool allow_precise_capture, bool allow_const) {
  while (peek(in, punct("+"))) {
    QUARVEX_TRY(parse_punct(in, "+"));
    list.trailing_plus = true;
    if (!peek_bound_start(in, allow_const)) break;
    QUARVEX_TRY(add_bound(in, list, allow_precise_capture, allow_const));
  }
  return ok();
}

// TraitBound : ForLifetimes? ( `[` `const` `]` | `const` )? `?`? ForLifetimes? TypePath
//              ParenthesizedArgs?
Status parse_trait_bound(Input& in, bool allow_const, bool* is_const) {
  bool lifetimes = false;
  if (peek(in, keyword("for"))) QUARVEX_TRY(try_bound_lifetimes(in, &lifetimes));
  bool conditionally_const = peek(in, kBracket);
  bool unconditionally_const = !conditionally_const && peek(in, keyword("const"));
  if (conditionally_const) {
    host::Span brackets = in.cursor().span();
    auto content = parse_delimited(in, host::Delimiter::Bracket);
    if (!content) return std::move(content).error();
    QUARVEX_TRY(parse_keyword(*content, "const"));
    if (!allow_const) return ParseError(brackets, MessageKind::BracketedConstNotAllowed);
  } else if (unconditionally_const) {
    auto konst = parse_keyword(in, "const");
    if (!konst) return std::move(konst).error();
    if (!allow_const) return ParseError(*konst, MessageKind::ConstNotAllowed);
  }
  // The span of `?` is needed only for the error below, which only a `?` can meet.
  const bool maybe = peek(in, punct("?"));
  host::Span question;
  if (maybe) {
    question = in.span();
    take_punct(in, "?");
  }
  if (!lifetimes && maybe) QUARVEX_TRY(try_bound_lifetimes(in, &lifetimes));
  auto path = parse_path(in, false);
  if (!path) return std::move(path).error();
  if (path->last_args == Args::None &&
      (peek(in, kParen) || (peek(in, punct("::")) && peek3(in, kParen)))) {
    (void)try_punct(in, "::");
    QUARVEX_TRY(parse_parenthesized_arguments(in));
  }
  if (lifetimes && maybe) {
    return ParseError(question, MessageKind::BinderWithMaybe);
  }
  if (is_const != nullptr) *is_const = conditionally_const || unconditionally_const;
  return ok();
}

}  // namespace quarvex::syntax
