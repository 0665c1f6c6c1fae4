// Function pointer types, and the Abi that they and functions name.
#include "fuzz/previous_syntax/grammar.h"
#include "fuzz/previous_syntax/keywords.h"

namespace quarvex::previous_syntax {

namespace {

// MaybeNamedParam : ( (IDENTIFIER | `_`) `:` )? Type; as the first parameter also `self`,
// `mut self` and `self: Type` (refused later by the compiler, not here).
Status parse_bare_fn_param(Input& args, bool allow_self) {
  // The `mut` of a leading `mut self` is consumed before the name test, so `mut self: T` and
  // `self: T` then look alike. Plain `mut self` has no `:` after it and is finished by the
  // `mut_self && !named` branch below.
  bool mut_self = allow_self && peek(args, keyword("mut")) && peek2(args, keyword("self"));
  if (mut_self) QUARVEX_TRY(parse_keyword(args, "mut"));
  bool named_self =
      allow_self && !peek(args, kIdent) && !peek(args, keyword("_")) && peek(args, keyword("self"));
  // A `:` that begins `::` does not make a name: `self::T` is a path and goes to `parse_type`
  // whole.
  bool named = (peek(args, kIdent) || peek(args, keyword("_")) || named_self) &&
               peek2(args, punct(":")) && !peek2(args, punct("::"));
  if (named) {
    QUARVEX_TRY(parse_any_ident(args));
    QUARVEX_TRY(parse_punct(args, ":"));
  } else {
    named_self = false;
  }
  // Reached only behind a name, as in `x: mut self`; an unnamed `mut self` has already lost its
  // `mut` above.
  if (allow_self && !named_self && peek(args, keyword("mut")) && peek2(args, keyword("self"))) {
    QUARVEX_TRY(parse_keyword(args, "mut"));
    QUARVEX_TRY(parse_keyword(args, "self"));
  } else if (mut_self && !named) {
    QUARVEX_TRY(parse_keyword(args, "self"));
  } else {
    QUARVEX_TRY(parse_type(args));
  }
  return ok();
}

}  // namespace

// BareFunctionType : ForLifetimes? FunctionTypeQualifiers `fn` `(` FunctionParams? `)`
//                    BareFunctionReturnType?
Status parse_bare_fn(Input& in) {
  QUARVEX_TRY(try_bound_lifetimes(in));
  (void)try_keyword(in, "unsafe");
  QUARVEX_TRY(try_abi(in));
  QUARVEX_TRY(parse_keyword(in, "fn"));
  auto content = parse_delimited(in, host::Delimiter::Parenthesis);
  if (!content) return std::move(content).error();
  Input& args = *content;
  bool first = true;
  while (!args.is_empty()) {
    QUARVEX_TRY(parse_outer_attributes(args));
    // Matches both `...` and `name: ...`. The loop ends after it and an optional comma, so in
    // `fn(u8, ..., u8)` the last `u8` stays unread and is recorded as a leftover when `args` is
    // destroyed.
    if (peek(args, punct("...")) || ((peek(args, kIdent) || peek(args, keyword("_"))) &&
                                     peek2(args, punct(":")) && peek3(args, punct("...")))) {
      if (peek(args, kIdent) || peek(args, keyword("_"))) {
        QUARVEX_TRY(parse_any_ident(args));
        QUARVEX_TRY(parse_punct(args, ":"));
      }
      QUARVEX_TRY(parse_punct(args, "..."));
      (void)try_punct(args, ",");
      break;
    }
    QUARVEX_TRY(parse_bare_fn_param(args, first));
    first = false;
    // Leaving here makes the comma a separator, while the loop condition accepts one trailing
    // comma.
    if (args.is_empty()) break;
    QUARVEX_TRY(parse_punct(args, ","));
  }
  QUARVEX_TRY(try_return_type(in, false));
  return ok();
}

// Abi : `extern` STRING_LITERAL?
Status try_abi(Input& in) {
  if (!peek(in, keyword("extern"))) return ok();
  QUARVEX_TRY(parse_keyword(in, "extern"));
  // The string is optional, so a bare `extern` succeeds.
  if (peek(in, kLitStr)) QUARVEX_TRY(parse_lit_str(in));
  return ok();
}

}  // namespace quarvex::previous_syntax
