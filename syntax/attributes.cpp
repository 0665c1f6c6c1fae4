// Outer attributes `#[...]`, inner attributes `#![...]`, and their content.
#include "syntax/grammar.h"
#include "syntax/keywords.h"
#include "syntax/stack_guard.h"

namespace quarvex::syntax {

namespace {

// The commonest attributes, decided by codes before the rule's frame: an identifier alone
// (`inline`), an identifier and a delimited group (`derive(..)`), and an identifier, `=` and a
// literal that ends the attribute (a doc comment's `doc = ".."`). The rule reads just these
// tokens there; anything else (an invisible group among them, a longer path) is left to it.
QUARVEX_ALWAYS_INLINE inline bool try_common_meta(Input& in) {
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

namespace {

// Whether the level [first, end) holds one of the common forms of an attribute, as
// `try_common_meta` reads them.
QUARVEX_ALWAYS_INLINE inline bool common_meta_level(const TokenBuffer& buffer, std::uint32_t first,
                                                    std::uint32_t end) {
  if (!codes::kIdent.contains(buffer.code(first))) return false;
  switch (end - first) {
    case 1:
      return true;
    case 2: {
      const TokenCode group = buffer.code(first + 1);
      return group >= code::kParen && group <= code::kBracket;
    }
    case 3:
      return alone(buffer.code(first + 1)) == code::kEquals &&
             codes::kLiteral.contains(buffer.code(first + 2));
    default:
      return false;
  }
}

// `#` `[` Attr `]` of plain tokens whose Attr is of the common forms: decided by the codes of
// the brackets' level, which is filled here as entering the group fills it, without an input
// for it. Anything else (and a stack too deep to enter the group) is left to the rule.
QUARVEX_ALWAYS_INLINE inline bool try_common_outer_attribute(Input& in) {
  const Cursor at = in.cursor();
  const TokenBuffer* buffer = at.buffer();
  const std::uint32_t brackets = at.pos() + 1;
  if (alone(at.raw_code()) != kHash || buffer->code(brackets) != code::kBracket) return false;
  if (stack_exhausted(kParseStackReserve)) return false;
  const TokenBuffer::Contents inside = in.read().buffer().contents(brackets);
  if (!common_meta_level(*buffer, inside.first, inside.end)) return false;
  in.advance(Cursor(buffer, brackets + 1, at.scope()));
  return true;
}

}  // namespace

// The loops, out of line: most places hold no attribute, which the first peek tells before
// any frame is set up.
Status read_outer_attributes(Input& in) {
  do {
    if (!try_common_outer_attribute(in)) QUARVEX_TRY(parse_outer_attribute(in));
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
