// Paths: simple paths of attributes and visibilities, paths in types and expressions with
// their generic arguments, and qualified paths `<T as Trait>::x`.
#include "fuzz/previous_syntax/grammar.h"
#include "fuzz/previous_syntax/keywords.h"
#include "fuzz/previous_syntax/peeked.h"
#include "fuzz/previous_syntax/stack_guard.h"

namespace quarvex::previous_syntax {

namespace {

// The words that begin a segment besides identifiers.
constexpr TokenSet kPathStartWords = words_set({"super", "self", "Self", "crate"});
// The segments that are one of these words and take no generic arguments.
constexpr TokenSet kBareSegmentWords = words_set({"super", "self", "crate", "try"});

}  // namespace

// SimplePath : `::`? SimplePathSegment (`::` SimplePathSegment)*
Parsed<PathShape> parse_mod_style_path(Input& in) {
  PathShape path;
  path.leading_colon = try_punct(in, "::");
  bool trailing_colons = false;
  while (peek(in, kIdent) || peek_any(in.cursor(), kPathStartWords)) {
    take_token(in);
    ++path.segments;
    trailing_colons = false;
    if (!peek(in, punct("::"))) break;
    take_punct(in, "::");
    trailing_colons = true;
  }
  if (path.segments == 0) {
    auto id = parse_ident(in);
    // Nothing that starts a path is there, so the identifier rule fails here.
    return std::move(id).error();
  }
  if (trailing_colons) return in.error(MessageKind::PathSegmentAfterColons);
  return path;
}

// PathExprSegment / TypePathSegment : PathIdentSegment (`::`? GenericArgs)?
Status parse_path_segment(Input& in, PathShape& path, bool expr_style) {
  ++path.segments;
  path.last_args = Args::None;
  if (peek_any(in.cursor(), kBareSegmentWords)) {
    take_token(in);
    return ok();
  }
  if (peek(in, keyword("Self"))) {
    take_token(in);
  } else {
    QUARVEX_TRY(take_ident(in));
  }
  if ((!expr_style && peek(in, punct("<")) && !peek(in, punct("<="))) ||
      (peek(in, punct("::")) && peek3(in, punct("<")))) {
    QUARVEX_TRY(parse_angle_bracketed_arguments(in));
    path.last_args = Args::AngleBracketed;
    path.mod_style = false;
  }
  return ok();
}

Status parse_path_rest(Input& in, PathShape& path, bool expr_style) {
  while (peek(in, punct("::")) && !peek3(in, kParen)) {
    take_punct(in, "::");
    QUARVEX_TRY(parse_path_segment(in, path, expr_style));
  }
  return ok();
}

// PathInExpression / TypePath : `::`? Segment (`::` Segment)*
Parsed<PathShape> parse_path(Input& in, bool expr_style) {
  PathShape path;
  path.leading_colon = try_punct(in, "::");
  QUARVEX_TRY(parse_path_segment(in, path, expr_style));
  QUARVEX_TRY(parse_path_rest(in, path, expr_style));
  return path;
}

// QualifiedPathInType : `<` Type (`as` TypePath)? `>` (`::` Segment)+ ; or a plain path
Parsed<PathShape> parse_qualified_path(Input& in, bool expr_style) {
  if (!peek(in, punct("<"))) return parse_path(in, expr_style);
  take_punct(in, "<");
  QUARVEX_TRY(parse_type(in));
  if (peek(in, keyword("as"))) {
    take_token(in);
    QUARVEX_TRY(parse_path(in, false));
  }
  QUARVEX_TRY(parse_punct(in, ">"));
  QUARVEX_TRY(parse_punct(in, "::"));
  PathShape path;
  path.qself = true;
  for (;;) {
    QUARVEX_TRY(parse_path_segment(in, path, expr_style));
    if (!peek(in, punct("::"))) break;
    take_punct(in, "::");
  }
  return path;
}

// GenericArgs : `::`? `<` (GenericArg (`,` GenericArg)* `,`?)? `>`
Status parse_angle_bracketed_arguments(Input& in) {
  (void)try_punct(in, "::");
  QUARVEX_TRY(parse_punct(in, "<"));
  for (;;) {
    if (peek(in, punct(">"))) break;
    QUARVEX_TRY(parse_generic_argument(in));
    if (peek(in, punct(">"))) break;
    QUARVEX_TRY(parse_punct(in, ","));
  }
  QUARVEX_TRY(parse_punct(in, ">"));
  return ok();
}

// GenericArg : Lifetime | Type | GenericArgsConst | GenericArgsBinding | GenericArgsBounds
Status parse_generic_argument(Input& in) {
  if (stack_exhausted(kParseStackReserve)) return nesting_too_deep(in);
  if (peek(in, kLifetime) && !peek2(in, punct("+"))) {
    QUARVEX_TRY(parse_lifetime(in));
    return ok();
  }
  if (peek(in, kLiteral) || peek(in, kBrace)) return parse_const_argument(in);
  auto ty = parse_type(in);
  if (!ty) return std::move(ty).error();
  const PathShape& p = ty->path;
  bool single_segment = ty->kind == TypeShape::Kind::Path && !p.qself && !p.leading_colon &&
                        p.segments == 1 && p.last_args != Args::Parenthesized;
  if (!single_segment) return ok();
  if (try_punct(in, "=")) {
    if (peek(in, kLiteral) || peek(in, kBrace)) return parse_const_argument(in);
    QUARVEX_TRY(parse_type(in));
    return ok();
  }
  // Also the first `:` of a `::` that the type left, as in `a::()`.
  if (peek(in, punct(":"))) {
    take_punct(in, ":");
    for (;;) {
      if (peek(in, punct(",")) || peek(in, punct(">"))) break;
      QUARVEX_TRY(parse_type_param_bound(in, false, true));
      if (!peek(in, punct("+"))) break;
      QUARVEX_TRY(parse_punct(in, "+"));
    }
  }
  return ok();
}

// GenericArgsConst : BlockExpression | LiteralExpression | `-` LiteralExpression
//                  | SimplePathSegment
Status parse_const_argument(Input& in) {
  // Only reached after a peek for one of these, so the alternatives are never listed.
  Lookahead look(in);
  if (peek(in, kLiteral)) return parse_literal(in);
  if (peek(in, kIdent)) {
    QUARVEX_TRY(parse_ident(in));
    return ok();
  }
  if (peek(in, kBrace)) return parse_block(in, true);
  return look.error();
}

// `(` TypeList? `)` (`->` TypeNoBounds)?, as in `Fn(u8) -> u8`
Status parse_parenthesized_arguments(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Parenthesis);
  if (!content) return std::move(content).error();
  QUARVEX_TRY(parse_terminated(*content, parse_type));
  auto output = try_return_type(in, false);
  if (!output) return std::move(output).error();
  return ok();
}

}  // namespace quarvex::previous_syntax
