// Outer attributes `#[...]`, inner attributes `#![...]`, and their content.
#include "syntax/grammar.h"
#include "syntax/keywords.h"

namespace quarvex::syntax {

namespace {

// The commonest attributes, decided by codes before the rule's frame: an identifier alone
// (`inline`), an identifier and a delimited group (`derive(..)`), and an identifier, `=` and a
// literal that ends the attribute (a doc comment's `doc = ".."`). The rule reads just these
// tokens there; anything else (an invisible group among them, a longer path) is left to it.
[[gnu::always_inline]] inline bool try_common_meta(Input& in) {
  const Cursor at = in.cursor();
  if (!codes::kIdent.contains(at.raw_code())) return false;
  const TokenBuffer& buffer = *at.buffer();
  const std::uint32_t pos = at.pos();
  const std::uint32_t scope = at.scope();
  const TokenCode next = buffer.code(pos + 1);
  std::uint32_t end = 0;
  if (next == code::kEnd) {
    if (pos + 1 != scope) return false;
    end = pos + 1;
  } else if (next >= code::kParen && next <= code::kBracket) {
    end = pos + 2;  // a group is one sibling
  } else if (alone(next) == code::kEquals && codes::kLiteral.contains(buffer.code(pos + 2)) &&
             pos + 3 == scope) {
    end = pos + 3;
  } else {
    return false;
  }
  in.advance(Cursor(at.buffer(), end, scope));
  return true;
}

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

// Attr after the common forms: out of line, so that an attribute of those takes no frame.
[[gnu::noinline]] Status parse_meta_in_full(Input& in) {
  if (peek(in, keyword("unsafe"))) {
    QUARVEX_TRY(parse_keyword(in, "unsafe"));
  } else {
    QUARVEX_TRY(parse_mod_style_path(in));
  }
  return parse_meta_after_path(in);
}

constexpr TokenCode kHash = punct_code('#', false);

}  // namespace

// OuterAttribute : `#` `[` Attr `]`
Status parse_outer_attribute(Input& in) {
  QUARVEX_TRY(parse_char(in, kHash));
  auto content = parse_delimited(in, host::Delimiter::Bracket);
  if (!content) return std::move(content).error();
  if (try_common_meta(*content)) return ok();
  return parse_meta_in_full(*content);
}

// InnerAttribute : `#` `!` `[` Attr `]`
Status parse_inner_attribute(Input& in) {
  QUARVEX_TRY(parse_punct(in, "#"));
  QUARVEX_TRY(parse_punct(in, "!"));
  auto content = parse_delimited(in, host::Delimiter::Bracket);
  if (!content) return std::move(content).error();
  return parse_meta(*content);
}

// The loops, out of line: most places hold no attribute, which the first peek tells before
// any frame is set up.
Status read_outer_attributes(Input& in) {
  do {
    QUARVEX_TRY(parse_outer_attribute(in));
  } while (peek(in, punct("#")));
  return ok();
}

namespace {

[[gnu::noinline]] Status read_inner_attributes(Input& in) {
  do {
    QUARVEX_TRY(parse_inner_attribute(in));
  } while (peek(in, punct("#")) && peek2(in, punct("!")));
  return ok();
}

}  // namespace

Status parse_inner_attributes(Input& in) {
  if (!peek(in, punct("#")) || !peek2(in, punct("!"))) return ok();
  return read_inner_attributes(in);
}

// Attr : SimplePath AttrInput? | `unsafe` `(` SimplePath AttrInput? `)`
Status parse_meta(Input& in) {
  if (try_common_meta(in)) return ok();
  return parse_meta_in_full(in);
}

}  // namespace quarvex::syntax
