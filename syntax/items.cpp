// Items inside function bodies. (Written alongside expressions and statements; extend, don't
// replace.) Items: functions, statics, constants, type aliases, macro invocations and `macro`
// definitions here; modules, `extern crate` and `use` in item_modules.cpp; structs, enums and
// unions in item_structs.cpp; traits and trait aliases, implementations and foreign blocks, with
// the items they hold, in associated_items.cpp.
//
// Items nest (a function's body holds items whose bodies hold items), so the rules that lead
// back into an item keep their frames small: which production starts is decided by a helper
// whose lookahead list is gone before the production runs.
#include <initializer_list>

#include "syntax/grammar.h"
#include "syntax/items.h"
#include "syntax/keywords.h"
#include "syntax/stack_guard.h"

namespace quarvex::syntax {

// ---- Shared pieces

// The first of `alternatives` that the next token is, or the failure naming them all.
[[gnu::noinline]] Parsed<TokenKind> choose(const Input& in,
                                           std::initializer_list<TokenKind> alternatives) {
  Lookahead look(in);
  for (const TokenKind& kind : alternatives) {
    if (look.peek(kind)) return kind;
  }
  return look.error();
}

// FunctionQualifiers `fn`, after the visibility, as far as they reach.
bool peek_signature(const Input& in, bool allow_safe) {
  // All reading here happens on a fork that is dropped without `advance_to`, so `in` keeps its
  // position and the caller reads the qualifiers again through `parse_signature`.
  Input ahead = in.fork();
  (void)try_keyword(ahead, "const");
  (void)try_keyword(ahead, "async");
  // `safe` and `unsafe` exclude each other: `unsafe` is tried when `safe` is not allowed or not
  // there. So `safe fn` matches with `allow_safe`, while `safe unsafe fn` stops at `unsafe` and
  // gives false.
  if (!(allow_safe && try_keyword(ahead, "safe"))) (void)try_keyword(ahead, "unsafe");
  // An ABI that cannot be read counts as no signature and its error is dropped; the caller goes on
  // to its other branches, which settle what is reported.
  if (!try_abi(ahead)) return false;
  return peek(ahead, keyword("fn"));
}

// The start of a macro invocation's path, peeked for by the item lookahead.
bool peek_macro_path_start(Lookahead& look) {
  // The questions go through the caller's own lookahead, the one whose `error()` each caller
  // returns when nothing matches. Callers test `inherited` first, so an item with a visibility is
  // not asked about macro paths.
  return look.peek(kIdent) || look.peek(keyword("self")) || look.peek(keyword("super")) ||
         look.peek(keyword("crate")) || look.peek(punct("::"));
}

namespace {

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
    QUARVEX_TRY(parse_keyword(ahead, "extern"));
    Lookahead after(ahead);
    if (after.peek(keyword("crate"))) return ItemKind::ExternCrate;
    if (after.peek(kBrace)) return ItemKind::ExternBlock;
    if (!after.peek(kLitStr)) return after.error();
    QUARVEX_TRY(parse_lit_str(ahead));
    Lookahead block(ahead);
    if (block.peek(kBrace)) return ItemKind::ExternBlock;
    return block.error();
  }
  if (look.peek(keyword("use"))) return ItemKind::Use;
  if (look.peek(keyword("static"))) return ItemKind::Static;
  if (look.peek(keyword("const"))) return ItemKind::Constant;
  if (look.peek(keyword("unsafe"))) {
    QUARVEX_TRY(parse_keyword(ahead, "unsafe"));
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

// ---- Function : FunctionQualifiers `fn` IDENTIFIER GenericParams? `(` FunctionParameters? `)`
//                 FunctionReturnType? WhereClause? ( BlockExpression | `;` )
Status parse_function(Input& in) {
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_signature(in));
  if (try_punct(in, ";")) return ok();
  return parse_function_body(in);
}

}  // namespace

// The body of a function, or `;` where a declaration may stand: "expected curly braces or `;`".
Status parse_body_or_semicolon(Input& in) {
  auto end = choose(in, {kBrace, punct(";")});
  if (!end) return std::move(end).error();
  if (*end == kBrace) return parse_function_body(in);
  return status(parse_punct(in, ";"));
}
// ---- TypeAlias : `type` IDENTIFIER GenericParams? (`:` TypeParamBounds)? WhereClause?
//                  (`=` Type WhereClause?)? `;`
Status parse_type_alias(Input& in, bool allow_default, WhereAt where_at) {
  QUARVEX_TRY(parse_visibility(in));
  if (allow_default) (void)try_keyword(in, "default");
  QUARVEX_TRY(parse_keyword(in, "type"));
  QUARVEX_TRY(parse_ident(in));
  QUARVEX_TRY(try_generic_params(in));
  if (try_punct(in, ":")) {
    QUARVEX_TRY(parse_bounds_until(in, true, [&] {
      return peek(in, keyword("where")) || peek(in, punct("=")) || peek(in, punct(";"));
    }));
  }
  bool where_before = false;
  if (where_at != WhereAt::AfterEq) {
    where_before = peek(in, keyword("where"));
    QUARVEX_TRY(try_where_clause(in));
  }
  if (try_punct(in, "=")) QUARVEX_TRY(parse_type(in));
  if (where_at != WhereAt::BeforeEq && !where_before) QUARVEX_TRY(try_where_clause(in));
  return status(parse_punct(in, ";"));
}

// ---- ConstantItem : `const` ( IDENTIFIER | `_` ) GenericParams? `:` Type (`=` Expression)?
//                     WhereClause? `;`
// From the name on; trait, impl and block items share it.
Status parse_constant_rest(Input& in) {
  auto name = choose(in, {kIdent, keyword("_")});
  if (!name) return std::move(name).error();
  QUARVEX_TRY(parse_any_ident(in));
  QUARVEX_TRY(try_generic_params(in));
  QUARVEX_TRY(parse_punct(in, ":"));
  QUARVEX_TRY(parse_type(in));
  if (try_punct(in, "=")) QUARVEX_TRY(parse_expr(in));
  QUARVEX_TRY(try_where_clause(in));
  return status(parse_punct(in, ";"));
}

namespace {

Status parse_constant_item(Input& in) {
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_keyword(in, "const"));
  return parse_constant_rest(in);
}

// ---- StaticItem : `static` `mut`? IDENTIFIER `:` Type (`=` Expression)? `;`
// (also without the type, `static S = e;`, taken verbatim)
Status parse_static_item(Input& in) {
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_keyword(in, "static"));
  (void)try_keyword(in, "mut");
  QUARVEX_TRY(parse_ident(in));
  if (!try_punct(in, "=")) {
    QUARVEX_TRY(parse_punct(in, ":"));
    QUARVEX_TRY(parse_type(in));
    if (try_punct(in, ";")) return ok();
    QUARVEX_TRY(parse_punct(in, "="));
  }
  QUARVEX_TRY(parse_expr(in));
  return status(parse_punct(in, ";"));
}

}  // namespace

// ---- Macros

// MacroInvocationSemi : SimplePath `!` DelimTokenTree, `;` unless braced. An item may name
// what it defines after the `!`, as `macro_rules! name { ... }` does (MacroRulesDefinition;
// its body is not read).
Status parse_macro_invocation(Input& in, bool allow_name) {
  QUARVEX_TRY(parse_mod_style_path(in));
  QUARVEX_TRY(parse_punct(in, "!"));
  if (allow_name) {
    if (peek(in, keyword("try"))) {
      QUARVEX_TRY(parse_any_ident(in));
    } else if (peek(in, kIdent)) {
      QUARVEX_TRY(parse_ident(in));
    }
  }
  auto group = parse_any_delimiter(in);
  if (!group) return std::move(group).error();
  if (group->delimiter != host::Delimiter::Brace) return status(parse_punct(in, ";"));
  return ok();
}

namespace {

// `macro` IDENTIFIER ( `(` ... `)` )? `{` ... `}` (declarative macros 2.0; neither group is
// read)
Status parse_macro_definition(Input& in) {
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_keyword(in, "macro"));
  QUARVEX_TRY(parse_ident(in));
  auto next = choose(in, {kParen, kBrace});
  if (!next) return std::move(next).error();
  if (*next == kParen) {
    in.advance(in.cursor().group(host::Delimiter::Parenthesis)->second);
    auto body = choose(in, {kBrace});
    if (!body) return std::move(body).error();
  }
  in.advance(in.cursor().group(host::Delimiter::Brace)->second);
  return ok();
}

}  // namespace

namespace {

constexpr TokenCode kFn = word_code("fn");
constexpr TokenCode kWhere = word_code("where");
constexpr TokenCode kConstWord = word_code("const");
constexpr TokenCode kAsyncWord = word_code("async");
constexpr TokenCode kUnsafeWord = word_code("unsafe");
constexpr TokenCode kSafeWord = word_code("safe");
constexpr TokenCode kExternWord = word_code("extern");

// FunctionQualifiers Abi? `fn` as their rules read them.
[[gnu::noinline]] Status parse_qualifiers_and_fn_in_full(Input& in, bool allow_safe) {
  (void)try_keyword(in, "const");
  (void)try_keyword(in, "async");
  if (!try_keyword(in, "unsafe") && allow_safe) (void)try_keyword(in, "safe");
  QUARVEX_TRY(try_abi(in));
  QUARVEX_TRY(parse_keyword(in, "fn"));
  return ok();
}

// Where `fn` would stand after qualifiers and an Abi of plain tokens at `at`, read by their
// codes in the order their rules take them. Each position read holds a token followed by
// another or by an end node, which matches none of the codes: all stay in bounds.
QUARVEX_ALWAYS_INLINE inline std::uint32_t past_plain_qualifiers(const Cursor& at,
                                                                 bool allow_safe) {
  const TokenBuffer* buffer = at.buffer();
  std::uint32_t p = at.pos();
  if (buffer->code(p) == kConstWord) ++p;
  if (buffer->code(p) == kAsyncWord) ++p;
  if (const TokenCode c = buffer->code(p); c == kUnsafeWord || (allow_safe && c == kSafeWord)) {
    ++p;
  }
  if (buffer->code(p) == kExternWord) {
    ++p;
    if (codes::kStringLiteral.contains(buffer->code(p))) ++p;
  }
  return p;
}

// FunctionQualifiers Abi? `fn`, where something else than a plain `fn` stands first: out of
// line, as most functions have no qualifiers. Plain tokens up to the `fn` are stepped over by
// their codes; anything else (an invisible group, a failure) is left to the rules.
[[gnu::noinline]] Status parse_qualifiers_and_fn(Input& in, bool allow_safe) {
  const Cursor at = in.cursor();
  const std::uint32_t fn = past_plain_qualifiers(at, allow_safe);
  if (at.buffer()->code(fn) != kFn) return parse_qualifiers_and_fn_in_full(in, allow_safe);
  in.advance(Cursor(at.buffer(), fn + 1, at.scope()));
  return ok();
}

// Whether optional syntax that starts with `code` may be at the position: the code is there,
// or an invisible group that may hold it. Anything else tells that it is absent without the
// call of its rule.
QUARVEX_ALWAYS_INLINE inline bool may_start(const Input& in, TokenCode code) {
  const TokenCode c = in.cursor().raw_code();
  return c == code || c == code::kNoneGroup;
}

}  // namespace

// FunctionQualifiers `fn` IDENTIFIER GenericParams? `(` FunctionParameters? `)`
// FunctionReturnType? WhereClause?, after the visibility.
Parsed<host::Ident> parse_signature(Input& in, bool allow_safe) {
  if (const Cursor at = in.cursor(); at.raw_code() == kFn) {
    in.advance(at.next_sibling());
  } else {
    QUARVEX_TRY(parse_qualifiers_and_fn(in, allow_safe));
  }
  auto name = parse_ident(in);
  if (!name) return name;
  // `<` of either spacing; the generic parameters' rule tells `<` from `<=` and the like.
  if (const TokenCode c = in.cursor().raw_code();
      alone(c) == code::kLess || c == code::kNoneGroup) {
    QUARVEX_TRY(try_generic_params(in));
  }
  // The parameter group reports its leftovers after the rest of the signature.
  auto params = parse_delimited(in, host::Delimiter::Parenthesis);
  if (!params) return std::move(params).error();
  QUARVEX_TRY(parse_function_params(*params));
  if (may_start(in, code::kMinusJoint)) QUARVEX_TRY(try_return_type(in, true));
  if (may_start(in, kWhere)) QUARVEX_TRY(try_where_clause(in));
  return name;
}

// BlockExpression of a function: inner attributes, then statements.
Status parse_function_body(Input& in) {
  return parse_block(in, true);
}

// Split in two so that a caller that has already read the attributes can enter at the second step.
Status parse_item(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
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
      QUARVEX_TRY(parse_visibility(in));
      return parse_macro_invocation(in, true);
  }
  return ok();
}

}  // namespace quarvex::syntax
