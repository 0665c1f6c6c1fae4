// The grammar rules, one function per production of the Rust Reference, across the files of
// each area. `parse_x` reads required syntax; `try_x` reads optional syntax and consumes
// nothing when it is absent. Rules give back only the little that later decisions need: the
// tokens themselves stay in the buffer.
#pragma once

#include <optional>

#include "syntax/always_inline.h"
#include "syntax/input.h"
#include "syntax/keywords.h"
#include "syntax/lookahead.h"
#include "syntax/parse_error.h"
#include "syntax/tokens.h"

namespace quarvex::syntax {

// ---- one character of punctuation, where a rule reads it often
// Taken where it stands, as the punctuation rule takes it first; false leaves it to that rule
// (an invisible group, or the failure).
QUARVEX_ALWAYS_INLINE inline bool take_plain_char(Input& in, TokenCode alone_code) {
  const Cursor c = in.cursor();
  if (alone(c.raw_code()) != alone_code) return false;
  in.advance(c.next());
  return true;
}
// The punctuation rule for one character, out of line: the text it needs is built there, and
// the caller keeps no bytes in memory for it (nor the stack protector's check). In paths.cpp.
[[gnu::cold, gnu::noinline]] Status parse_one_char(Input& in, TokenCode alone_code);
// Both: one character of punctuation, as `parse_punct` reads it.
QUARVEX_ALWAYS_INLINE inline Status parse_char(Input& in, TokenCode alone_code) {
  if (take_plain_char(in, alone_code)) return ok();
  return parse_one_char(in, alone_code);
}

// ---- attributes.cpp
// OuterAttribute*: most places have none, which one comparison at the call tells; the loop
// from the first `#` is out of line.
Status read_outer_attributes(Input& in);
QUARVEX_ALWAYS_INLINE inline Status parse_outer_attributes(Input& in) {
  if (!peek_punct(in.cursor(), "#")) return ok();
  return read_outer_attributes(in);
}
Status parse_inner_attributes(Input& in);
Status parse_outer_attribute(Input& in);
Status parse_inner_attribute(Input& in);
Status parse_meta(Input& in);

// ---- visibility.cpp
enum class Vis : std::uint8_t { Inherited, Public, Restricted };
// An empty invisible group in its place is taken, and counts as Inherited.
Parsed<Vis> parse_visibility(Input& in);

// ---- paths.cpp
enum class Args : std::uint8_t { None, AngleBracketed, Parenthesized };
// Eight bytes, so that a rule's result carries it in registers (and a type's shape too).
struct PathShape {
  int segments = 0;
  bool qself = false;
  bool leading_colon = false;
  Args last_args = Args::None;
  bool mod_style = true;  // no segment has arguments
};
// `expr_style`: generic arguments need `::` first, as in expressions.
Parsed<PathShape> parse_path(Input& in, bool expr_style);
Parsed<PathShape> parse_mod_style_path(Input& in);
Status parse_path_rest(Input& in, PathShape& path, bool expr_style);
Status parse_path_segment(Input& in, PathShape& path, bool expr_style);
Parsed<PathShape> parse_qualified_path(Input& in, bool expr_style);
// What comes after a path's first name and leaves the path to the whole rule: `::` (its
// first `:`), and `<` in a type.
inline constexpr TokenSet kPathGoesOnInExpr = {punct_code(':', true)};
inline constexpr TokenSet kPathGoesOnInType = kPathGoesOnInExpr | punct_set("<");
// The commonest path, one identifier or `Self` without arguments, taken when no code of `more`
// follows it (`more` holds at least what the path rule reads on with): then the path rule
// would read just that name, as one segment, and its shape is the default with one segment.
// (The sets are constants in memory, taken by reference: a set that is a value is copied to
// the stack to be indexed.)
inline constexpr TokenSet kPathNames = codes::kIdent | TokenSet{word_code("Self")};
// Only a plain token or the end of the level after the name is decided here: an invisible
// group or the end of one (which the cursor would step through) leaves it to the path rule,
// and so the fast case builds its cursor without a call.
QUARVEX_ALWAYS_INLINE inline bool ends_plainly(const Cursor& at, std::uint32_t next,
                                               const TokenSet& more) {
  const TokenCode c = at.buffer()->code(next);
  return c == code::kEnd ? next == at.scope() : c != code::kNoneGroup && !more.contains(c);
}
QUARVEX_ALWAYS_INLINE inline bool try_lone_name(Input& in, const TokenSet& names,
                                                const TokenSet& more) {
  const Cursor at = in.cursor();
  if (!names.contains(at.raw_code())) return false;
  const std::uint32_t next = at.pos() + 1;
  if (!ends_plainly(at, next, more)) return false;
  in.advance(Cursor::at_token(at.buffer(), next, at.scope()));
  return true;
}
QUARVEX_ALWAYS_INLINE inline bool try_one_segment_path(Input& in, const TokenSet& more) {
  return try_lone_name(in, kPathNames, more);
}
// The first of two segments may also be one of the words that take no arguments.
inline constexpr TokenSet kFirstOfTwoNames = kPathNames | words_set({"self", "super", "crate"});
// Up to `kMost` names joined by `::` (`io::Error`, `Self::new`, `crate::x`), read the same way:
// plain tokens, and no code of `more` after the last name. Gives the number of segments taken,
// or 0 when the path is not of that shape (nothing is taken then).
template <int kMost>
QUARVEX_ALWAYS_INLINE inline int try_names_path(Input& in, const TokenSet& more) {
  const Cursor at = in.cursor();
  const TokenBuffer* buffer = at.buffer();
  std::uint32_t last = at.pos();  // the last name
  const TokenCode first = buffer->code(last);
  if (!kFirstOfTwoNames.contains(first)) return 0;
  int segments = 1;
  while (segments < kMost && buffer->code(last + 1) == code::kColonJoint) {
    // Each token read so far is followed by another one, or by an end node: in bounds.
    if (alone(buffer->code(last + 2)) != code::kColon ||
        !kPathNames.contains(buffer->code(last + 3))) {
      return 0;
    }
    last += 3;
    ++segments;
  }
  if (segments == 1 && !kPathNames.contains(first)) return 0;
  if (!ends_plainly(at, last + 1, more)) return 0;
  in.advance(Cursor::at_token(buffer, last + 1, at.scope()));
  return segments;
}
// The next commonest path after a lone name: one or two names.
QUARVEX_ALWAYS_INLINE inline int try_short_path(Input& in, const TokenSet& more) {
  return try_names_path<2>(in, more);
}
inline PathShape short_path(int segments) {
  PathShape path;
  path.segments = segments;
  return path;
}
inline PathShape one_segment_path() {
  return short_path(1);
}
// Whether a macro's `!` follows a path at `at`: a `!` that is not the first of `!=`, told by
// codes.
QUARVEX_ALWAYS_INLINE inline bool at_macro_bang(Cursor at) {
  const TokenCode c = at.code();
  if (alone(c) != punct_code('!', false)) return false;
  return c != punct_code('!', true) || alone(at.next().code()) != punct_code('=', false);
}
Status parse_angle_bracketed_arguments(Input& in);
Status parse_generic_argument(Input& in);
Status parse_const_argument(Input& in);
// `(` TypeList? `)` (`->` TypeNoBounds)?, as in `Fn(u8) -> u8`
Status parse_parenthesized_arguments(Input& in);

// ---- generics.cpp
Status try_generic_params(Input& in);
// Whether a `<` at the position starts generic parameters rather than a qualified path
// (`impl <T> ::X` is taken as generics; after `impl` and a closure's `for`).
bool choose_generics_over_qpath(const Input& in);
Status parse_generic_param(Input& in);
Status parse_lifetime_param(Input& in);
Status parse_type_param(Input& in);
Status parse_const_param(Input& in);
Status try_where_clause(Input& in);
Status parse_where_predicate(Input& in);
Status try_bound_lifetimes(Input& in, bool* present = nullptr);
enum class Bound : std::uint8_t { Trait, Lifetime, PreciseCapture, Verbatim };
struct BoundShape {
  Bound kind;
  host::Span span;  // a lifetime's name; the `>` of `use<..>`
};
Parsed<BoundShape> parse_type_param_bound(Input& in, bool allow_precise_capture, bool allow_const);
struct BoundList {
  int count = 0;
  bool trailing_plus = false;
  // Whether a trait bound is among them, and the span of the last bound before the first
  // trait that is not one (a lifetime, a `use<..>`).
  int traits = 0;
  std::optional<host::Span> last_lifetime;
};
Parsed<BoundList> parse_bounds(Input& in, bool allow_plus, bool allow_precise_capture,
                               bool allow_const);
// The `+ Bound` tail after the bounds in `list` (the one loop over a bound list).
Status parse_more_bounds(Input& in, BoundList& list, bool allow_precise_capture, bool allow_const);
// TraitBound : ForLifetimes? ( `[` `const` `]` | `const` )? `?`? ForLifetimes? TypePath;
// `is_const` tells whether it was written with a const modifier.
Status parse_trait_bound(Input& in, bool allow_const, bool* is_const = nullptr);

// ---- types.cpp
// Twelve bytes: returned in registers.
struct TypeShape {
  enum class Kind : std::uint8_t { Path, TraitObject, Group, Paren, Tuple, Other };
  PathShape path{};  // Kind::Path
  Kind kind = Kind::Other;
  bool dyn = false;  // Kind::TraitObject
  bool one_bound = false;
  bool trailing_plus = false;
};
static_assert(sizeof(TypeShape) <= 12);
Parsed<TypeShape> parse_type(Input& in);
Parsed<TypeShape> parse_type_without_plus(Input& in);
Parsed<TypeShape> parse_ambiguous_type(Input& in, bool allow_plus, bool allow_group_generic);
// FunctionReturnType, when there is one.
Status try_return_type(Input& in, bool allow_plus);
// `()` where it stands, decided by its group's empty level; false leaves it to the type rule.
bool try_unit_type(Input& in);
// `builtin # name(..)`, as a type and as an expression.
Status parse_builtin_syntax(Input& in);

// ---- function_types.cpp
// BareFunctionType, from its ForLifetimes on.
Status parse_bare_fn(Input& in);
Status try_abi(Input& in);

// ---- patterns.cpp
struct PatShape {
  enum class Kind : std::uint8_t { Rest, OpenRange, Ident, Other };
  Kind kind = Kind::Other;
  host::Span range_first{}, range_last{};  // the `..` / `..=` of an open range
};
Parsed<PatShape> parse_pattern_single(Input& in);
Parsed<PatShape> parse_pattern_multi(Input& in);
Parsed<PatShape> parse_pattern_multi_with_leading_vert(Input& in);
// RangeLimits as expressions read them, and the obsolete `...` form that patterns accept.
struct RangeLimits {
  bool closed = false;
  host::Span first{}, last{};
};
Parsed<RangeLimits> parse_range_limits(Input& in, bool allow_obsolete);

// ---- expressions.cpp
struct ExprShape {
  enum class Kind : std::uint8_t {
    // Expressions that end in a block and stand alone as statements or match arms.
    If,
    Match,
    Block,
    Unsafe,
    While,
    Loop,
    ForLoop,
    TryBlock,
    Const,
    Macro,
    Range,
    Binary,
    Assign,
    Cast,
    Path,
    Group,
    Lit,
    Other,
  };
  Kind kind = Kind::Other;
  bool brace_macro = false;  // Macro: invoked with braces
  bool comparison = false;   // Binary: a comparison operator
  bool has_attributes = false;
  bool ends_in_block() const { return kind <= Kind::Const; }

  // Path: the path's shape. Kept after the flags, the whole shape is twelve bytes: an
  // expression rule's result then comes back in registers (see Parsed).
  PathShape path() const { return path_; }
  void set_path(const PathShape& p) { path_ = p; }

 private:
  PathShape path_{};
};
static_assert(sizeof(ExprShape) <= 12, "an expression's shape fits a result's registers");
// Expression; `allow_struct`: a path followed by braces is a struct literal (not so in the
// condition of `if`, `while`, `match`, ...).
Parsed<ExprShape> parse_expr(Input& in, bool allow_struct = true);
Parsed<ExprShape> parse_expr_no_struct(Input& in);
// An expression statement's expression: a leading block-like expression ends it early.
Parsed<ExprShape> parse_expr_statement_start(Input& in);
// BlockExpression; `inner_attributes`: `#![...]` may open it.
Status parse_block(Input& in, bool inner_attributes);
// A field's name in field access, struct literals and struct patterns; gives whether it is an
// identifier (false: a tuple index).
Parsed<bool> parse_member(Input& in);
// Whether the next tokens can begin an expression.
bool can_begin_expr(const Input& in);
// Whether the last tree read before `after` (and after `before`) is a brace group.
bool ends_with_brace(Cursor before, Cursor after);

// ---- items.cpp
// Item : OuterAttribute* VisItem | MacroItem
Status parse_item(Input& in);
// An item whose outer attributes have been read.
Status parse_item_after_attributes(Input& in);
// Function after its visibility: FunctionQualifiers `fn` IDENTIFIER GenericParams?
// `(` FunctionParameters? `)` FunctionReturnType? WhereClause?; gives the name. In a foreign
// block (`allow_safe`) the qualifiers may hold `safe` in place of `unsafe`.
Parsed<host::Ident> parse_signature(Input& in, bool allow_safe = false);
// FunctionParameters, inside their parentheses (item_fn.cpp).
Status parse_function_params(Input& in);
// The function's BlockExpression: inner attributes, then statements.
Status parse_function_body(Input& in);
Status parse_named_fields(Input& in);

// ---- the step guard
#ifdef NDEBUG
inline constexpr bool kStepGuard = false;
#else
inline constexpr bool kStepGuard = true;
#endif
// In debug builds, ends a loop whose element read nothing: it would read nothing again,
// forever. The loops without a separator between their elements check it.
inline Status check_progress(const Input& in, const Cursor& before) {
  if (kStepGuard && in.cursor() == before) return in.error(MessageKind::ParserStuck);
  return ok();
}

// ---- list shapes that several areas share
// Element (`,` Element)* `,`? up to the end of `in` (the inside of a group), each element read
// by `element`.
template <class Element>
Status parse_terminated(Input& in, Element element) {
  for (;;) {
    if (in.is_empty()) break;
    QUARVEX_TRY(element(in));
    if (in.is_empty()) break;
    QUARVEX_TRY(parse_punct(in, ","));
  }
  return ok();
}

// `{` InnerAttribute* Element* `}`, each element read by `element`: the items of a module, trait,
// impl or foreign block, the arms of a match.
template <class Element>
Status parse_braced_sequence(Input& in, Element element) {
  auto content = parse_delimited(in, host::Delimiter::Brace);
  if (!content) return std::move(content).error();
  Input& elements = *content;
  QUARVEX_TRY(parse_inner_attributes(elements));
  while (!elements.is_empty()) {
    const Cursor before = elements.cursor();
    QUARVEX_TRY(element(elements));
    QUARVEX_TRY(check_progress(elements, before));
  }
  return ok();
}

}  // namespace quarvex::syntax
