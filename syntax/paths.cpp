// Paths: simple paths of attributes and visibilities, paths in types and expressions with
// their generic arguments, and qualified paths `<T as Trait>::x`.
#include "syntax/grammar.h"
#include "syntax/keywords.h"
#include "syntax/peeked.h"
#include "syntax/stack_guard.h"

namespace quarvex::syntax {

namespace {

// The words that begin a segment besides identifiers.
constexpr TokenSet kPathStartWords = words_set({"super", "self", "Self", "crate"});
// What begins a segment of a simple path.
constexpr TokenSet kSimpleSegmentStart = codes::kIdent | kPathStartWords;
// The segments that are one of these words and take no generic arguments.
constexpr TokenSet kBareSegmentWords = words_set({"super", "self", "crate", "try"});

// What makes more of a generic argument than a lone name.
constexpr TokenSet kArgumentGoesOn = kPathGoesOnInType | punct_set("!+=:");

// The cursor past a `::` at `at`, when one is there. The same test as peeking for `::` (a
// joint `:` then a `:` of either spacing, each looked through invisible groups) and the same
// steps as taking it; the token after `::` is the one that peeking for the third token sees,
// since neither `:` is a lifetime's quote.
QUARVEX_ALWAYS_INLINE inline std::optional<Cursor> past_path_separator(Cursor at) {
  if (at.code() != code::kColonJoint) return std::nullopt;
  const Cursor second = at.next();
  if (alone(second.code()) != code::kColon) return std::nullopt;
  return second.next();
}

// Whether generic arguments follow a segment's name at `at`: `<` in a type (but not `<=`),
// `::<` anywhere.
QUARVEX_ALWAYS_INLINE inline bool arguments_follow(Cursor at, bool expr_style) {
  const TokenCode c = at.code();
  if (alone(c) == code::kLess)
    return !expr_style && !(c == code::kLessJoint && alone(at.next().code()) == code::kEquals);
  const auto past = past_path_separator(at);
  return past && alone(past->code()) == code::kLess;
}

// Neither a word nor an identifier: the identifier rule gives the error. Out of line, so that
// the identifier's value needs no room in the frame of the path.
[[gnu::cold, gnu::noinline]] Status segment_name(Input& in) {
  QUARVEX_TRY(parse_ident(in));
  return ok();
}

// PathExprSegment / TypePathSegment : PathIdentSegment (`::`? GenericArgs)?
// One code decides the segment's name; only a segment that takes arguments looks further.
QUARVEX_ALWAYS_INLINE inline Status read_segment(Input& in, PathShape& path, bool expr_style) {
  ++path.segments;
  path.last_args = Args::None;
  const Cursor name = in.cursor().ignore_none();
  const TokenCode k = name.raw_code();
  if (kBareSegmentWords.contains(k)) {
    in.advance(name.next());
    return ok();
  }
  if (!kPathNames.contains(k)) {
    if (Status named = segment_name(in); !named) return named;
  } else {
    in.advance(name.next());
  }
  if (arguments_follow(in.cursor(), expr_style)) {
    // A failure is handed back as it came, without taking it apart.
    if (Status args = parse_angle_bracketed_arguments(in); !args) return args;
    path.last_args = Args::AngleBracketed;
    path.mod_style = false;
  }
  return ok();
}

// (`::` Segment)*, up to a `::` that a parenthesis follows (`Fn::()` and the like are left to
// the caller).
QUARVEX_ALWAYS_INLINE inline Status read_more_segments(Input& in, PathShape& path,
                                                       bool expr_style) {
  for (;;) {
    const auto past = past_path_separator(in.cursor());
    if (!past || past->code() == code::kParen) return ok();
    in.advance(*past);
    if (Status segment = read_segment(in, path, expr_style); !segment) return segment;
  }
}

// A failure of a path's part as the path's: out of line, where the error's bytes are taken from
// their registers into the path's result without room in the caller's frame.
[[gnu::cold, gnu::noinline]] Parsed<PathShape> path_failed(Status failed) {
  return failed.error();
}

// `::`? Segment (`::` Segment)*
QUARVEX_ALWAYS_INLINE inline Parsed<PathShape> read_path(Input& in, bool expr_style) {
  PathShape path;
  if (const auto past = past_path_separator(in.cursor())) {
    path.leading_colon = true;
    in.advance(*past);
  }
  if (Status first = read_segment(in, path, expr_style); !first) return path_failed(first);
  if (Status rest = read_more_segments(in, path, expr_style); !rest) return path_failed(rest);
  return path;
}

}  // namespace

// SimplePath : `::`? SimplePathSegment (`::` SimplePathSegment)*
Parsed<PathShape> parse_mod_style_path(Input& in) {
  // One segment that no `::` follows, as in most attributes: what the loop below reads there.
  if (try_lone_name(in, kSimpleSegmentStart, kPathGoesOnInExpr)) return one_segment_path();
  PathShape path;
  if (const auto past = past_path_separator(in.cursor())) {
    path.leading_colon = true;
    in.advance(*past);
  }
  bool trailing_colons = false;
  while (kSimpleSegmentStart.contains(in.cursor().code())) {
    take_token(in);
    ++path.segments;
    trailing_colons = false;
    const auto past = past_path_separator(in.cursor());
    if (!past) break;
    in.advance(*past);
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

Status parse_path_segment(Input& in, PathShape& path, bool expr_style) {
  return read_segment(in, path, expr_style);
}

Status parse_path_rest(Input& in, PathShape& path, bool expr_style) {
  return read_more_segments(in, path, expr_style);
}

namespace {

// The one- and two-segment paths, with the set of codes that read on chosen at compile time.
QUARVEX_ALWAYS_INLINE inline int try_short(Input& in, bool expr_style) {
  return expr_style ? try_short_path(in, kPathGoesOnInExpr) : try_short_path(in, kPathGoesOnInType);
}

// Names joined by `::`, as many as there are: what the path rule reads there.
constexpr int kAnyNumberOfNames = 1 << 30;

// A path longer than `try_short_path` takes, or one with arguments.
[[gnu::noinline]] Parsed<PathShape> read_path_in_full(Input& in, bool expr_style) {
  // After try_short_path has found no path of one or two names, only a longer one is taken.
  if (const int segments = expr_style ? try_names_path<kAnyNumberOfNames>(in, kPathGoesOnInExpr)
                                      : try_names_path<kAnyNumberOfNames>(in, kPathGoesOnInType)) {
    return short_path(segments);
  }
  return read_path(in, expr_style);
}

// QualifiedPathInType from its `<`, which a peek has found: out of line, so that a plain path
// is read without the frame of the type rule and the rest.
[[gnu::noinline]] Parsed<PathShape> read_qualified_path(Input& in, bool expr_style) {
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
    QUARVEX_TRY(read_segment(in, path, expr_style));
    const auto past = past_path_separator(in.cursor());
    if (!past) break;
    in.advance(*past);
  }
  return path;
}

}  // namespace

// PathInExpression / TypePath : `::`? Segment (`::` Segment)*
// A path of one or two names is decided here, where no frame is needed for it.
Parsed<PathShape> parse_path(Input& in, bool expr_style) {
  if (const int segments = try_short(in, expr_style)) return short_path(segments);
  return read_path_in_full(in, expr_style);
}

// QualifiedPathInType : `<` Type (`as` TypePath)? `>` (`::` Segment)+ ; or a plain path
Parsed<PathShape> parse_qualified_path(Input& in, bool expr_style) {
  if (const int segments = try_short(in, expr_style)) return short_path(segments);
  if (alone(in.cursor().code()) == code::kLess) return read_qualified_path(in, expr_style);
  return read_path_in_full(in, expr_style);
}

namespace {

// A lone name as a generic argument reads it (see parse_generic_argument), decided inline.
QUARVEX_ALWAYS_INLINE inline bool try_lone_argument(Input& in) {
  return in.cursor().raw_code() != code::kBuiltin && try_lone_name(in, kPathNames, kArgumentGoesOn);
}

}  // namespace

Status parse_one_char(Input& in, TokenCode alone_code) {
  QUARVEX_TRY(parse_punct_here(in, PunctText({}, {alone_code, 0, 0}, 1)));
  return ok();
}

// GenericArgs : `::`? `<` (GenericArg (`,` GenericArg)* `,`?)? `>`
Status parse_angle_bracketed_arguments(Input& in) {
  if (const auto past = past_path_separator(in.cursor())) in.advance(*past);
  QUARVEX_TRY(parse_char(in, code::kLess));
  for (;;) {
    if (alone(in.cursor().code()) == code::kGreater) break;
    // `()` is a type that no binding or bounds follow: what the argument rule reads there.
    if (!try_lone_argument(in) && !(in.cursor().raw_code() == code::kParen && try_unit_type(in))) {
      if (Status argument = parse_generic_argument(in); !argument) return argument;
    }
    if (alone(in.cursor().code()) == code::kGreater) break;
    QUARVEX_TRY(parse_char(in, code::kComma));
  }
  QUARVEX_TRY(parse_char(in, code::kGreater));
  return ok();
}

namespace {

// GenericArg after the lone name.
[[gnu::noinline]] Status parse_generic_argument_alternatives(Input& in) {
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

}  // namespace

// GenericArg : Lifetime | Type | GenericArgsConst | GenericArgsBinding | GenericArgsBounds
Status parse_generic_argument(Input& in) {
  if (stack_exhausted(kParseStackReserve)) return result_too_deep<Unit>(in);
  // A lone name (not `builtin`, which may start builtin syntax) that nothing of a longer type,
  // `=` or `:` follows: the type rule reads just that name as a one-segment path, and the
  // alternatives then find neither a binding nor bounds. Decided without their frame.
  if (try_lone_argument(in)) return ok();
  return parse_generic_argument_alternatives(in);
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
  return try_return_type(in, false);
}

}  // namespace quarvex::syntax
