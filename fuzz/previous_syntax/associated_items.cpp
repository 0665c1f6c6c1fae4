// Traits and trait aliases, implementations and foreign blocks, with the items they hold.
#include <optional>

#include "fuzz/previous_syntax/grammar.h"
#include "fuzz/previous_syntax/items.h"
#include "fuzz/previous_syntax/keywords.h"

namespace quarvex::previous_syntax {

namespace {

// Declared ahead because the trait, impl and extern rules hand these to parse_braced_sequence
// before their definitions further down.
Status parse_trait_item(Input& in);
Status parse_impl_item(Input& in);
Status parse_external_item(Input& in);

// ---- Trait : `unsafe`? `auto`? `trait` IDENTIFIER GenericParams? (`:` TypeParamBounds?)?
//              WhereClause? `{` InnerAttribute* AssociatedItem* `}`

// From the supertraits on.
Status parse_trait_rest(Input& in) {
  // The bounds stop before `where` or `{`, and the stopping token stays for the two calls below.
  if (try_punct(in, ":")) {
    QUARVEX_TRY(parse_bounds_until(in, true,
                                   [&] { return peek(in, keyword("where")) || peek(in, kBrace); }));
  }
  QUARVEX_TRY(try_where_clause(in));
  return parse_braced_sequence(in, parse_trait_item);
}

}  // namespace

// The modifiers are optional but their order is fixed: `unsafe auto trait` passes, while `auto
// unsafe trait` takes `auto` and then fails at `trait`.
Status parse_trait(Input& in) {
  QUARVEX_TRY(parse_visibility(in));
  (void)try_keyword(in, "unsafe");
  (void)try_keyword(in, "auto");
  QUARVEX_TRY(parse_keyword(in, "trait"));
  QUARVEX_TRY(parse_ident(in));
  QUARVEX_TRY(try_generic_params(in));
  return parse_trait_rest(in);
}

// A trait, or TraitAlias : `trait` IDENTIFIER GenericParams? `=` TypeParamBounds? WhereClause? `;`
Status parse_trait_or_alias(Input& in) {
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_keyword(in, "trait"));
  QUARVEX_TRY(parse_ident(in));
  QUARVEX_TRY(try_generic_params(in));
  // The token is only looked at: parse_trait_rest still finds its `:`, `where` or `{`, and the
  // alias path takes the `=` itself. With `trait A = B;` the bounds then end at `;`.
  auto next = choose(in, {kBrace, punct(":"), keyword("where"), punct("=")});
  if (!next) return std::move(next).error();
  if (*next != punct("=")) return parse_trait_rest(in);
  QUARVEX_TRY(parse_punct(in, "="));
  QUARVEX_TRY(parse_bounds_until(
      in, false, [&] { return peek(in, keyword("where")) || peek(in, punct(";")); }));
  QUARVEX_TRY(try_where_clause(in));
  return status(parse_punct(in, ";"));
}

// ---- Implementation : `unsafe`? `impl` GenericParams? `const`? `!`? TypePath `for` Type
//                       WhereClause? `{` InnerAttribute* AssociatedItem* `}`
//                     | `impl` GenericParams? Type WhereClause? `{` ... `}`
// (also `default`, a visibility and `const` before the trait, taken verbatim)
Status parse_implementation(Input& in) {
  QUARVEX_TRY(parse_visibility(in));
  (void)try_keyword(in, "default");
  (void)try_keyword(in, "unsafe");
  QUARVEX_TRY(parse_keyword(in, "impl"));
  // `impl <T> ...` starts generics only where they cannot be a qualified type `<T as Tr>`.
  if (choose_generics_over_qpath(in)) QUARVEX_TRY(try_generic_params(in));
  // The `?` is taken only with `const` right behind it; any other `?` is left for parse_type.
  if (peek(in, keyword("const")) || (peek(in, punct("?")) && peek2(in, keyword("const")))) {
    (void)try_punct(in, "?");
    QUARVEX_TRY(parse_keyword(in, "const"));
  }
  // Holds the span of the `!` until it is known whether `for` follows, so that the error can point
  // at it.
  std::optional<host::Span> negative;
  // A `!` directly before `{` is the never type as the implementing type, as in `impl ! {}`, so it
  // is left for parse_type.
  if (peek(in, punct("!")) && !peek2(in, kBrace)) {
    auto bang = parse_punct(in, "!");
    if (!bang) return std::move(bang).error();
    negative = *bang;
  }
  // Whether this is the trait or the implementing type shows only afterwards: a `for` makes it the
  // trait, and a second type follows.
  QUARVEX_TRY(parse_type(in));
  if (try_keyword(in, "for")) {
    QUARVEX_TRY(parse_type(in));
  } else if (negative) {
    // `impl !Send {}` ends here: the `!` was taken, `Send` read as a type, and no `for` came.
    return ParseError(*negative, MessageKind::NegativeInherentImpl);
  }
  QUARVEX_TRY(try_where_clause(in));
  return parse_braced_sequence(in, parse_impl_item);
}

// ---- ExternBlock : `unsafe`? `extern` Abi? `{` InnerAttribute* ExternalItem* `}`
// It takes no visibility: one before it fails at `extern`.
Status parse_extern_block(Input& in) {
  (void)try_keyword(in, "unsafe");
  QUARVEX_TRY(parse_keyword(in, "extern"));
  if (peek(in, kLitStr)) QUARVEX_TRY(parse_lit_str(in));
  return parse_braced_sequence(in, parse_external_item);
}

namespace {

// Picked by lookahead alone; tells parse_external_item which rule reads the item.
enum class ExternalKind : std::uint8_t { Function, Static, TypeAlias, MacroInvocation };

// Reads the visibility on a fork, so `in` still stands before it when the caller starts the chosen
// rule.
[[gnu::noinline]] Parsed<ExternalKind> classify_external_item(const Input& in) {
  Input ahead = in.fork();
  auto vis = parse_visibility(ahead);
  if (!vis) return std::move(vis).error();
  Lookahead look(ahead);
  if (look.peek(keyword("fn")) || peek_signature(ahead, true)) return ExternalKind::Function;
  // `unsafe` and `safe` can begin a function as well, so they count for a static only when
  // `static` comes right after them.
  if (look.peek(keyword("static")) ||
      ((peek(ahead, keyword("unsafe")) || peek(ahead, keyword("safe"))) &&
       peek2(ahead, keyword("static")))) {
    return ExternalKind::Static;
  }
  if (look.peek(keyword("type"))) return ExternalKind::TypeAlias;
  // A macro call takes no visibility: `pub m!();` falls through to the lookahead's error.
  if (*vis == Vis::Inherited && peek_macro_path_start(look)) {
    return ExternalKind::MacroInvocation;
  }
  return look.error();
}

// ExternalItem : OuterAttribute* ( MacroInvocationSemi | Visibility? ( StaticItem | Function ) )
// (functions may have a body, statics a value, and a type may stand there too)
Status parse_external_item(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  auto kind = classify_external_item(in);
  if (!kind) return std::move(kind).error();
  switch (*kind) {
    case ExternalKind::Function:
      // The classifier moved only its fork, so the visibility has to be read again on `in`.
      QUARVEX_TRY(parse_visibility(in));
      QUARVEX_TRY(parse_signature(in, true));
      if (peek(in, kBrace)) return parse_function_body(in);
      return status(parse_punct(in, ";"));
    case ExternalKind::Static:
      QUARVEX_TRY(parse_visibility(in));
      // At most one of the two words is taken; `safe` is tried only where `unsafe` is absent.
      if (!try_keyword(in, "unsafe")) (void)try_keyword(in, "safe");
      QUARVEX_TRY(parse_keyword(in, "static"));
      (void)try_keyword(in, "mut");
      QUARVEX_TRY(parse_ident(in));
      QUARVEX_TRY(parse_punct(in, ":"));
      QUARVEX_TRY(parse_type(in));
      if (try_punct(in, "=")) QUARVEX_TRY(parse_expr(in));
      return status(parse_punct(in, ";"));
    case ExternalKind::TypeAlias:
      // Unlike the other cases, this one leaves the visibility in place, so parse_type_alias meets
      // it first.
      return parse_type_alias(in, false, WhereAt::Both);
    case ExternalKind::MacroInvocation:
      QUARVEX_TRY(parse_visibility(in));
      return parse_macro_invocation(in, false);
  }
  // Each kind returns inside the switch; this gives the function a value after it.
  return ok();
}

// ---- AssociatedItem : OuterAttribute* ( MacroInvocationSemi
//                      | Visibility? ( TypeAlias | ConstantItem | Function ) )

enum class AssociatedKind : std::uint8_t {
  Function,
  Constant,
  TypeAlias,
  MacroInvocation,
};

// A trait's item after its visibility and `default`.
[[gnu::noinline]] Parsed<AssociatedKind> classify_trait_item(const Input& in, Vis vis,
                                                             bool defaultness) {
  // The caller has already consumed the visibility and `default`, so they come in as arguments;
  // here they serve only to rule out a macro call.
  Input ahead = in.fork();
  Lookahead look(ahead);
  if (look.peek(keyword("fn")) || peek_signature(ahead, false)) return AssociatedKind::Function;
  // `const` alone does not decide, so the token after it is checked on the fork: `const N` or
  // `const _` is a constant, `const unsafe` a function.
  if (look.peek(keyword("const"))) {
    QUARVEX_TRY(parse_keyword(ahead, "const"));
    Lookahead after(ahead);
    if (after.peek(kIdent) || after.peek(keyword("_"))) return AssociatedKind::Constant;
    if (after.peek(keyword("async")) || after.peek(keyword("unsafe")) ||
        after.peek(keyword("extern")) || after.peek(keyword("fn"))) {
      return AssociatedKind::Function;
    }
    return after.error();
  }
  if (look.peek(keyword("type"))) return AssociatedKind::TypeAlias;
  if (vis == Vis::Inherited && !defaultness && peek_macro_path_start(look)) {
    return AssociatedKind::MacroInvocation;
  }
  return look.error();
}

// The item of a trait: functions with or without a default body.
Status parse_trait_item(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  // Consumed on `in` itself, unlike in parse_impl_item, so the cases below do not read the
  // visibility or `default` again.
  auto vis = parse_visibility(in);
  if (!vis) return std::move(vis).error();
  bool defaultness = try_keyword(in, "default");
  auto kind = classify_trait_item(in, *vis, defaultness);
  if (!kind) return std::move(kind).error();
  switch (*kind) {
    case AssociatedKind::Function:
      QUARVEX_TRY(parse_signature(in));
      return parse_body_or_semicolon(in);
    case AssociatedKind::Constant:
      // The classifier stepped over `const` on its fork only; it is still ahead here.
      QUARVEX_TRY(parse_keyword(in, "const"));
      return parse_constant_rest(in);
    case AssociatedKind::TypeAlias:
      return parse_type_alias(in, false, WhereAt::AfterEq);
    case AssociatedKind::MacroInvocation:
      return parse_macro_invocation(in, false);
  }
  return ok();
}

// An impl's item, from its visibility on.
[[gnu::noinline]] Parsed<AssociatedKind> classify_impl_item(const Input& in) {
  Input ahead = in.fork();
  auto vis = parse_visibility(ahead);
  if (!vis) return std::move(vis).error();
  Lookahead look(ahead);
  bool defaultness = false;
  // With `!` behind it, `default` is the name of a macro, as in `default!();`, and must stay for
  // the macro path check below.
  if (look.peek(keyword("default")) && !peek2(ahead, punct("!"))) {
    QUARVEX_TRY(parse_keyword(ahead, "default"));
    defaultness = true;
    // The old lookahead was made before `default` was consumed; the checks below need one that
    // starts at the token after it.
    look = Lookahead(ahead);
  }
  if (look.peek(keyword("fn")) || peek_signature(ahead, false)) return AssociatedKind::Function;
  // Comes after the function test on purpose: a `const` that peek_signature turned down is a
  // constant, with no look at the next token.
  if (look.peek(keyword("const"))) return AssociatedKind::Constant;
  if (look.peek(keyword("type"))) return AssociatedKind::TypeAlias;
  if (*vis == Vis::Inherited && !defaultness && peek_macro_path_start(look)) {
    return AssociatedKind::MacroInvocation;
  }
  return look.error();
}

// The item of an impl: functions without a body are taken too, as rustc's parser takes them.
Status parse_impl_item(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  auto kind = classify_impl_item(in);
  if (!kind) return std::move(kind).error();
  switch (*kind) {
    case AssociatedKind::Function:
      // Repeats on `in` what the classifier read on its fork, in the same order: visibility, then
      // `default`.
      QUARVEX_TRY(parse_visibility(in));
      (void)try_keyword(in, "default");
      QUARVEX_TRY(parse_signature(in));
      if (try_punct(in, ";")) return ok();
      return parse_function_body(in);
    case AssociatedKind::Constant:
      QUARVEX_TRY(parse_visibility(in));
      (void)try_keyword(in, "default");
      QUARVEX_TRY(parse_keyword(in, "const"));
      return parse_constant_rest(in);
    case AssociatedKind::TypeAlias:
      return parse_type_alias(in, true, WhereAt::AfterEq);
    case AssociatedKind::MacroInvocation:
      // No `default` is tried here, since the classifier picks a macro call only when it took
      // none.
      QUARVEX_TRY(parse_visibility(in));
      return parse_macro_invocation(in, false);
  }
  return ok();
}
}  // namespace

}  // namespace quarvex::previous_syntax
