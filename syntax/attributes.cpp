// Outer attributes `#[...]`, inner attributes `#![...]`, and their content.
#include "syntax/grammar.h"
#include "syntax/keywords.h"

namespace quarvex::syntax {

namespace {

// MetaItem after its path: `( ... )` / `[ ... ]` / `{ ... }` (not analysed), `= Expression`,
// or nothing.
Status parse_meta_after_path(Input& in) {
  if (peek(in, kParen) || peek(in, kBracket) || peek(in, kBrace)) {
    QUARVEX_TRY(parse_any_delimiter(in));
    return ok();
  }
  if (!peek(in, punct("="))) return ok();
  QUARVEX_TRY(parse_punct(in, "="));
  // A lone literal is taken as is; anything else is an expression. A literal enters no group,
  // so reading it and stepping back leaves no trace: no fork is needed.
  if (peek(in, kLiteral)) {
    const Cursor start = in.cursor();
    QUARVEX_TRY(parse_literal(in));
    if (in.is_empty()) return ok();
    in.advance(start);
  }
  if (peek(in, punct("#")) && peek2(in, kBracket)) {
    return in.error(MessageKind::AttributeInsideAttribute);
  }
  QUARVEX_TRY(parse_expr(in));
  return ok();
}

}  // namespace

// OuterAttribute : `#` `[` Attr `]`
Status parse_outer_attribute(Input& in) {
  QUARVEX_TRY(parse_punct(in, "#"));
  auto content = parse_delimited(in, host::Delimiter::Bracket);
  if (!content) return std::move(content).error();
  return parse_meta(*content);
}

// InnerAttribute : `#` `!` `[` Attr `]`
Status parse_inner_attribute(Input& in) {
  QUARVEX_TRY(parse_punct(in, "#"));
  QUARVEX_TRY(parse_punct(in, "!"));
  auto content = parse_delimited(in, host::Delimiter::Bracket);
  if (!content) return std::move(content).error();
  return parse_meta(*content);
}

Status parse_outer_attributes(Input& in) {
  while (peek(in, punct("#"))) QUARVEX_TRY(parse_outer_attribute(in));
  return ok();
}

Status parse_inner_attributes(Input& in) {
  while (peek(in, punct("#")) && peek2(in, punct("!"))) QUARVEX_TRY(parse_inner_attribute(in));
  return ok();
}

// Attr : SimplePath AttrInput? | `unsafe` `(` SimplePath AttrInput? `)`
Status parse_meta(Input& in) {
  if (peek(in, keyword("unsafe"))) {
    QUARVEX_TRY(parse_keyword(in, "unsafe"));
  } else {
    QUARVEX_TRY(parse_mod_style_path(in));
  }
  return parse_meta_after_path(in);
}

}  // namespace quarvex::syntax
