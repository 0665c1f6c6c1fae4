// The item rules that the item files call across one another: items and their shared pieces
// (items.cpp), modules, `extern crate` and `use` (item_modules.cpp), structs, enums and unions
// (item_structs.cpp), and traits, implementations and foreign blocks with the items they hold
// (associated_items.cpp).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "fuzz/previous_syntax/grammar.h"
#include "fuzz/previous_syntax/keywords.h"

namespace quarvex::previous_syntax {

// ---- Shared pieces (items.cpp)

// The outcome of a rule whose value is not needed.
template <class T>
Status status(Parsed<T> result) {
  if (!result) return std::move(result).error();
  return ok();
}

// The first of `alternatives` that the next token is, or the failure naming them all.
Parsed<TokenKind> choose(const Input& in, std::initializer_list<TokenKind> alternatives);

// FunctionQualifiers `fn`, after the visibility, as far as they reach.
bool peek_signature(const Input& in, bool allow_safe);

// The start of a macro invocation's path, peeked for by the item lookahead.
bool peek_macro_path_start(Lookahead& look);

// TypeParamBounds until one of the tokens that may follow them; `+` between, and after the
// last one.
template <class AtEnd>
Status parse_bounds_until(Input& in, bool allow_const, AtEnd at_end) {
  for (;;) {
    if (at_end()) break;
    QUARVEX_TRY(parse_type_param_bound(in, false, allow_const));
    if (at_end()) break;
    QUARVEX_TRY(parse_punct(in, "+"));
  }
  return ok();
}

// The body of a function, or `;` where a declaration may stand.
Status parse_body_or_semicolon(Input& in);

// Where the where clause of a type alias may stand differs: before the `=` for an item, after
// it for an associated type, both for a foreign type.
enum class WhereAt : std::uint8_t { BeforeEq, AfterEq, Both };
Status parse_type_alias(Input& in, bool allow_default, WhereAt where_at);

// A constant from its name on; trait, impl and block items share it.
Status parse_constant_rest(Input& in);

// MacroInvocationSemi, with the name that `macro_rules!` gives when `allow_name`.
Status parse_macro_invocation(Input& in, bool allow_name);

// ---- item_modules.cpp
Status parse_module(Input& in);
Status parse_extern_crate(Input& in);
Status parse_use_declaration(Input& in);

// ---- item_structs.cpp
Status parse_struct(Input& in);
Status parse_enumeration(Input& in);
Status parse_union(Input& in);

// ---- associated_items.cpp
Status parse_trait(Input& in);
Status parse_trait_or_alias(Input& in);
Status parse_implementation(Input& in);
Status parse_extern_block(Input& in);

}  // namespace quarvex::previous_syntax
