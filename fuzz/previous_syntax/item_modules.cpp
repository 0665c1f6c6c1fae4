// Modules, `extern crate` and `use` declarations.
#include "fuzz/previous_syntax/grammar.h"
#include "fuzz/previous_syntax/items.h"
#include "fuzz/previous_syntax/keywords.h"

namespace quarvex::previous_syntax {

// ---- Module : `unsafe`? `mod` IDENTIFIER ( `;` | `{` InnerAttribute* Item* `}` )
Status parse_module(Input& in) {
  QUARVEX_TRY(parse_visibility(in));
  (void)try_keyword(in, "unsafe");
  QUARVEX_TRY(parse_keyword(in, "mod"));
  if (peek(in, keyword("try"))) {
    QUARVEX_TRY(parse_any_ident(in));
  } else {
    QUARVEX_TRY(parse_ident(in));
  }
  auto body = choose(in, {punct(";"), kBrace});
  if (!body) return std::move(body).error();
  if (*body == punct(";")) return status(parse_punct(in, ";"));
  return parse_braced_sequence(in, parse_item);
}

// ---- ExternCrate : `extern` `crate` CrateRef AsClause? `;`
Status parse_extern_crate(Input& in) {
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_keyword(in, "extern"));
  QUARVEX_TRY(parse_keyword(in, "crate"));
  if (peek(in, keyword("self"))) {
    QUARVEX_TRY(parse_any_ident(in));
  } else {
    QUARVEX_TRY(parse_ident(in));
  }
  // AsClause : `as` ( IDENTIFIER | `_` )
  if (try_keyword(in, "as")) {
    if (peek(in, keyword("_"))) {
      QUARVEX_TRY(parse_keyword(in, "_"));
    } else {
      QUARVEX_TRY(parse_ident(in));
    }
  }
  return status(parse_punct(in, ";"));
}

namespace {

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
    if (*start == punct("*")) return status(parse_punct(in, "*"));
    if (*start == kBrace) break;
    QUARVEX_TRY(parse_any_ident(in));
    if (peek(in, punct("::"))) {
      QUARVEX_TRY(parse_punct(in, "::"));
      allow_crate_root = false;
      continue;
    }
    if (!try_keyword(in, "as")) return ok();
    if (peek(in, kIdent)) return status(parse_ident(in));
    if (peek(in, keyword("_"))) return status(parse_keyword(in, "_"));
    return in.error(MessageKind::ExpectedIdentifierOrUnderscore);
  }
  auto content = parse_delimited(in, host::Delimiter::Brace);
  if (!content) return std::move(content).error();
  return parse_terminated(*content, [allow_crate_root](Input& trees) {
    bool root = allow_crate_root && try_punct(trees, "::");
    return parse_use_tree(trees, allow_crate_root && !root);
  });
}

}  // namespace

Status parse_use_declaration(Input& in) {
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_keyword(in, "use"));
  bool leading = try_punct(in, "::");
  QUARVEX_TRY(parse_use_tree(in, !leading));
  return status(parse_punct(in, ";"));
}

}  // namespace quarvex::previous_syntax
