// The grammar rules, one function per production of the Rust Reference, across the files of
// each area. `parse_x` reads required syntax; `try_x` reads optional syntax and consumes
// nothing when it is absent. Rules give back only the little that later decisions need: the
// tokens themselves stay in the buffer.
#pragma once

#include <optional>

#include "syntax/input.h"
#include "syntax/lookahead.h"
#include "syntax/parse_error.h"
#include "syntax/tokens.h"

namespace quarvex::syntax {

// ---- attributes.cpp
Status parse_outer_attributes(Input& in);
Status parse_inner_attributes(Input& in);
Status parse_outer_attribute(Input& in);
Status parse_inner_attribute(Input& in);
Status parse_meta(Input& in);

// ---- visibility.cpp
Status parse_visibility(Input& in);

// ---- paths.cpp
enum class Args : std::uint8_t { None, AngleBracketed, Parenthesized };
struct PathShape {
  bool qself = false;
  bool leading_colon = false;
  int segments = 0;
  Args last_args = Args::None;
  bool mod_style = true;  // no segment has arguments
};
// `expr_style`: generic arguments need `::` first, as in expressions.
Parsed<PathShape> parse_path(Input& in, bool expr_style);
Parsed<PathShape> parse_mod_style_path(Input& in);
Status parse_path_rest(Input& in, PathShape& path, bool expr_style);
Status parse_path_segment(Input& in, PathShape& path, bool expr_style);
Parsed<PathShape> parse_qualified_path(Input& in, bool expr_style);
Status parse_angle_bracketed_arguments(Input& in);
Status parse_generic_argument(Input& in);
Status parse_const_argument(Input& in);
// Gives whether an associated item may follow (no return type, or a parenthesised one).
Parsed<bool> parse_parenthesized_arguments(Input& in);

// ---- generics.cpp
Status try_generic_params(Input& in);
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
// TraitBound : `?`? ForLifetimes? TypePath, optionally after `~const`.
Status parse_trait_bound(Input& in, bool allow_tilde_const);

// ---- types.cpp
struct TypeShape {
  enum class Kind : std::uint8_t { Path, TraitObject, Group, Paren, Tuple, Other };
  Kind kind = Kind::Other;
  PathShape path{};  // Kind::Path
  bool dyn = false;  // Kind::TraitObject
  int bounds = 0;
  bool trailing_plus = false;
  bool first_bound_is_trait = false;
};
Parsed<TypeShape> parse_type(Input& in);
Parsed<TypeShape> parse_type_without_plus(Input& in);
Parsed<TypeShape> parse_ambiguous_type(Input& in, bool allow_plus, bool allow_group_generic);
// The return type's shape when there is one.
Parsed<std::optional<TypeShape>> try_return_type(Input& in, bool allow_plus);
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
    Block,  // ends in a block that can stand alone as a statement: if, match, loop, ...
    Macro,  // a macro invocation (statement form decided by its delimiter)
    Lit,
    Path,
    Verbatim,
    Other,
  };
  Kind kind = Kind::Other;
  bool brace_macro = false;
};
Parsed<ExprShape> parse_expr(Input& in);
Parsed<ExprShape> parse_expr_no_struct(Input& in);
// BlockExpression; `inner_attributes`: `#![...]` may open it.
Status parse_block(Input& in, bool inner_attributes);

// ---- statements.cpp
Status parse_block_contents(Input& in);

// ---- items.cpp
Status parse_item(Input& in);

}  // namespace quarvex::syntax
