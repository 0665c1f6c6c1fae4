// Items inside function bodies. (Written alongside expressions and statements; extend, don't
// replace.) Items: functions, modules, `extern crate`, `use`, statics, constants, type aliases,
// structs, enums, unions, traits and trait aliases, implementations, foreign blocks, macro
// invocations and `macro` definitions, with the items of traits, impls and foreign blocks.
//
// Items nest (a function's body holds items whose bodies hold items), so the rules that lead
// back into an item keep their frames small: which production starts is decided by a helper
// whose lookahead list is gone before the production runs.
#include <initializer_list>

#include "fuzz/previous_syntax/grammar.h"
#include "fuzz/previous_syntax/keywords.h"
#include "fuzz/previous_syntax/stack_guard.h"

namespace quarvex::previous_syntax {

namespace {

Status parse_trait_item(Input& in);
Status parse_impl_item(Input& in);
Status parse_external_item(Input& in);
Status parse_macro_invocation(Input& in, bool allow_name);

// ---- Shared pieces

// The outcome of a rule whose value is not needed.
template <class T>
Status status(Parsed<T> result) {
  if (!result) return std::move(result).error();
  return ok();
}

// The index of the first of `alternatives` that the next token is, or the failure naming them
// all.
[[gnu::noinline]] Parsed<std::size_t> choose(const Input& in,
                                             std::initializer_list<TokenKind> alternatives) {
  Lookahead look(in);
  std::size_t index = 0;
  for (const TokenKind& kind : alternatives) {
    if (look.peek(kind)) return index;
    ++index;
  }
  return look.error();
}

// FunctionQualifiers `fn`, after the visibility, as far as they reach.
bool peek_signature(const Input& in, bool allow_safe) {
  Input ahead = in.fork();
  (void)try_keyword(ahead, "const");
  (void)try_keyword(ahead, "async");
  if (!(allow_safe && try_keyword(ahead, "safe"))) (void)try_keyword(ahead, "unsafe");
  if (!try_abi(ahead)) return false;
  return peek(ahead, keyword("fn"));
}

// The start of a macro invocation's path, peeked for by the item lookahead.
bool peek_macro_path_start(Lookahead& look) {
  return look.peek(kIdent) || look.peek(keyword("self")) || look.peek(keyword("super")) ||
         look.peek(keyword("crate")) || look.peek(punct("::"));
}

// TypeParamBounds until one of the tokens that may follow them; `+` between, and after the
// last one.
template <class AtEnd>
Status parse_bounds_until(Input& in, bool allow_const, AtEnd at_end) {
  for (;;) {
    if (at_end()) break;
    QUARVEX_PREVIOUS_TRY(parse_type_param_bound(in, false, allow_const));
    if (at_end()) break;
    QUARVEX_PREVIOUS_TRY(parse_punct(in, "+"));
  }
  return ok();
}

// ---- Item : OuterAttribute* VisItem | MacroItem

enum class ItemKind : std::uint8_t {
  Function,
  ExternCrate,
  ExternBlock,
  Use,
  Static,
  Constant,
  Trait,
  TraitOrAlias,
  Implementation,
  Module,
  TypeAlias,
  Struct,
  Enumeration,
  Union,
  MacroDefinition,
  MacroInvocation,
};

// Which item starts here, by the first tokens after the visibility.
[[gnu::noinline]] Parsed<ItemKind> classify_item(const Input& in) {
  Input ahead = in.fork();
  auto vis = parse_visibility(ahead);
  if (!vis) return std::move(vis).error();
  Lookahead look(ahead);
  if (look.peek(keyword("fn")) || peek_signature(ahead, false)) return ItemKind::Function;
  if (look.peek(keyword("extern"))) {
    QUARVEX_PREVIOUS_TRY(parse_keyword(ahead, "extern"));
    Lookahead after(ahead);
    if (after.peek(keyword("crate"))) return ItemKind::ExternCrate;
    if (after.peek(kBrace)) return ItemKind::ExternBlock;
    if (!after.peek(kLitStr)) return after.error();
    QUARVEX_PREVIOUS_TRY(parse_lit_str(ahead));
    Lookahead block(ahead);
    if (block.peek(kBrace)) return ItemKind::ExternBlock;
    return block.error();
  }
  if (look.peek(keyword("use"))) return ItemKind::Use;
  if (look.peek(keyword("static"))) return ItemKind::Static;
  if (look.peek(keyword("const"))) return ItemKind::Constant;
  if (look.peek(keyword("unsafe"))) {
    QUARVEX_PREVIOUS_TRY(parse_keyword(ahead, "unsafe"));
    Lookahead after(ahead);
    if (after.peek(keyword("trait")) ||
        (after.peek(keyword("auto")) && peek2(ahead, keyword("trait")))) {
      return ItemKind::Trait;
    }
    if (after.peek(keyword("impl"))) return ItemKind::Implementation;
    if (after.peek(keyword("extern"))) return ItemKind::ExternBlock;
    if (after.peek(keyword("mod"))) return ItemKind::Module;
    return after.error();
  }
  if (look.peek(keyword("mod"))) return ItemKind::Module;
  if (look.peek(keyword("type"))) return ItemKind::TypeAlias;
  if (look.peek(keyword("struct"))) return ItemKind::Struct;
  if (look.peek(keyword("enum"))) return ItemKind::Enumeration;
  if (look.peek(keyword("union")) && peek2(ahead, kIdent)) return ItemKind::Union;
  if (look.peek(keyword("trait"))) return ItemKind::TraitOrAlias;
  if (look.peek(keyword("auto")) && peek2(ahead, keyword("trait"))) return ItemKind::Trait;
  if (look.peek(keyword("impl")) || (look.peek(keyword("default")) && !peek2(ahead, punct("!")))) {
    return ItemKind::Implementation;
  }
  if (look.peek(keyword("macro"))) return ItemKind::MacroDefinition;
  if (*vis == Vis::Inherited && peek_macro_path_start(look)) return ItemKind::MacroInvocation;
  return look.error();
}

// ---- Module : `unsafe`? `mod` IDENTIFIER ( `;` | `{` InnerAttribute* Item* `}` )
Status parse_module(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  (void)try_keyword(in, "unsafe");
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "mod"));
  if (peek(in, keyword("try"))) {
    QUARVEX_PREVIOUS_TRY(parse_any_ident(in));
  } else {
    QUARVEX_PREVIOUS_TRY(parse_ident(in));
  }
  auto body = choose(in, {punct(";"), kBrace});
  if (!body) return std::move(body).error();
  if (*body == 0) return status(parse_punct(in, ";"));
  return parse_braced_sequence(in, parse_item);
}

// ---- ExternCrate : `extern` `crate` CrateRef AsClause? `;`
Status parse_extern_crate(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "extern"));
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "crate"));
  if (peek(in, keyword("self"))) {
    QUARVEX_PREVIOUS_TRY(parse_any_ident(in));
  } else {
    QUARVEX_PREVIOUS_TRY(parse_ident(in));
  }
  // AsClause : `as` ( IDENTIFIER | `_` )
  if (try_keyword(in, "as")) {
    if (peek(in, keyword("_"))) {
      QUARVEX_PREVIOUS_TRY(parse_keyword(in, "_"));
    } else {
      QUARVEX_PREVIOUS_TRY(parse_ident(in));
    }
  }
  return status(parse_punct(in, ";"));
}

// ---- UseDeclaration : `use` UseTree `;`

// UseTree : (SimplePath? `::`)? ( `*` | `{` (UseTree (`,` UseTree)* `,`?)? `}` )
//         | SimplePath ( `as` ( IDENTIFIER | `_` ) )?
// The segments of a path are read in a loop; only a group goes one level deeper. A crate root
// `::` may start a tree in a group only while nothing before it in the path did.
Status parse_use_tree(Input& in, bool allow_crate_root) {
  for (;;) {
    auto start = choose(in, {kIdent, keyword("self"), keyword("super"), keyword("crate"),
                             keyword("try"), punct("*"), kBrace});
    if (!start) return std::move(start).error();
    if (*start == 5) return status(parse_punct(in, "*"));
    if (*start == 6) break;
    QUARVEX_PREVIOUS_TRY(parse_any_ident(in));
    if (peek(in, punct("::"))) {
      QUARVEX_PREVIOUS_TRY(parse_punct(in, "::"));
      allow_crate_root = false;
      continue;
    }
    if (!try_keyword(in, "as")) return ok();
    if (peek(in, kIdent)) return status(parse_ident(in));
    if (peek(in, keyword("_"))) return status(parse_keyword(in, "_"));
    return in.error("expected identifier or underscore");
  }
  auto content = parse_delimited(in, host::Delimiter::Brace);
  if (!content) return std::move(content).error();
  return parse_terminated(*content, [allow_crate_root](Input& trees) {
    bool root = allow_crate_root && try_punct(trees, "::");
    return parse_use_tree(trees, allow_crate_root && !root);
  });
}

Status parse_use_declaration(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "use"));
  bool leading = try_punct(in, "::");
  QUARVEX_PREVIOUS_TRY(parse_use_tree(in, !leading));
  return status(parse_punct(in, ";"));
}

// ---- Function : FunctionQualifiers `fn` IDENTIFIER GenericParams? `(` FunctionParameters? `)`
//                 FunctionReturnType? WhereClause? ( BlockExpression | `;` )
Status parse_function(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  QUARVEX_PREVIOUS_TRY(parse_signature(in));
  if (try_punct(in, ";")) return ok();
  return parse_function_body(in);
}

// The body of a function, or `;` where a declaration may stand: "expected curly braces or `;`".
Status parse_body_or_semicolon(Input& in) {
  auto end = choose(in, {kBrace, punct(";")});
  if (!end) return std::move(end).error();
  if (*end == 0) return parse_function_body(in);
  return status(parse_punct(in, ";"));
}

// ---- TypeAlias : `type` IDENTIFIER GenericParams? (`:` TypeParamBounds)? WhereClause?
//                  (`=` Type WhereClause?)? `;`
// Where the where clause may stand differs: before the `=` for an item, after it for an
// associated type, both for a foreign type.
enum class WhereAt : std::uint8_t { BeforeEq, AfterEq, Both };

Status parse_type_alias(Input& in, bool allow_default, WhereAt where_at) {
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  if (allow_default) (void)try_keyword(in, "default");
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "type"));
  QUARVEX_PREVIOUS_TRY(parse_ident(in));
  QUARVEX_PREVIOUS_TRY(try_generic_params(in));
  if (try_punct(in, ":")) {
    QUARVEX_PREVIOUS_TRY(parse_bounds_until(in, true, [&] {
      return peek(in, keyword("where")) || peek(in, punct("=")) || peek(in, punct(";"));
    }));
  }
  bool where_before = false;
  if (where_at != WhereAt::AfterEq) {
    where_before = peek(in, keyword("where"));
    QUARVEX_PREVIOUS_TRY(try_where_clause(in));
  }
  if (try_punct(in, "=")) QUARVEX_PREVIOUS_TRY(parse_type(in));
  if (where_at != WhereAt::BeforeEq && !where_before) QUARVEX_PREVIOUS_TRY(try_where_clause(in));
  return status(parse_punct(in, ";"));
}

// ---- Struct : `struct` IDENTIFIER GenericParams? ( WhereClause? ( `{` StructFields? `}` | `;` )
//                | `(` TupleFields? `)` WhereClause? `;` )

// StructField : OuterAttribute* Visibility? IDENTIFIER `:` Type
// (also `_` with an unnamed struct or union type)
Status parse_struct_field(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_outer_attributes(in));
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  bool unnamed = peek(in, keyword("_"));
  if (unnamed) {
    QUARVEX_PREVIOUS_TRY(parse_any_ident(in));
  } else {
    QUARVEX_PREVIOUS_TRY(parse_ident(in));
  }
  QUARVEX_PREVIOUS_TRY(parse_punct(in, ":"));
  if (unnamed &&
      (peek(in, keyword("struct")) || (peek(in, keyword("union")) && peek2(in, kBrace)))) {
    QUARVEX_PREVIOUS_TRY(parse_any_ident(in));
    return parse_named_fields(in);
  }
  QUARVEX_PREVIOUS_TRY(parse_type(in));
  return ok();
}

// TupleField : OuterAttribute* Visibility? Type
Status parse_tuple_field(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_outer_attributes(in));
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  QUARVEX_PREVIOUS_TRY(parse_type(in));
  return ok();
}

// `(` TupleFields? `)`
Status parse_tuple_fields(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Parenthesis);
  if (!content) return std::move(content).error();
  return parse_terminated(*content, parse_tuple_field);
}

// What follows a struct's generics: the fields and where clause in either order, or `;`.
Status parse_struct_rest(Input& in) {
  if (peek(in, keyword("where"))) {
    QUARVEX_PREVIOUS_TRY(try_where_clause(in));
    auto body = choose(in, {kBrace, punct(";")});
    if (!body) return std::move(body).error();
    if (*body == 0) return parse_named_fields(in);
    return status(parse_punct(in, ";"));
  }
  // `where` is named among the alternatives although it is known to be absent.
  auto body = choose(in, {keyword("where"), kParen, kBrace, punct(";")});
  if (!body) return std::move(body).error();
  if (*body == 2) return parse_named_fields(in);
  if (*body == 3) return status(parse_punct(in, ";"));
  QUARVEX_PREVIOUS_TRY(parse_tuple_fields(in));
  auto after = choose(in, {keyword("where"), punct(";")});
  if (!after) return std::move(after).error();
  if (*after == 0) {
    QUARVEX_PREVIOUS_TRY(try_where_clause(in));
    auto semi = choose(in, {punct(";")});
    if (!semi) return std::move(semi).error();
  }
  return status(parse_punct(in, ";"));
}

Status parse_struct(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "struct"));
  QUARVEX_PREVIOUS_TRY(parse_ident(in));
  QUARVEX_PREVIOUS_TRY(try_generic_params(in));
  return parse_struct_rest(in);
}

// ---- Enumeration : `enum` IDENTIFIER GenericParams? WhereClause? `{` EnumItems? `}`

// EnumItem : OuterAttribute* Visibility? IDENTIFIER ( EnumItemTuple | EnumItemStruct )?
//            EnumItemDiscriminant?
Status parse_enum_item(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_outer_attributes(in));
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  QUARVEX_PREVIOUS_TRY(parse_ident(in));
  if (peek(in, kBrace)) {
    QUARVEX_PREVIOUS_TRY(parse_named_fields(in));
  } else if (peek(in, kParen)) {
    QUARVEX_PREVIOUS_TRY(parse_tuple_fields(in));
  }
  // EnumItemDiscriminant : `=` Expression
  if (try_punct(in, "=")) QUARVEX_PREVIOUS_TRY(parse_expr(in));
  return ok();
}

Status parse_enumeration(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "enum"));
  QUARVEX_PREVIOUS_TRY(parse_ident(in));
  QUARVEX_PREVIOUS_TRY(try_generic_params(in));
  QUARVEX_PREVIOUS_TRY(try_where_clause(in));
  auto content = parse_delimited(in, host::Delimiter::Brace);
  if (!content) return std::move(content).error();
  return parse_terminated(*content, parse_enum_item);
}

// ---- Union : `union` IDENTIFIER GenericParams? WhereClause? `{` StructFields? `}`
Status parse_union(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "union"));
  QUARVEX_PREVIOUS_TRY(parse_ident(in));
  QUARVEX_PREVIOUS_TRY(try_generic_params(in));
  QUARVEX_PREVIOUS_TRY(try_where_clause(in));
  return parse_named_fields(in);
}

// ---- ConstantItem : `const` ( IDENTIFIER | `_` ) GenericParams? `:` Type (`=` Expression)?
//                     WhereClause? `;`
// From the name on; trait, impl and block items share it.
Status parse_constant_rest(Input& in) {
  auto name = choose(in, {kIdent, keyword("_")});
  if (!name) return std::move(name).error();
  QUARVEX_PREVIOUS_TRY(parse_any_ident(in));
  QUARVEX_PREVIOUS_TRY(try_generic_params(in));
  QUARVEX_PREVIOUS_TRY(parse_punct(in, ":"));
  QUARVEX_PREVIOUS_TRY(parse_type(in));
  if (try_punct(in, "=")) QUARVEX_PREVIOUS_TRY(parse_expr(in));
  QUARVEX_PREVIOUS_TRY(try_where_clause(in));
  return status(parse_punct(in, ";"));
}

Status parse_constant_item(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "const"));
  return parse_constant_rest(in);
}

// ---- StaticItem : `static` `mut`? IDENTIFIER `:` Type (`=` Expression)? `;`
// (also without the type, `static S = e;`, taken verbatim)
Status parse_static_item(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "static"));
  (void)try_keyword(in, "mut");
  QUARVEX_PREVIOUS_TRY(parse_ident(in));
  if (!try_punct(in, "=")) {
    QUARVEX_PREVIOUS_TRY(parse_punct(in, ":"));
    QUARVEX_PREVIOUS_TRY(parse_type(in));
    if (try_punct(in, ";")) return ok();
    QUARVEX_PREVIOUS_TRY(parse_punct(in, "="));
  }
  QUARVEX_PREVIOUS_TRY(parse_expr(in));
  return status(parse_punct(in, ";"));
}

// ---- Trait : `unsafe`? `auto`? `trait` IDENTIFIER GenericParams? (`:` TypeParamBounds?)?
//              WhereClause? `{` InnerAttribute* AssociatedItem* `}`

// From the supertraits on.
Status parse_trait_rest(Input& in) {
  if (try_punct(in, ":")) {
    QUARVEX_PREVIOUS_TRY(parse_bounds_until(in, true,
                                   [&] { return peek(in, keyword("where")) || peek(in, kBrace); }));
  }
  QUARVEX_PREVIOUS_TRY(try_where_clause(in));
  return parse_braced_sequence(in, parse_trait_item);
}

Status parse_trait(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  (void)try_keyword(in, "unsafe");
  (void)try_keyword(in, "auto");
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "trait"));
  QUARVEX_PREVIOUS_TRY(parse_ident(in));
  QUARVEX_PREVIOUS_TRY(try_generic_params(in));
  return parse_trait_rest(in);
}

// A trait, or TraitAlias : `trait` IDENTIFIER GenericParams? `=` TypeParamBounds? WhereClause? `;`
Status parse_trait_or_alias(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "trait"));
  QUARVEX_PREVIOUS_TRY(parse_ident(in));
  QUARVEX_PREVIOUS_TRY(try_generic_params(in));
  auto next = choose(in, {kBrace, punct(":"), keyword("where"), punct("=")});
  if (!next) return std::move(next).error();
  if (*next != 3) return parse_trait_rest(in);
  QUARVEX_PREVIOUS_TRY(parse_punct(in, "="));
  QUARVEX_PREVIOUS_TRY(parse_bounds_until(
      in, false, [&] { return peek(in, keyword("where")) || peek(in, punct(";")); }));
  QUARVEX_PREVIOUS_TRY(try_where_clause(in));
  return status(parse_punct(in, ";"));
}

// ---- Implementation : `unsafe`? `impl` GenericParams? `const`? `!`? TypePath `for` Type
//                       WhereClause? `{` InnerAttribute* AssociatedItem* `}`
//                     | `impl` GenericParams? Type WhereClause? `{` ... `}`
// (also `default`, a visibility and `const` before the trait, taken verbatim)
Status parse_implementation(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  (void)try_keyword(in, "default");
  (void)try_keyword(in, "unsafe");
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "impl"));
  // `impl <T> ...` starts generics only where they cannot be a qualified type `<T as Tr>`.
  bool has_generics = peek(in, punct("<")) && (peek2(in, punct(">")) || peek2(in, punct("#")) ||
                                               ((peek2(in, kIdent) || peek2(in, kLifetime)) &&
                                                (peek3(in, punct(":")) || peek3(in, punct(",")) ||
                                                 peek3(in, punct(">")) || peek3(in, punct("=")))) ||
                                               peek2(in, keyword("const")));
  if (has_generics) QUARVEX_PREVIOUS_TRY(try_generic_params(in));
  if (peek(in, keyword("const")) || (peek(in, punct("?")) && peek2(in, keyword("const")))) {
    (void)try_punct(in, "?");
    QUARVEX_PREVIOUS_TRY(parse_keyword(in, "const"));
  }
  std::optional<host::Span> negative;
  if (peek(in, punct("!")) && !peek2(in, kBrace)) {
    auto bang = parse_punct(in, "!");
    if (!bang) return std::move(bang).error();
    negative = *bang;
  }
  QUARVEX_PREVIOUS_TRY(parse_type(in));
  if (try_keyword(in, "for")) {
    QUARVEX_PREVIOUS_TRY(parse_type(in));
  } else if (negative) {
    return ParseError(*negative, "inherent impls cannot be negative");
  }
  QUARVEX_PREVIOUS_TRY(try_where_clause(in));
  return parse_braced_sequence(in, parse_impl_item);
}

// ---- ExternBlock : `unsafe`? `extern` Abi? `{` InnerAttribute* ExternalItem* `}`
// It takes no visibility: one before it fails at `extern`.
Status parse_extern_block(Input& in) {
  (void)try_keyword(in, "unsafe");
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "extern"));
  if (peek(in, kLitStr)) QUARVEX_PREVIOUS_TRY(parse_lit_str(in));
  return parse_braced_sequence(in, parse_external_item);
}

enum class ExternalKind : std::uint8_t { Function, Static, TypeAlias, MacroInvocation };

[[gnu::noinline]] Parsed<ExternalKind> classify_external_item(const Input& in) {
  Input ahead = in.fork();
  auto vis = parse_visibility(ahead);
  if (!vis) return std::move(vis).error();
  Lookahead look(ahead);
  if (look.peek(keyword("fn")) || peek_signature(ahead, true)) return ExternalKind::Function;
  if (look.peek(keyword("static")) ||
      ((peek(ahead, keyword("unsafe")) || peek(ahead, keyword("safe"))) &&
       peek2(ahead, keyword("static")))) {
    return ExternalKind::Static;
  }
  if (look.peek(keyword("type"))) return ExternalKind::TypeAlias;
  if (*vis == Vis::Inherited && peek_macro_path_start(look)) {
    return ExternalKind::MacroInvocation;
  }
  return look.error();
}

// ExternalItem : OuterAttribute* ( MacroInvocationSemi | Visibility? ( StaticItem | Function ) )
// (functions may have a body, statics a value, and a type may stand there too)
Status parse_external_item(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_outer_attributes(in));
  auto kind = classify_external_item(in);
  if (!kind) return std::move(kind).error();
  switch (*kind) {
    case ExternalKind::Function:
      QUARVEX_PREVIOUS_TRY(parse_visibility(in));
      QUARVEX_PREVIOUS_TRY(parse_signature(in, true));
      if (peek(in, kBrace)) return parse_function_body(in);
      return status(parse_punct(in, ";"));
    case ExternalKind::Static:
      QUARVEX_PREVIOUS_TRY(parse_visibility(in));
      if (!try_keyword(in, "unsafe")) (void)try_keyword(in, "safe");
      QUARVEX_PREVIOUS_TRY(parse_keyword(in, "static"));
      (void)try_keyword(in, "mut");
      QUARVEX_PREVIOUS_TRY(parse_ident(in));
      QUARVEX_PREVIOUS_TRY(parse_punct(in, ":"));
      QUARVEX_PREVIOUS_TRY(parse_type(in));
      if (try_punct(in, "=")) QUARVEX_PREVIOUS_TRY(parse_expr(in));
      return status(parse_punct(in, ";"));
    case ExternalKind::TypeAlias:
      return parse_type_alias(in, false, WhereAt::Both);
    case ExternalKind::MacroInvocation:
      QUARVEX_PREVIOUS_TRY(parse_visibility(in));
      return parse_macro_invocation(in, false);
  }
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
  Input ahead = in.fork();
  Lookahead look(ahead);
  if (look.peek(keyword("fn")) || peek_signature(ahead, false)) return AssociatedKind::Function;
  if (look.peek(keyword("const"))) {
    QUARVEX_PREVIOUS_TRY(parse_keyword(ahead, "const"));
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
  QUARVEX_PREVIOUS_TRY(parse_outer_attributes(in));
  auto vis = parse_visibility(in);
  if (!vis) return std::move(vis).error();
  bool defaultness = try_keyword(in, "default");
  auto kind = classify_trait_item(in, *vis, defaultness);
  if (!kind) return std::move(kind).error();
  switch (*kind) {
    case AssociatedKind::Function:
      QUARVEX_PREVIOUS_TRY(parse_signature(in));
      return parse_body_or_semicolon(in);
    case AssociatedKind::Constant:
      QUARVEX_PREVIOUS_TRY(parse_keyword(in, "const"));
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
  if (look.peek(keyword("default")) && !peek2(ahead, punct("!"))) {
    QUARVEX_PREVIOUS_TRY(parse_keyword(ahead, "default"));
    defaultness = true;
    look = Lookahead(ahead);
  }
  if (look.peek(keyword("fn")) || peek_signature(ahead, false)) return AssociatedKind::Function;
  if (look.peek(keyword("const"))) return AssociatedKind::Constant;
  if (look.peek(keyword("type"))) return AssociatedKind::TypeAlias;
  if (*vis == Vis::Inherited && !defaultness && peek_macro_path_start(look)) {
    return AssociatedKind::MacroInvocation;
  }
  return look.error();
}

// The item of an impl: functions without a body are taken too, as rustc's parser takes them.
Status parse_impl_item(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_outer_attributes(in));
  auto kind = classify_impl_item(in);
  if (!kind) return std::move(kind).error();
  switch (*kind) {
    case AssociatedKind::Function:
      QUARVEX_PREVIOUS_TRY(parse_visibility(in));
      (void)try_keyword(in, "default");
      QUARVEX_PREVIOUS_TRY(parse_signature(in));
      if (try_punct(in, ";")) return ok();
      return parse_function_body(in);
    case AssociatedKind::Constant:
      QUARVEX_PREVIOUS_TRY(parse_visibility(in));
      (void)try_keyword(in, "default");
      QUARVEX_PREVIOUS_TRY(parse_keyword(in, "const"));
      return parse_constant_rest(in);
    case AssociatedKind::TypeAlias:
      return parse_type_alias(in, true, WhereAt::AfterEq);
    case AssociatedKind::MacroInvocation:
      QUARVEX_PREVIOUS_TRY(parse_visibility(in));
      return parse_macro_invocation(in, false);
  }
  return ok();
}

// ---- Macros

// MacroInvocationSemi : SimplePath `!` DelimTokenTree, `;` unless braced. An item may name
// what it defines after the `!`, as `macro_rules! name { ... }` does (MacroRulesDefinition;
// its body is not read).
Status parse_macro_invocation(Input& in, bool allow_name) {
  QUARVEX_PREVIOUS_TRY(parse_mod_style_path(in));
  QUARVEX_PREVIOUS_TRY(parse_punct(in, "!"));
  if (allow_name) {
    if (peek(in, keyword("try"))) {
      QUARVEX_PREVIOUS_TRY(parse_any_ident(in));
    } else if (peek(in, kIdent)) {
      QUARVEX_PREVIOUS_TRY(parse_ident(in));
    }
  }
  auto group = parse_any_delimiter(in);
  if (!group) return std::move(group).error();
  if (group->delimiter != host::Delimiter::Brace) return status(parse_punct(in, ";"));
  return ok();
}

// `macro` IDENTIFIER ( `(` ... `)` )? `{` ... `}` (declarative macros 2.0; neither group is
// read)
Status parse_macro_definition(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "macro"));
  QUARVEX_PREVIOUS_TRY(parse_ident(in));
  auto next = choose(in, {kParen, kBrace});
  if (!next) return std::move(next).error();
  if (*next == 0) {
    in.advance(in.cursor().group(host::Delimiter::Parenthesis)->second);
    auto body = choose(in, {kBrace});
    if (!body) return std::move(body).error();
  }
  in.advance(in.cursor().group(host::Delimiter::Brace)->second);
  return ok();
}

}  // namespace

// FunctionQualifiers `fn` IDENTIFIER GenericParams? `(` FunctionParameters? `)`
// FunctionReturnType? WhereClause?, after the visibility.
Parsed<host::Ident> parse_signature(Input& in, bool allow_safe) {
  (void)try_keyword(in, "const");
  (void)try_keyword(in, "async");
  if (!try_keyword(in, "unsafe") && allow_safe) (void)try_keyword(in, "safe");
  QUARVEX_PREVIOUS_TRY(try_abi(in));
  QUARVEX_PREVIOUS_TRY(parse_keyword(in, "fn"));
  auto name = parse_ident(in);
  if (!name) return name;
  QUARVEX_PREVIOUS_TRY(try_generic_params(in));
  // The parameter group reports its leftovers after the rest of the signature.
  auto params = parse_delimited(in, host::Delimiter::Parenthesis);
  if (!params) return std::move(params).error();
  QUARVEX_PREVIOUS_TRY(parse_function_params(*params));
  QUARVEX_PREVIOUS_TRY(try_return_type(in, true));
  QUARVEX_PREVIOUS_TRY(try_where_clause(in));
  return name;
}

// BlockExpression of a function: inner attributes, then statements.
Status parse_function_body(Input& in) {
  return parse_block(in, true);
}

Status parse_item(Input& in) {
  QUARVEX_PREVIOUS_TRY(parse_outer_attributes(in));
  return parse_item_after_attributes(in);
}

// VisItem | MacroItem, chosen by the first tokens after the visibility.
Status parse_item_after_attributes(Input& in) {
  if (stack_exhausted(kParseStackReserve)) return nesting_too_deep(in);
  auto kind = classify_item(in);
  if (!kind) return std::move(kind).error();
  switch (*kind) {
    case ItemKind::Function:
      return parse_function(in);
    case ItemKind::ExternCrate:
      return parse_extern_crate(in);
    case ItemKind::ExternBlock:
      return parse_extern_block(in);
    case ItemKind::Use:
      return parse_use_declaration(in);
    case ItemKind::Static:
      return parse_static_item(in);
    case ItemKind::Constant:
      return parse_constant_item(in);
    case ItemKind::Trait:
      return parse_trait(in);
    case ItemKind::TraitOrAlias:
      return parse_trait_or_alias(in);
    case ItemKind::Implementation:
      return parse_implementation(in);
    case ItemKind::Module:
      return parse_module(in);
    case ItemKind::TypeAlias:
      return parse_type_alias(in, false, WhereAt::BeforeEq);
    case ItemKind::Struct:
      return parse_struct(in);
    case ItemKind::Enumeration:
      return parse_enumeration(in);
    case ItemKind::Union:
      return parse_union(in);
    case ItemKind::MacroDefinition:
      return parse_macro_definition(in);
    case ItemKind::MacroInvocation:
      QUARVEX_PREVIOUS_TRY(parse_visibility(in));
      return parse_macro_invocation(in, true);
  }
  return ok();
}

// StructFields in braces: `{` (StructField `,`)* StructField? `}`
Status parse_named_fields(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Brace);
  if (!content) return std::move(content).error();
  return parse_terminated(*content, parse_struct_field);
}

}  // namespace quarvex::previous_syntax
