// Generic parameters, where clauses, `for<'a>` binders and the bounds of type parameters and
// trait objects.
#include "fuzz/previous_syntax/grammar.h"

namespace quarvex::previous_syntax {

namespace {

// UseBound : `use` `<` (UseBoundGenericArg `,`)* UseBoundGenericArg? `>`; gives the span of `>`.
Parsed<host::Span> parse_precise_capture(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "use"));
  QUARVEX_PREVIOUS_TRY(parse_punct(in, "<"));
  // Each turn reads one argument and its separator. `use<>` leaves at the first test, and `use<'a,
  // T,>` leaves there too, after its trailing comma.
  for (;;) {
    Lookahead look(in);
    // `Self` is tested with the free `peek`, not through `look`, so the lookahead that builds the
    // error is not asked about it.
    if (look.peek(kLifetime)) {
      QUARVEX_PREVIOUS_TRY(parse_lifetime(in));
    } else if (look.peek(kIdent) || peek(in, keyword("Self"))) {
      QUARVEX_PREVIOUS_TRY(parse_any_ident(in));
    } else if (look.peek(punct(">"))) {
      break;
    } else {
      return look.error();
    }
    // A fresh lookahead keeps the alternatives for an argument out of this error: after an
    // argument only `,` or `>` may follow.
    Lookahead after(in);
    if (after.peek(punct(","))) {
      QUARVEX_PREVIOUS_TRY(parse_punct(in, ","));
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
  // The end is tested before each bound, so an empty list (`T:` before `,`) and a trailing plus
  // (`T: A +` before `>`) both succeed. The terminator stays unread for the caller. `stop_at_eq`
  // lets `T: = u8` reach its default type.
  for (;;) {
    if (peek(in, punct(",")) || peek(in, punct(">")) || (stop_at_eq && peek(in, punct("=")))) {
      break;
    }
    QUARVEX_PREVIOUS_TRY(parse_type_param_bound(in, false, true));
    if (!peek(in, punct("+"))) break;
    QUARVEX_PREVIOUS_TRY(parse_punct(in, "+"));
  }
  return ok();
}

// Tells whether a list inside a where clause is over, without consuming anything. With
// `colon_ends` false, a `::` does not end the list, because a type or trait path may begin with
// it, as in `T: ::std::fmt::Debug`. With it true, a colon of either kind ends the list.
bool at_where_clause_end(const Input& in, bool colon_ends) {
  return in.is_empty() || peek(in, kBrace) || peek(in, punct(",")) || peek(in, punct(";")) ||
         (peek(in, punct(":")) && (colon_ends || !peek(in, punct("::")))) || peek(in, punct("="));
}

}  // namespace

// GenericParams : `<` ( GenericParam (`,` GenericParam)* `,`? )? `>`
Status try_generic_params(Input& in) {
  if (!peek(in, punct("<"))) return ok();
  QUARVEX_PREVIOUS_TRY(parse_punct(in, "<"));
  for (;;) {
    // Tested before a parameter as well as after one, so `<>` and `<T,>` are accepted while `<,>`
    // is an error.
    if (peek(in, punct(">"))) break;
    // Attributes come off first because the lookahead that picks the kind of parameter has to see
    // the token behind them.
    QUARVEX_PREVIOUS_TRY(parse_outer_attributes(in));
    Lookahead look(in);
    if (look.peek(kLifetime)) {
      QUARVEX_PREVIOUS_TRY(parse_lifetime_param(in));
    } else if (look.peek(kIdent)) {
      QUARVEX_PREVIOUS_TRY(parse_type_param(in));
    } else if (look.peek(keyword("const"))) {
      QUARVEX_PREVIOUS_TRY(parse_const_param(in));
    } else if (peek(in, keyword("_"))) {
      // `_` is consumed alone: no bounds or default are read after it, so `,` or `>` has to
      // follow.
      QUARVEX_PREVIOUS_TRY(parse_any_ident(in));
    } else {
      return look.error();
    }
    if (peek(in, punct(">"))) break;
    QUARVEX_PREVIOUS_TRY(parse_punct(in, ","));
  }
  QUARVEX_PREVIOUS_TRY(parse_punct(in, ">"));
  return ok();
}

// GenericParam : OuterAttribute* ( LifetimeParam | TypeParam | ConstParam )
Status parse_generic_param(Input& in) {
  // Used for the binders of `for<...>`. Unlike the loop in `try_generic_params`, it has no case
  // for `_`.
  QUARVEX_PREVIOUS_TRY(parse_outer_attributes(in));
  Lookahead look(in);
  if (look.peek(kIdent)) return parse_type_param(in);
  if (look.peek(kLifetime)) return parse_lifetime_param(in);
  if (look.peek(keyword("const"))) return parse_const_param(in);
  return look.error();
}

// LifetimeParam : Lifetime ( `:` LifetimeBounds )?
Status parse_lifetime_param(Input& in) {
  // The callers in this file have already read the attributes to find the lifetime; this call
  // serves a caller that starts at the attributes.
  QUARVEX_PREVIOUS_TRY(parse_outer_attributes(in));
  QUARVEX_PREVIOUS_TRY(parse_lifetime(in));
  if (!peek(in, punct(":"))) return ok();
  QUARVEX_PREVIOUS_TRY(parse_punct(in, ":"));
  for (;;) {
    // `'a:` with no bounds and `'a: 'b +` both end here, with `,` or `>` left for the caller.
    if (peek(in, punct(",")) || peek(in, punct(">"))) break;
    QUARVEX_PREVIOUS_TRY(parse_lifetime(in));
    if (!peek(in, punct("+"))) break;
    QUARVEX_PREVIOUS_TRY(parse_punct(in, "+"));
  }
  return ok();
}

// TypeParam : IDENTIFIER ( `:` TypeParamBounds? )? ( `=` Type )?
Status parse_type_param(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_outer_attributes(in));
  QUARVEX_PREVIOUS_TRY(parse_ident(in));
  // The colon may stand with nothing after it. Passing true makes `=` end the bounds, so in `T:
  // Copy = u8` the sequence stops after `Copy` and the next line reads the default.
  if (try_punct(in, ":")) QUARVEX_PREVIOUS_TRY(parse_bound_sequence(in, true));
  if (try_punct(in, "=")) QUARVEX_PREVIOUS_TRY(parse_type(in));
  return ok();
}

// ConstParam : `const` IDENTIFIER `:` Type ( `=` ConstArgument )?
Status parse_const_param(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_outer_attributes(in));
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "const"));
  QUARVEX_PREVIOUS_TRY(parse_ident(in));
  QUARVEX_PREVIOUS_TRY(parse_punct(in, ":"));
  QUARVEX_PREVIOUS_TRY(parse_type(in));
  if (peek(in, punct("="))) {
    QUARVEX_PREVIOUS_TRY(parse_punct(in, "="));
    QUARVEX_PREVIOUS_TRY(parse_const_argument(in));
  }
  return ok();
}

// WhereClause : `where` ( WhereClauseItem `,` )* WhereClauseItem?
Status try_where_clause(Input& in) {
  if (!peek(in, keyword("where"))) return ok();
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "where"));
  for (;;) {
    // A `where` without predicates and a trailing comma both end here. False is passed because a
    // predicate's type may begin with `::`.
    if (at_where_clause_end(in, false)) break;
    QUARVEX_PREVIOUS_TRY(parse_where_predicate(in));
    if (!peek(in, punct(","))) break;
    QUARVEX_PREVIOUS_TRY(parse_punct(in, ","));
  }
  return ok();
}

// WhereClauseItem : Lifetime `:` LifetimeBounds | ForLifetimes? Type `:` TypeParamBounds?
Status parse_where_predicate(Input& in) {
  // Both tokens are checked, since a lifetime without a colon is no lifetime predicate and is left
  // to `parse_type` below.
  if (peek(in, kLifetime) && peek2(in, punct(":"))) {
    QUARVEX_PREVIOUS_TRY(parse_lifetime(in));
    QUARVEX_PREVIOUS_TRY(parse_punct(in, ":"));
    for (;;) {
      // A lifetime cannot begin with `::`, so here any colon may end the list.
      if (at_where_clause_end(in, true)) break;
      QUARVEX_PREVIOUS_TRY(parse_lifetime(in));
      if (!peek(in, punct("+"))) break;
      QUARVEX_PREVIOUS_TRY(parse_punct(in, "+"));
    }
    return ok();
  }
  QUARVEX_PREVIOUS_TRY(try_bound_lifetimes(in));
  QUARVEX_PREVIOUS_TRY(parse_type(in));
  QUARVEX_PREVIOUS_TRY(parse_punct(in, ":"));
  for (;;) {
    // These bounds can be paths, so `::` has to count as the start of a bound and not as the end
    // of the predicate.
    if (at_where_clause_end(in, false)) break;
    QUARVEX_PREVIOUS_TRY(parse_type_param_bound(in, false, true));
    if (!peek(in, punct("+"))) break;
    QUARVEX_PREVIOUS_TRY(parse_punct(in, "+"));
  }
  return ok();
}

// ForLifetimes : `for` GenericParams
Status try_bound_lifetimes(Input& in, bool* present) {
  // Set before the early return, so a caller that passes a pointer reads false when there is no
  // `for`, whatever the variable held before.
  if (present != nullptr) *present = false;
  if (!peek(in, keyword("for"))) return ok();
  if (present != nullptr) *present = true;
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "for"));
  QUARVEX_PREVIOUS_TRY(parse_punct(in, "<"));
  while (!peek(in, punct(">"))) {
    QUARVEX_PREVIOUS_TRY(parse_generic_param(in));
    if (peek(in, punct(">"))) break;
    QUARVEX_PREVIOUS_TRY(parse_punct(in, ","));
  }
  QUARVEX_PREVIOUS_TRY(parse_punct(in, ">"));
  return ok();
}

// TypeParamBound : Lifetime | TraitBound | UseBound
Parsed<BoundShape> parse_type_param_bound(Input& in, bool allow_precise_capture, bool allow_const) {
  // The shape's span is the lifetime's identifier or the closing `>` of a capture; trait bounds
  // return an empty one. `parse_bounds` relies on this when it fills `last_lifetime`.
  if (peek(in, kLifetime)) {
    auto lifetime = parse_lifetime(in);
    if (!lifetime) return std::move(lifetime).error();
    return BoundShape{Bound::Lifetime, lifetime->ident.span()};
  }
  if (peek(in, keyword("use"))) {
    host::Span begin = in.span();
    auto end = parse_precise_capture(in);
    if (!end) return std::move(end).error();
    // The refusal comes after the whole capture was read, so the error can run from `use` to `>`.
    // A malformed capture reports its own error instead.
    if (!allow_precise_capture) {
      return ParseError(begin, *end, "`use<...>` precise capturing syntax is not allowed here");
    }
    return BoundShape{Bound::PreciseCapture, *end};
  }
  bool tilde_const = false;
  // Shared by the bare and the parenthesized form, so `~const` follows the same rule in both. It
  // sets `tilde_const` in the enclosing call, which later selects the returned kind.
  auto bound = [&](Input& from) -> Status {
    if (peek(from, punct("~")) && peek2(from, keyword("const"))) {
      auto tilde = parse_punct(from, "~");
      if (!tilde) return std::move(tilde).error();
      auto konst = parse_keyword(from, "const");
      if (!konst) return std::move(konst).error();
      if (!allow_const) return ParseError(*tilde, *konst, "`~const` is not allowed here");
      tilde_const = true;
    }
    return parse_trait_bound(from, allow_const);
  };
  // The lifetime and `use` cases are not repeated inside the parentheses. One trait bound is read
  // there; in `(A + B)` the rest, `+ B`, is recorded as a leftover when `content` is destroyed.
  if (peek(in, kParen)) {
    auto content = parse_delimited(in, host::Delimiter::Parenthesis);
    if (!content) return std::move(content).error();
    QUARVEX_PREVIOUS_TRY(bound(*content));
  } else {
    QUARVEX_PREVIOUS_TRY(bound(in));
  }
  return BoundShape{tilde_const ? Bound::Verbatim : Bound::Trait, {}};
}

// TypeParamBounds : TypeParamBound ( `+` TypeParamBound )* `+`?
Parsed<BoundList> parse_bounds(Input& in, bool allow_plus, bool allow_precise_capture,
                               bool allow_const) {
  BoundList list;
  // Reads at least one bound, unlike `parse_bound_sequence`, so an empty list is an error. With
  // `allow_plus` false it stops after one bound and leaves a following `+` unread.
  for (;;) {
    auto bound = parse_type_param_bound(in, allow_precise_capture, allow_const);
    if (!bound) return std::move(bound).error();
    ++list.count;
    list.trailing_plus = false;
    if (bound->kind == Bound::Trait || bound->kind == Bound::Verbatim) {
      // `last_lifetime` freezes once a trait was seen, and a precise capture counts toward it too.
      // `'a + 'b + Send` gives count 3, traits 1 and the span of `'b`; `Send + 'a` gives count 2,
      // traits 1 and no span.
      ++list.traits;
    } else if (list.traits == 0) {
      list.last_lifetime = bound->span;
    }
    if (!(allow_plus && peek(in, punct("+")))) break;
    QUARVEX_PREVIOUS_TRY(parse_punct(in, "+"));
    list.trailing_plus = true;
    // After a plus the loop goes on only if the next token can start a bound. Otherwise the list
    // ends successfully with `trailing_plus` still true, and the caller can judge it.
    if (!(peek(in, kAnyIdent) || peek(in, punct("::")) || peek(in, punct("?")) ||
          peek(in, kLifetime) || peek(in, kParen) || peek(in, punct("~")))) {
      break;
    }
  }
  return list;
}

Status parse_trait_bound(Input& in, bool /*allow_tilde_const*/) {
  bool lifetimes = false;
  QUARVEX_PREVIOUS_TRY(try_bound_lifetimes(in, &lifetimes));
  bool maybe = try_punct(in, "?");
  // The binder may stand on either side of the `?`, but not on both: `for<'a> ?T` and `?for<'a> T`
  // are read, while a second binder stays unread and fails in `parse_path`.
  if (!lifetimes && maybe) QUARVEX_PREVIOUS_TRY(try_bound_lifetimes(in));
  auto path = parse_path(in, false);
  if (!path) return std::move(path).error();
  // Handles `Fn(A)` and `Fn::(A)`. The `::` fills two token positions, hence `peek3` for the
  // parenthesis behind it. A path that already ends in arguments, such as `F<A>`, leaves a
  // following `(` unread.
  if (path->last_args == Args::None &&
      (peek(in, kParen) || (peek(in, punct("::")) && peek3(in, kParen)))) {
    (void)try_punct(in, "::");
    QUARVEX_PREVIOUS_TRY(parse_parenthesized_arguments(in));
  }
  return ok();
}

}  // namespace quarvex::previous_syntax
