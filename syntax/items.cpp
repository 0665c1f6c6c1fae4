// Items inside function bodies. (Written alongside expressions and statements; extend, don't
// replace.) Items: functions, modules, `extern crate`, `use`, statics, constants, type aliases,
// structs, enums, unions, traits and trait aliases, implementations, foreign blocks, macro
// invocations and `macro` definitions, with the items of traits, impls and foreign blocks.
#include "syntax/grammar.h"
#include "syntax/keywords.h"
#include "syntax/stack_guard.h"

namespace quarvex::syntax {

namespace {

// FunctionQualifiers `fn` after an optional visibility, as far as they reach.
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

bool peek_macro_path_start(Lookahead& look) {
  // The questions go through the caller's own lookahead, the one whose `error()` each caller
  // returns when nothing matches. Callers test `inherited` first, so an item with a visibility is
  // not asked about macro paths.
  return look.peek(kIdent) || look.peek(keyword("self")) || look.peek(keyword("super")) ||
         look.peek(keyword("crate")) || look.peek(punct("::"));
}

// MacroInvocation : SimplePath `!` DelimTokenTree, `;` unless braced.
Status parse_macro_invocation(Input& in, bool allow_name) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_mod_style_path(in));
  QUARVEX_TRY(parse_punct(in, "!"));
  // The optional name after the `!` is for forms such as `macro_rules! m { }`. Items of traits,
  // impls and foreign blocks pass false, so there the delimiter must follow the `!` directly.
  // `try` is tested on its own because it is a keyword and goes through `parse_any_ident`.
  if (allow_name) {
    if (peek(in, keyword("try"))) {
      QUARVEX_TRY(parse_any_ident(in));
    } else if (peek(in, kIdent)) {
      QUARVEX_TRY(parse_ident(in));
    }
  }
  auto g = parse_any_delimiter(in);
  if (!g) return std::move(g).error();
  // The delimiter decides how the invocation ends: `m!(a);` and `m![a];` need their semicolon,
  // while `m! { a }` is complete at the brace and a following `;` is left unread.
  if (g->delimiter != host::Delimiter::Brace) QUARVEX_TRY(parse_punct(in, ";"));
  return ok();
}

// The body of a function, or `;` where a declaration may stand.
Status parse_body_or_semicolon(Input& in) {
  Lookahead look(in);
  if (look.peek(kBrace)) return parse_function_body(in);
  if (look.peek(punct(";"))) {
    QUARVEX_TRY(parse_punct(in, ";"));
    return ok();
  }
  return look.error();
}

// `const` IDENTIFIER-or-`_` GenericParams? `:` Type (`=` Expression)? WhereClause? `;`
Status parse_const_rest(Input& in) {
  Lookahead look(in);
  // The caller has already consumed `const`. `_` is accepted as a name, as in `const _: A = b;`,
  // which is why the read below uses `parse_any_ident`.
  if (!(look.peek(kIdent) || look.peek(keyword("_")))) return look.error();
  QUARVEX_TRY(parse_any_ident(in));
  QUARVEX_TRY(try_generic_params(in));
  QUARVEX_TRY(parse_punct(in, ":"));
  QUARVEX_TRY(parse_type(in));
  // The value is optional in this rule, so `const A: B;` is accepted for items and for impl items
  // alike.
  if (try_punct(in, "=")) QUARVEX_TRY(parse_expr(in));
  QUARVEX_TRY(try_where_clause(in));
  QUARVEX_TRY(parse_punct(in, ";"));
  return ok();
}

// Where a type alias may carry its `where` clause: plain items use BeforeEq, trait and impl items
// AfterEq, foreign items Both. Both means either place, not two clauses in one alias.
enum class WhereAt : std::uint8_t { BeforeEq, AfterEq, Both };

// TypeAlias : Visibility? `default`? `type` IDENTIFIER GenericParams? (`:` TypeParamBounds)?
//             WhereClause? (`=` Type WhereClause?)? `;`
Status parse_type_alias(Input& in, bool allow_default, WhereAt where_at) {
  QUARVEX_TRY(parse_visibility(in));
  if (allow_default) (void)try_keyword(in, "default");
  QUARVEX_TRY(parse_keyword(in, "type"));
  QUARVEX_TRY(parse_ident(in));
  QUARVEX_TRY(try_generic_params(in));
  if (try_punct(in, ":")) {
    // The end test runs before each bound and again after it. That admits an empty list, `type A:
    // = B;`, and a trailing plus, `type A: B + = C;`, where the second round stops at `=` before
    // asking for another bound.
    auto at_end = [&] {
      return peek(in, keyword("where")) || peek(in, punct("=")) || peek(in, punct(";"));
    };
    for (;;) {
      if (at_end()) break;
      QUARVEX_TRY(parse_type_param_bound(in, false, true));
      if (at_end()) break;
      QUARVEX_TRY(parse_punct(in, "+"));
    }
  }
  bool where_before = false;
  if (where_at != WhereAt::AfterEq) {
    // Noted before the clause is consumed, since afterwards the `where` token is gone and the step
    // after `=` could not tell that a clause was read.
    where_before = peek(in, keyword("where"));
    QUARVEX_TRY(try_where_clause(in));
  }
  if (try_punct(in, "=")) QUARVEX_TRY(parse_type(in));
  // With Both, a clause in front of `=` closes this second place. In `type A where B: C = D where
  // E: F;` the second `where` is left unread, and the semicolon check below fails on it.
  if (where_at != WhereAt::BeforeEq && !where_before) QUARVEX_TRY(try_where_clause(in));
  QUARVEX_TRY(parse_punct(in, ";"));
  return ok();
}

// StructField : OuterAttribute* Visibility? IDENTIFIER `:` Type
Status parse_named_field(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_visibility(in));
  bool unnamed = peek(in, keyword("_"));
  if (unnamed) {
    QUARVEX_TRY(parse_any_ident(in));
  } else {
    QUARVEX_TRY(parse_ident(in));
  }
  QUARVEX_TRY(parse_punct(in, ":"));
  // A field named `_` may have an anonymous struct or union as its type. `struct` is a keyword and
  // settles it alone, but `union` can also be the name of a type, so it needs a brace behind it:
  // `_: union { a: B }` is an inline body, `_: union` a type path.
  if (unnamed &&
      (peek(in, keyword("struct")) || (peek(in, keyword("union")) && peek2(in, kBrace)))) {
    // Consumes the word `struct` or `union`; the braces are then read by `parse_named_fields`,
    // which calls back into this function for each inner field.
    QUARVEX_TRY(parse_any_ident(in));
    return parse_named_fields(in);
  }
  QUARVEX_TRY(parse_type(in));
  return ok();
}

// TupleField : OuterAttribute* Visibility? Type
Status parse_unnamed_field(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_type(in));
  return ok();
}

// A comma-separated list inside a group, each element read by `element`.
template <class Element>
Status parse_terminated(Input& in, Element element) {
  // `in` must be the contents of a group, because its end is what closes the list. The test before
  // an element admits an empty list and a trailing comma; the test after it lets the last comma be
  // left out. `a, b` and `a, b,` both pass, while `a b` fails at the comma. Success means that the
  // group has been read to its end.
  for (;;) {
    if (in.is_empty()) break;
    QUARVEX_TRY(element(in));
    if (in.is_empty()) break;
    QUARVEX_TRY(parse_punct(in, ","));
  }
  return ok();
}

Status parse_unnamed_fields(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Parenthesis);
  if (!content) return std::move(content).error();
  return parse_terminated(*content, parse_unnamed_field);
}

// Struct : `struct` IDENTIFIER GenericParams? ( WhereClause? ( `{` StructFields? `}` | `;` )
//          | `(` TupleFields? `)` WhereClause? `;` )
Status parse_struct(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_keyword(in, "struct"));
  QUARVEX_TRY(parse_ident(in));
  QUARVEX_TRY(try_generic_params(in));
  Lookahead look(in);
  bool where_clause = false;
  if (look.peek(keyword("where"))) {
    QUARVEX_TRY(try_where_clause(in));
    where_clause = true;
    // A fresh lookahead is needed because the clause has moved `in`; the old one was made for the
    // token `where`.
    look = Lookahead(in);
  }
  // A clause before the body rules out the tuple form, whose own clause comes after the
  // parentheses. `struct A<T>(T) where T: B;` is accepted, but `struct A<T> where T: B (T);` falls
  // through to the error at the parenthesis.
  if (!where_clause && look.peek(kParen)) {
    QUARVEX_TRY(parse_unnamed_fields(in));
    Lookahead after(in);
    if (after.peek(keyword("where"))) {
      QUARVEX_TRY(try_where_clause(in));
      after = Lookahead(in);
    }
    if (!after.peek(punct(";"))) return after.error();
    QUARVEX_TRY(parse_punct(in, ";"));
    return ok();
  }
  if (look.peek(kBrace)) return parse_named_fields(in);
  if (look.peek(punct(";"))) {
    QUARVEX_TRY(parse_punct(in, ";"));
    return ok();
  }
  return look.error();
}

// EnumItem : OuterAttribute* Visibility? IDENTIFIER ( EnumItemTuple | EnumItemStruct )?
//            EnumItemDiscriminant?
Status parse_variant(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_ident(in));
  if (peek(in, kBrace)) {
    QUARVEX_TRY(parse_named_fields(in));
  } else if (peek(in, kParen)) {
    QUARVEX_TRY(parse_unnamed_fields(in));
  }
  // The discriminant is independent of the fields, so `A = 1`, `A(B) = 1` and `A { b: C } = 1` all
  // pass.
  if (peek(in, punct("="))) {
    QUARVEX_TRY(parse_punct(in, "="));
    QUARVEX_TRY(parse_expr(in));
  }
  return ok();
}

// Enumeration : `enum` IDENTIFIER GenericParams? WhereClause? `{` EnumItems? `}`
Status parse_enum(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_keyword(in, "enum"));
  QUARVEX_TRY(parse_ident(in));
  QUARVEX_TRY(try_generic_params(in));
  QUARVEX_TRY(try_where_clause(in));
  auto content = parse_delimited(in, host::Delimiter::Brace);
  if (!content) return std::move(content).error();
  return parse_terminated(*content, parse_variant);
}

// Union : `union` IDENTIFIER GenericParams? WhereClause? `{` StructFields? `}`
Status parse_union(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_keyword(in, "union"));
  QUARVEX_TRY(parse_ident(in));
  QUARVEX_TRY(try_generic_params(in));
  QUARVEX_TRY(try_where_clause(in));
  return parse_named_fields(in);
}

// `{` InnerAttribute* item* `}` with each item read by `item`.
template <class Element>
Status parse_item_block(Input& in, Element item) {
  auto content = parse_delimited(in, host::Delimiter::Brace);
  if (!content) return std::move(content).error();
  Input& items = *content;
  // Inner attributes are read once, ahead of the first item. The loop below ends at the end of the
  // group, so `item` must either consume at least one token or fail; a reader that succeeded
  // without moving would keep it running forever.
  QUARVEX_TRY(parse_inner_attributes(items));
  while (!items.is_empty()) QUARVEX_TRY(item(items));
  return ok();
}

// AssociatedItem of a trait.
Status parse_trait_item(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  auto vis = parse_visibility(in);
  if (!vis) return std::move(vis).error();
  // The visibility and `default` are read from `in` itself, before the fork, so the branches below
  // start behind them. Both results are kept because either one rules out a macro invocation.
  bool inherited = *vis == Vis::Inherited;
  bool defaultness = try_keyword(in, "default");
  Input ahead = in.fork();
  Lookahead look(ahead);
  // Signatures are tested before constants because both can begin with `const`: `const fn f();`
  // has to be taken here and not as a constant named `fn`.
  if (look.peek(keyword("fn")) || peek_signature(ahead, false)) {
    QUARVEX_TRY(parse_signature(in));
    return parse_body_or_semicolon(in);
  }
  if (look.peek(keyword("const"))) {
    QUARVEX_TRY(parse_keyword(ahead, "const"));
    Lookahead after(ahead);
    if (after.peek(kIdent) || after.peek(keyword("_"))) {
      // Commits the fork, which has moved past `const` and nothing else; `in` now stands on the
      // name.
      in.advance_to(ahead);
      QUARVEX_TRY(parse_any_ident(in));
      QUARVEX_TRY(try_generic_params(in));
      QUARVEX_TRY(parse_punct(in, ":"));
      QUARVEX_TRY(parse_type(in));
      if (try_punct(in, "=")) QUARVEX_TRY(parse_expr(in));
      QUARVEX_TRY(try_where_clause(in));
      QUARVEX_TRY(parse_punct(in, ";"));
      return ok();
    }
    // `peek_signature` has already refused these tokens, so `parse_signature` is run for its
    // error: `const unsafe static` is reported at `static`, where `fn` should stand, and not at
    // the token after `const`.
    if (after.peek(keyword("async")) || after.peek(keyword("unsafe")) ||
        after.peek(keyword("extern")) || after.peek(keyword("fn"))) {
      QUARVEX_TRY(parse_signature(in));
      return parse_body_or_semicolon(in);
    }
    return after.error();
  }
  if (look.peek(keyword("type"))) return parse_type_alias(in, false, WhereAt::AfterEq);
  if (inherited && !defaultness && peek_macro_path_start(look)) {
    return parse_macro_invocation(in, false);
  }
  return look.error();
}

// Trait : `unsafe`? `auto`? `trait` IDENTIFIER GenericParams? (`:` TypeParamBounds?)?
//         WhereClause? `{` InnerAttribute* AssociatedItem* `}`
Status parse_trait_rest(Input& in) {
  // After the colon the bounds may be missing, as in `trait A: { }`, and the list may end in a
  // plus, as in `trait A: B + { }`. Both follow from testing for `where` or a brace on either side
  // of each bound.
  if (try_punct(in, ":")) {
    for (;;) {
      if (peek(in, keyword("where")) || peek(in, kBrace)) break;
      QUARVEX_TRY(parse_type_param_bound(in, false, true));
      if (peek(in, keyword("where")) || peek(in, kBrace)) break;
      QUARVEX_TRY(parse_punct(in, "+"));
    }
  }
  QUARVEX_TRY(try_where_clause(in));
  return parse_item_block(in, parse_trait_item);
}

// Reads traits marked `unsafe`, `auto` or both. A plain `trait` goes to `parse_trait_or_alias`
// instead, as an alias takes neither word.
Status parse_trait(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_visibility(in));
  (void)try_keyword(in, "unsafe");
  (void)try_keyword(in, "auto");
  QUARVEX_TRY(parse_keyword(in, "trait"));
  QUARVEX_TRY(parse_ident(in));
  QUARVEX_TRY(try_generic_params(in));
  return parse_trait_rest(in);
}

// A trait, or a trait alias `trait A = B;`.
Status parse_trait_or_alias(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_keyword(in, "trait"));
  QUARVEX_TRY(parse_ident(in));
  QUARVEX_TRY(try_generic_params(in));
  Lookahead look(in);
  // Up to the generic parameters a trait and an alias look the same; the next token decides. A
  // brace, a colon or `where` belongs to a trait, `=` to an alias.
  if (look.peek(kBrace) || look.peek(punct(":")) || look.peek(keyword("where"))) {
    return parse_trait_rest(in);
  }
  if (!look.peek(punct("="))) return look.error();
  QUARVEX_TRY(parse_punct(in, "="));
  for (;;) {
    if (peek(in, keyword("where")) || peek(in, punct(";"))) break;
    QUARVEX_TRY(parse_type_param_bound(in, false, false));
    if (peek(in, keyword("where")) || peek(in, punct(";"))) break;
    QUARVEX_TRY(parse_punct(in, "+"));
  }
  QUARVEX_TRY(try_where_clause(in));
  QUARVEX_TRY(parse_punct(in, ";"));
  return ok();
}

// AssociatedItem of an implementation.
Status parse_impl_item(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  // The visibility and `default` are looked past on a fork, since the branches differ in how they
  // read them: functions and type aliases read them again from `in`, constants jump over them with
  // `advance_to`.
  Input ahead = in.fork();
  auto vis = parse_visibility(ahead);
  if (!vis) return std::move(vis).error();
  bool inherited = *vis == Vis::Inherited;
  Lookahead look(ahead);
  bool defaultness = false;
  // `default` followed by `!` is left in place, as it is then the name of a macro: `default!();`
  // reaches the invocation branch below with `defaultness` still false.
  if (look.peek(keyword("default")) && !peek2(ahead, punct("!"))) {
    QUARVEX_TRY(parse_keyword(ahead, "default"));
    defaultness = true;
    look = Lookahead(ahead);
  }
  if (look.peek(keyword("fn")) || peek_signature(ahead, false)) {
    QUARVEX_TRY(parse_visibility(in));
    (void)try_keyword(in, "default");
    QUARVEX_TRY(parse_signature(in));
    // A function without a body is accepted here, as it is for free functions; the grammar does
    // not insist on one.
    if (try_punct(in, ";")) return ok();
    return parse_function_body(in);
  }
  if (look.peek(keyword("const"))) {
    // Moves `in` past the visibility and `default`. `const` was only peeked on the fork, so it is
    // still there to be read.
    in.advance_to(ahead);
    QUARVEX_TRY(parse_keyword(in, "const"));
    return parse_const_rest(in);
  }
  if (look.peek(keyword("type"))) return parse_type_alias(in, true, WhereAt::AfterEq);
  if (inherited && !defaultness && peek_macro_path_start(look)) {
    return parse_macro_invocation(in, false);
  }
  return look.error();
}

// Implementation : `unsafe`? `impl` GenericParams? `const`? `!`? TypePath `for` Type
//                  WhereClause? `{` InnerAttribute* AssociatedItem* `}` | inherent
Status parse_impl(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_visibility(in));
  (void)try_keyword(in, "default");
  (void)try_keyword(in, "unsafe");
  QUARVEX_TRY(parse_keyword(in, "impl"));
  // `<` after `impl` can open generic parameters or a qualified path, and up to three tokens tell
  // them apart. `impl<T: A>` has a colon third and is read as parameters; `impl <A as B>::C { }`
  // has `as` third, so the `<` is left for `parse_type`.
  bool has_generics = peek(in, punct("<")) && (peek2(in, punct(">")) || peek2(in, punct("#")) ||
                                               ((peek2(in, kIdent) || peek2(in, kLifetime)) &&
                                                (peek3(in, punct(":")) || peek3(in, punct(",")) ||
                                                 peek3(in, punct(">")) || peek3(in, punct("=")))) ||
                                               peek2(in, keyword("const")));
  if (has_generics) QUARVEX_TRY(try_generic_params(in));
  if (peek(in, keyword("const")) || (peek(in, punct("?")) && peek2(in, keyword("const")))) {
    (void)try_punct(in, "?");
    QUARVEX_TRY(parse_keyword(in, "const"));
  }
  std::optional<host::Span> negative;
  // A `!` with a brace behind it is a type of its own, as in `impl ! { }`, and is left for
  // `parse_type`. Any other `!` marks a negative impl.
  if (peek(in, punct("!")) && !peek2(in, kBrace)) {
    auto bang = parse_punct(in, "!");
    if (!bang) return std::move(bang).error();
    // The span is kept because whether the `!` is allowed is known only after the type: `impl !A
    // for B { }` is accepted, while `impl !A { }` is reported at the `!` once no `for` follows.
    negative = *bang;
  }
  QUARVEX_TRY(parse_type(in));
  if (peek(in, keyword("for"))) {
    QUARVEX_TRY(parse_keyword(in, "for"));
    QUARVEX_TRY(parse_type(in));
  } else if (negative) {
    return ParseError(*negative, "inherent impls cannot be negative");
  }
  QUARVEX_TRY(try_where_clause(in));
  return parse_item_block(in, parse_impl_item);
}

// ExternalItem of a foreign block.
Status parse_foreign_item(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  Input ahead = in.fork();
  auto vis = parse_visibility(ahead);
  if (!vis) return std::move(vis).error();
  bool inherited = *vis == Vis::Inherited;
  Lookahead look(ahead);
  if (look.peek(keyword("fn")) || peek_signature(ahead, true)) {
    QUARVEX_TRY(parse_visibility(in));
    (void)try_keyword(in, "const");
    (void)try_keyword(in, "async");
    // `parse_signature` does not know `safe`, so the qualifiers are consumed here first. For `safe
    // fn f();` it then starts directly at `fn`; its own attempts at `const`, `async` and `unsafe`
    // simply find nothing left.
    if (!try_keyword(in, "unsafe")) (void)try_keyword(in, "safe");
    QUARVEX_TRY(parse_signature(in));
    if (peek(in, kBrace)) return parse_function_body(in);
    QUARVEX_TRY(parse_punct(in, ";"));
    return ok();
  }
  // `safe` and `unsafe` count only with `static` right behind them. Otherwise `safe` may be an
  // ordinary name, and `safe!();` must still reach the macro branch.
  if (look.peek(keyword("static")) ||
      ((peek(ahead, keyword("unsafe")) || peek_keyword(ahead.cursor(), "safe")) &&
       peek2(ahead, keyword("static")))) {
    QUARVEX_TRY(parse_visibility(in));
    if (!try_keyword(in, "unsafe")) (void)try_keyword(in, "safe");
    QUARVEX_TRY(parse_keyword(in, "static"));
    (void)try_keyword(in, "mut");
    QUARVEX_TRY(parse_ident(in));
    QUARVEX_TRY(parse_punct(in, ":"));
    QUARVEX_TRY(parse_type(in));
    if (try_punct(in, "=")) QUARVEX_TRY(parse_expr(in));
    QUARVEX_TRY(parse_punct(in, ";"));
    return ok();
  }
  if (look.peek(keyword("type"))) return parse_type_alias(in, false, WhereAt::Both);
  if (inherited && peek_macro_path_start(look)) return parse_macro_invocation(in, false);
  return look.error();
}

// ExternBlock : `unsafe`? `extern` Abi? `{` InnerAttribute* ExternalItem* `}`
Status parse_foreign_block(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  (void)try_keyword(in, "unsafe");
  QUARVEX_TRY(parse_keyword(in, "extern"));
  // The ABI string may be left out: `extern { }` and `extern "C" { }` are both blocks.
  if (peek(in, kLitStr)) QUARVEX_TRY(parse_lit_str(in));
  return parse_item_block(in, parse_foreign_item);
}

// Module : `unsafe`? `mod` IDENTIFIER ( `;` | `{` InnerAttribute* Item* `}` )
Status parse_module(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_visibility(in));
  (void)try_keyword(in, "unsafe");
  QUARVEX_TRY(parse_keyword(in, "mod"));
  if (peek(in, keyword("try"))) {
    QUARVEX_TRY(parse_any_ident(in));
  } else {
    QUARVEX_TRY(parse_ident(in));
  }
  Lookahead look(in);
  if (look.peek(punct(";"))) {
    QUARVEX_TRY(parse_punct(in, ";"));
    return ok();
  }
  // Modules nest by recursion through `parse_item`, which reaches the stack check in
  // `parse_item_after_attributes` at each level.
  if (look.peek(kBrace)) return parse_item_block(in, parse_item);
  return look.error();
}

// ExternCrate : `extern` `crate` CrateRef AsClause? `;`
Status parse_extern_crate(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_keyword(in, "extern"));
  QUARVEX_TRY(parse_keyword(in, "crate"));
  if (peek(in, keyword("self"))) {
    QUARVEX_TRY(parse_any_ident(in));
  } else {
    QUARVEX_TRY(parse_ident(in));
  }
  if (try_keyword(in, "as")) {
    if (peek(in, keyword("_"))) {
      QUARVEX_TRY(parse_keyword(in, "_"));
    } else {
      QUARVEX_TRY(parse_ident(in));
    }
  }
  QUARVEX_TRY(parse_punct(in, ";"));
  return ok();
}

// UseTree : (SimplePath? `::`)? `*` | (SimplePath? `::`)? `{` ... `}` | SimplePath (`as` ...)?
// The segments of a path are read in a loop.
Status parse_use_tree(Input& in, bool allow_crate_root) {
  for (;;) {
    Lookahead look(in);
    if (look.peek(kIdent) || look.peek(keyword("self")) || look.peek(keyword("super")) ||
        look.peek(keyword("crate")) || look.peek(keyword("try"))) {
      QUARVEX_TRY(parse_any_ident(in));
      if (peek(in, punct("::"))) {
        QUARVEX_TRY(parse_punct(in, "::"));
        // Once a segment has been read, a leading `::` is no longer allowed further in: `use {::a,
        // b};` is accepted, `use a::{::b};` is not.
        allow_crate_root = false;
        continue;
      }
      if (peek(in, keyword("as"))) {
        QUARVEX_TRY(parse_keyword(in, "as"));
        if (peek(in, kIdent)) {
          QUARVEX_TRY(parse_ident(in));
        } else if (peek(in, keyword("_"))) {
          QUARVEX_TRY(parse_keyword(in, "_"));
        } else {
          return in.error("expected identifier or underscore");
        }
      }
      return ok();
    }
    if (look.peek(punct("*"))) {
      QUARVEX_TRY(parse_punct(in, "*"));
      return ok();
    }
    if (look.peek(kBrace)) {
      auto content = parse_delimited(in, host::Delimiter::Brace);
      if (!content) return std::move(content).error();
      Input& trees = *content;
      for (;;) {
        if (trees.is_empty()) break;
        // Each tree of the group decides for itself. One that begins with `::` passes false down,
        // so `{::{::a}}` is refused while `{{::a}, ::b}` is accepted.
        bool root = allow_crate_root && try_punct(trees, "::");
        QUARVEX_TRY(parse_use_tree(trees, allow_crate_root && !root));
        if (trees.is_empty()) break;
        QUARVEX_TRY(parse_punct(trees, ","));
      }
      return ok();
    }
    return look.error();
  }
}

// UseDeclaration : `use` UseTree `;`
Status parse_use(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_keyword(in, "use"));
  // A `::` here uses up the one leading position of the path, so the trees inside braces may not
  // have another.
  bool leading = try_punct(in, "::");
  QUARVEX_TRY(parse_use_tree(in, !leading));
  QUARVEX_TRY(parse_punct(in, ";"));
  return ok();
}

// StaticItem : `static` `mut`? IDENTIFIER `:` Type (`=` Expression)? `;`
Status parse_static(Input& in) {
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_keyword(in, "static"));
  (void)try_keyword(in, "mut");
  QUARVEX_TRY(parse_ident(in));
  // Either the type or the value may be missing, but not both: `static A = 1;`, `static A: B;` and
  // `static A: B = 1;` pass, whereas `static A;` fails at the colon.
  if (try_punct(in, "=")) {
    QUARVEX_TRY(parse_expr(in));
    QUARVEX_TRY(parse_punct(in, ";"));
    return ok();
  }
  QUARVEX_TRY(parse_punct(in, ":"));
  QUARVEX_TRY(parse_type(in));
  if (try_punct(in, ";")) return ok();
  QUARVEX_TRY(parse_punct(in, "="));
  QUARVEX_TRY(parse_expr(in));
  QUARVEX_TRY(parse_punct(in, ";"));
  return ok();
}

// `macro` IDENTIFIER ( `(` ... `)` )? `{` ... `}` (declarative macros 2.0)
Status parse_macro_definition(Input& in) {
  QUARVEX_TRY(parse_keyword(in, "macro"));
  QUARVEX_TRY(parse_ident(in));
  Lookahead look(in);
  if (look.peek(kParen)) {
    // The parameters and the body are stepped over as whole groups, with no input opened for their
    // contents, so their tokens are not checked by any rule. The peek just before is what allows
    // the result of `group` to be dereferenced.
    in.advance(in.cursor().group(host::Delimiter::Parenthesis)->second);
    look = Lookahead(in);
  }
  if (!look.peek(kBrace)) return look.error();
  in.advance(in.cursor().group(host::Delimiter::Brace)->second);
  return ok();
}

}  // namespace

// Function after its visibility (and, in foreign blocks, `safe`).
Parsed<host::Ident> parse_signature(Input& in) {
  (void)try_keyword(in, "const");
  (void)try_keyword(in, "async");
  (void)try_keyword(in, "unsafe");
  QUARVEX_TRY(try_abi(in));
  QUARVEX_TRY(parse_keyword(in, "fn"));
  auto name = parse_ident(in);
  if (!name) return name;
  QUARVEX_TRY(try_generic_params(in));
  // The parameter group reports its leftovers after the rest of the signature.
  auto params = parse_delimited(in, host::Delimiter::Parenthesis);
  if (!params) return std::move(params).error();
  // `params` lives until this function returns, so its destructor runs after the groups of the
  // return type and the `where` clause have closed. The first leftover recorded is the one kept;
  // one in those later groups therefore wins over one among the parameters.
  QUARVEX_TRY(parse_function_params(*params));
  QUARVEX_TRY(try_return_type(in, true));
  QUARVEX_TRY(try_where_clause(in));
  return name;
}

// BlockExpression of a function: inner attributes, then statements.
Status parse_function_body(Input& in) {
  auto body = parse_delimited(in, host::Delimiter::Brace);
  if (!body) return std::move(body).error();
  QUARVEX_TRY(parse_inner_attributes(*body));
  return parse_block_contents(*body);
}

// Split in two so that a caller that has already read the attributes can enter at the second step.
Status parse_item(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  return parse_item_after_attributes(in);
}

// VisItem | MacroItem, chosen by the first token after the visibility.
Status parse_item_after_attributes(Input& in) {
  // Checked before anything is read, because items nest through modules and function bodies and
  // each level uses more stack. Running low becomes an ordinary parse error.
  if (stack_exhausted(kParseStackReserve)) return nesting_too_deep(in);
  // The fork looks past the visibility and any leading keywords to choose a rule. Most rules then
  // start over from `in` and read those tokens again, so a new branch must either do the same or
  // commit with `advance_to`.
  Input ahead = in.fork();
  auto vis = parse_visibility(ahead);
  if (!vis) return std::move(vis).error();
  bool inherited = *vis == Vis::Inherited;
  Lookahead look(ahead);
  // This test has to come first: `const fn`, `unsafe fn` and `extern "C" fn` begin with words that
  // the branches below would take for a constant, an unsafe item or a foreign block.
  if (look.peek(keyword("fn")) || peek_signature(ahead, false)) {
    QUARVEX_TRY(parse_visibility(in));
    QUARVEX_TRY(parse_signature(in));
    if (try_punct(in, ";")) return ok();
    return parse_function_body(in);
  }
  if (look.peek(keyword("extern"))) {
    QUARVEX_TRY(parse_keyword(ahead, "extern"));
    Lookahead after(ahead);
    if (after.peek(keyword("crate"))) return parse_extern_crate(in);
    if (after.peek(kBrace)) return parse_foreign_block(in);
    if (after.peek(kLitStr)) {
      // The string is read on the fork, just to see what follows it; `parse_foreign_block` reads
      // it again from `in`.
      QUARVEX_TRY(parse_lit_str(ahead));
      Lookahead block(ahead);
      if (block.peek(kBrace)) return parse_foreign_block(in);
      return block.error();
    }
    return after.error();
  }
  if (look.peek(keyword("use"))) return parse_use(in);
  if (look.peek(keyword("static"))) return parse_static(in);
  if (look.peek(keyword("const"))) {
    QUARVEX_TRY(parse_visibility(in));
    QUARVEX_TRY(parse_keyword(in, "const"));
    return parse_const_rest(in);
  }
  if (look.peek(keyword("unsafe"))) {
    QUARVEX_TRY(parse_keyword(ahead, "unsafe"));
    Lookahead after(ahead);
    if (after.peek(keyword("trait")) ||
        (after.peek(keyword("auto")) && peek2(ahead, keyword("trait")))) {
      return parse_trait(in);
    }
    if (after.peek(keyword("impl"))) return parse_impl(in);
    if (after.peek(keyword("extern"))) return parse_foreign_block(in);
    if (after.peek(keyword("mod"))) return parse_module(in);
    return after.error();
  }
  if (look.peek(keyword("mod"))) return parse_module(in);
  if (look.peek(keyword("type"))) return parse_type_alias(in, false, WhereAt::BeforeEq);
  if (look.peek(keyword("struct"))) return parse_struct(in);
  if (look.peek(keyword("enum"))) return parse_enum(in);
  // `union` is also usable as a name, so an identifier must follow: `union A { }` is a union,
  // while `union!();` goes on to the macro branch.
  if (look.peek(keyword("union")) && peek2(ahead, kIdent)) return parse_union(in);
  if (look.peek(keyword("trait"))) return parse_trait_or_alias(in);
  if (look.peek(keyword("auto")) && peek2(ahead, keyword("trait"))) return parse_trait(in);
  // `default!` is again a macro name. Any other item that starts with `default` goes to
  // `parse_impl`, which reports the error if `impl` does not follow.
  if (look.peek(keyword("impl")) || (look.peek(keyword("default")) && !peek2(ahead, punct("!")))) {
    return parse_impl(in);
  }
  if (look.peek(keyword("macro"))) {
    // `parse_macro_definition` reads no visibility, so `in` is moved past it here; the word
    // `macro` itself is still unread.
    in.advance_to(ahead);
    return parse_macro_definition(in);
  }
  // This is the one place that allows a name after the `!`. It comes last because a path can start
  // with any plain identifier, including the words tested above that double as names.
  if (inherited && peek_macro_path_start(look)) return parse_macro_invocation(in, true);
  return look.error();
}

// StructFields in braces: `{` (StructField `,`)* StructField? `}`
Status parse_named_fields(Input& in) {
  // Shared by structs, unions, enum variants and anonymous fields. The contents are read to their
  // end on success, so this group leaves no leftover behind.
  auto content = parse_delimited(in, host::Delimiter::Brace);
  if (!content) return std::move(content).error();
  return parse_terminated(*content, parse_named_field);
}

}  // namespace quarvex::syntax
