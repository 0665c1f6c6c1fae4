// Types: paths, references, pointers, arrays and slices, tuples, trait objects, `impl Trait`,
// `!`, `_`, macro invocations, and types in invisible groups; function pointers in
// function_types.cpp.
#include "syntax/grammar.h"
#include "syntax/keywords.h"
#include "syntax/peeked.h"
#include "syntax/stack_guard.h"

namespace quarvex::syntax {

namespace {

// What makes more of a type than a lone name: `::`, `<`, a macro's `!`, more bounds' `+`.
constexpr TokenSet kTypeGoesOn = kPathGoesOnInType | punct_set("!+");
constexpr TokenCode kConst = word_code("const");
constexpr TokenCode kQuoteJoint = punct_code('\'', true);

TypeShape other() {
  return TypeShape{};
}

TypeShape path_type(PathShape path) {
  TypeShape t;
  t.kind = TypeShape::Kind::Path;
  t.path = path;
  return t;
}

TypeShape trait_object(bool dyn, int bounds, bool trailing_plus) {
  TypeShape t;
  t.kind = TypeShape::Kind::TraitObject;
  t.dyn = dyn;
  t.one_bound = bounds == 1;
  t.trailing_plus = trailing_plus;
  return t;
}

// The `+ Bound` tail after a first bound written as a type, for as long as a bound follows.
Parsed<TypeShape> parse_object_tail(Input& in, bool allow_plus) {
  BoundList list;
  list.count = 1;
  list.traits = 1;
  if (allow_plus) QUARVEX_TRY(parse_more_bounds(in, list, false, false));
  return trait_object(false, list.count, list.trailing_plus);
}

// `+ Bound` repeated, each `+` followed by a bound whatever comes.
Parsed<TypeShape> parse_plus_bounds(Input& in) {
  int bounds = 1;
  while (try_punct(in, "+")) {
    QUARVEX_TRY(parse_type_param_bound(in, false, false));
    ++bounds;
  }
  return trait_object(false, bounds, false);
}

// The bounds of a trait object; at least one of them must be a trait.
Parsed<BoundList> parse_object_bounds(Input& in, host::Span dyn_span, bool allow_plus) {
  auto bounds = parse_bounds(in, allow_plus, false, false);
  if (!bounds) return bounds;
  if (bounds->traits == 0) {
    return ParseError(dyn_span, *bounds->last_lifetime, MessageKind::ObjectTypeWithoutTrait);
  }
  return bounds;
}

// TraitObjectType without `dyn`, as `'a + Trait`.
Parsed<TypeShape> parse_trait_object(Input& in, bool allow_plus) {
  bool dyn = peek(in, keyword("dyn"));
  host::Span dyn_span = in.span();
  if (dyn) QUARVEX_TRY(parse_keyword(in, "dyn"));
  auto bounds = parse_object_bounds(in, dyn_span, allow_plus);
  if (!bounds) return std::move(bounds).error();
  return trait_object(dyn, bounds->count, bounds->trailing_plus);
}

// TraitObjectType : `dyn` TypeParamBounds; `dyn*` too.
Parsed<TypeShape> parse_dyn_trait_object(Input& in, bool allow_plus) {
  auto dyn = parse_keyword(in, "dyn");
  if (!dyn) return std::move(dyn).error();
  bool star = try_punct(in, "*");
  auto bounds = parse_object_bounds(in, *dyn, allow_plus);
  if (!bounds) return std::move(bounds).error();
  if (star) return other();
  return trait_object(true, bounds->count, bounds->trailing_plus);
}

// `()` of a plain group: decided by the codes of its level, which is filled here as entering
// the group fills it. A stack too deep to enter the group is left to the rule.
QUARVEX_ALWAYS_INLINE inline bool try_unit(Input& in) {
  const Cursor at = in.cursor();
  if (at.raw_code() != code::kParen || stack_exhausted(kParseStackReserve)) return false;
  const TokenBuffer::Contents inside = in.read().buffer().contents(at.pos());
  if (inside.end != inside.first) return false;
  in.advance(at.next_sibling());
  return true;
}

}  // namespace

bool try_unit_type(Input& in) {
  return try_unit(in);
}

namespace {

// ParenthesizedType / TupleType, and parenthesised trait bounds `(Trait) + Send`.
Parsed<TypeShape> parse_paren_or_tuple_type(Input& in, bool allow_plus) {
  if (try_unit(in)) {
    TypeShape t;
    t.kind = TypeShape::Kind::Tuple;
    return t;
  }
  auto content = parse_delimited(in, host::Delimiter::Parenthesis);
  if (!content) return std::move(content).error();
  Input& inner = *content;
  if (inner.is_empty()) {
    TypeShape t;
    t.kind = TypeShape::Kind::Tuple;
    return t;
  }
  if (peek(inner, kLifetime)) {
    QUARVEX_TRY(parse_trait_object(inner, true));
    TypeShape t;
    t.kind = TypeShape::Kind::Paren;
    return t;
  }
  if (peek(inner, punct("?"))) {
    QUARVEX_TRY(parse_trait_bound(inner, false));
    return parse_plus_bounds(in);
  }
  auto first = parse_type(inner);
  if (!first) return first;
  if (peek(inner, punct(","))) {
    QUARVEX_TRY(parse_punct(inner, ","));
    QUARVEX_TRY(parse_terminated(inner, parse_type));
    TypeShape t;
    t.kind = TypeShape::Kind::Tuple;
    return t;
  }
  if (allow_plus && peek(in, punct("+"))) {
    bool bound = (first->kind == TypeShape::Kind::Path && !first->path.qself) ||
                 (first->kind == TypeShape::Kind::TraitObject && !first->dyn && first->one_bound &&
                  !first->trailing_plus);
    if (bound) return parse_plus_bounds(in);
  }
  TypeShape t;
  t.kind = TypeShape::Kind::Paren;
  return t;
}

// A type in an invisible group, which a path may continue after.
Parsed<TypeShape> parse_type_group(Input& in, bool allow_group_generic) {
  Parsed<TypeShape> elem = [&]() -> Parsed<TypeShape> {
    auto content = parse_delimited(in, host::Delimiter::None);
    if (!content) return std::move(content).error();
    return parse_type(*content);
  }();
  if (!elem) return elem;
  if (peek(in, punct("::")) && peek3(in, kAnyIdent)) {
    if (elem->kind == TypeShape::Kind::Path) {
      PathShape path = elem->path;
      QUARVEX_TRY(parse_path_rest(in, path, false));
      return path_type(path);
    }
    auto path = parse_path(in, false);
    if (!path) return std::move(path).error();
    path->qself = true;
    return path_type(*path);
  }
  if ((peek(in, punct("<")) && allow_group_generic) ||
      (peek(in, punct("::")) && peek3(in, punct("<")))) {
    if (elem->kind == TypeShape::Kind::Path && elem->path.last_args == Args::None) {
      PathShape path = elem->path;
      QUARVEX_TRY(parse_angle_bracketed_arguments(in));
      path.last_args = Args::AngleBracketed;
      path.mod_style = false;
      QUARVEX_TRY(parse_path_rest(in, path, false));
      return path_type(path);
    }
  }
  TypeShape t;
  t.kind = TypeShape::Kind::Group;
  return t;
}

// `[` Name `]` of plain tokens, as `[u8]`: decided by the codes of the brackets' level, which
// is filled here as entering the group fills it. The type rule would read the name alone as a
// path. Anything else (and a stack too deep to enter the group) is left to the rule.
QUARVEX_ALWAYS_INLINE inline bool try_slice_of_name(Input& in) {
  const Cursor at = in.cursor();
  if (at.raw_code() != code::kBracket || stack_exhausted(kParseStackReserve)) return false;
  const TokenBuffer::Contents inside = in.read().buffer().contents(at.pos());
  if (inside.end != inside.first + 1) return false;
  const TokenCode name = at.buffer()->code(inside.first);
  if (name == code::kBuiltin || !kPathNames.contains(name)) return false;
  in.advance(at.next_sibling());
  return true;
}

// ArrayType `[T; N]` / SliceType `[T]`
Status parse_array_or_slice(Input& in) {
  if (try_slice_of_name(in)) return ok();
  auto content = parse_delimited(in, host::Delimiter::Bracket);
  if (!content) return std::move(content).error();
  Input& inner = *content;
  QUARVEX_TRY(parse_type(inner));
  if (peek(inner, punct(";"))) {
    QUARVEX_TRY(parse_punct(inner, ";"));
    QUARVEX_TRY(parse_expr(inner));
  }
  return ok();
}

// The type that a pointer or a reference points to: TypeNoBounds. Most often a name or two,
// which the type rule would read alone, and which are read here without its call.
QUARVEX_ALWAYS_INLINE inline Status parse_pointee(Input& in) {
  if (in.cursor().raw_code() != code::kBuiltin && try_short_path(in, kTypeGoesOn)) return ok();
  QUARVEX_TRY(parse_type_without_plus(in));
  return ok();
}

// The pointer's alternatives, listed when neither is there.
[[gnu::cold, gnu::noinline]] ParseError pointer_qualifier_error(const Input& in) {
  Lookahead look(in);
  (void)look.peek(keyword("const"));
  (void)look.peek(keyword("mut"));
  return look.error();
}

// RawPointerType : `*` (`mut` | `const`) TypeNoBounds; reached where a peek found the `*`.
Status parse_pointer(Input& in) {
  take_punct(in, "*");
  const TokenCode qualifier = in.cursor().code();
  if (qualifier != kConst && qualifier != code::kMut) return pointer_qualifier_error(in);
  take_token(in);
  return parse_pointee(in);
}

// A reference's Lifetime? `mut`? where an invisible group may hold the lifetime: out of line,
// where the keyword's text is kept for the rule that looks into a group.
[[gnu::noinline]] Status parse_reference_lifetime_and_mut(Input& in) {
  if (peek(in, kLifetime)) QUARVEX_TRY(parse_lifetime(in));
  (void)try_keyword(in, "mut");
  return ok();
}

// `mut` that an invisible group may hold, likewise out of line.
[[gnu::noinline]] void try_mut_in_group(Input& in) {
  (void)try_keyword(in, "mut");
}

// `mut` where it stands, or where an invisible group may hold it.
QUARVEX_ALWAYS_INLINE inline void try_mut(Input& in) {
  const Cursor at = in.cursor();
  if (const TokenCode c = at.raw_code(); c == code::kMut) {
    in.advance(at.next_sibling());
  } else if (c == code::kNoneGroup) {
    try_mut_in_group(in);
  }
}

// ReferenceType : `&` Lifetime? `mut`? TypeNoBounds; reached where a peek found the `&`.
QUARVEX_ALWAYS_INLINE inline Status parse_reference(Input& in) {
  take_punct(in, "&");
  const Cursor at = in.cursor();
  if (const TokenCode c = at.raw_code(); c == code::kMut) {
    in.advance(at.next_sibling());
  } else if (c == kQuoteJoint && codes::kAnyIdent.contains(at.code_after())) {
    // A lifetime of plain tokens, stepped over as the lifetime rule steps over it.
    in.advance(Cursor(at.buffer(), at.pos() + 2, at.scope()));
    try_mut(in);
  } else if (c == kQuoteJoint || c == code::kNoneGroup) {
    QUARVEX_TRY(parse_reference_lifetime_and_mut(in));
  }
  // Any other code starts neither a lifetime nor `mut`.
  return parse_pointee(in);
}

[[gnu::noinline]] Parsed<TypeShape> parse_reference_type(Input& in) {
  QUARVEX_TRY(parse_reference(in));
  return other();
}

[[gnu::noinline]] Parsed<TypeShape> parse_array_or_slice_type(Input& in) {
  QUARVEX_TRY(parse_array_or_slice(in));
  return other();
}

// ImplTraitType : `impl` TypeParamBounds
Status parse_impl_trait(Input& in, bool allow_plus) {
  auto impl = parse_keyword(in, "impl");
  if (!impl) return std::move(impl).error();
  auto bounds = parse_bounds(in, allow_plus, true, true);
  if (!bounds) return std::move(bounds).error();
  if (bounds->traits == 0) {
    return ParseError(*impl, *bounds->last_lifetime, MessageKind::ImplTraitWithoutTrait);
  }
  return ok();
}

// Whether a path type's first name, at `name`, is followed by its generic arguments' `<` as
// plain tokens: what the path rule reads there as one segment with arguments (`<` but not
// `<=`). An invisible group after a joint `<` is left to that rule.
QUARVEX_ALWAYS_INLINE inline bool name_then_arguments(const TokenBuffer* buffer,
                                                      std::uint32_t name) {
  const TokenCode less = buffer->code(name + 1);
  if (less == code::kLess) return true;
  if (less != code::kLessJoint) return false;
  const TokenCode after = buffer->code(name + 2);
  return after != code::kNoneGroup && alone(after) != code::kEquals;
}

// The last of the names joined by plain `::` from `first` (`std::collections::HashMap`), and
// their number: the segments that the path rule reads there without arguments. Each position
// read holds a token followed by another or by an end node: all stay in bounds.
struct NamesEnd {
  std::uint32_t last;
  int segments;
};
QUARVEX_ALWAYS_INLINE inline NamesEnd names_end(const TokenBuffer* buffer, std::uint32_t first) {
  NamesEnd end{first, 1};
  while (buffer->code(end.last + 1) == code::kColonJoint &&
         alone(buffer->code(end.last + 2)) == code::kColon &&
         kPathNames.contains(buffer->code(end.last + 3))) {
    end.last += 3;
    ++end.segments;
  }
  return end;
}

// A path type whose last segment is a name with generic arguments (`Vec<u8>`,
// `std::collections::HashMap<K, V>`), after names joined by `::` that take none, as the
// path-like rule reads it there: the arguments, more segments, and the bounds that may follow.
// Its names are plainly there and no macro's `!` can follow arguments.
[[gnu::noinline]] Parsed<TypeShape> parse_generic_names_type(Input& in, bool allow_plus,
                                                             NamesEnd names) {
  const Cursor at = in.cursor();
  in.advance(Cursor::at_token(at.buffer(), names.last + 1, at.scope()));
  QUARVEX_TRY(parse_angle_bracketed_arguments(in));
  PathShape path = short_path(names.segments);
  path.last_args = Args::AngleBracketed;
  path.mod_style = false;
  // More segments begin with `::`, which only these codes can be or hold.
  if (const TokenCode c = in.cursor().raw_code(); c == code::kColonJoint || c == code::kNoneGroup) {
    QUARVEX_TRY(parse_path_rest(in, path, false));
  }
  if (allow_plus && peek(in, punct("+"))) return parse_object_tail(in, allow_plus);
  return path_type(path);
}

// A type that starts with a path: a path type, a macro invocation, or the first bound of a
// trait object.
[[gnu::noinline]] Parsed<TypeShape> parse_path_like_type(Input& in, bool has_lifetimes,
                                                         bool allow_plus) {
  // Names joined by plain `::`, with or without arguments on the last, are decided by their
  // codes: what the path rule and the checks below read there.
  if (const Cursor at = in.cursor();
      !has_lifetimes && at.raw_code() != code::kBuiltin && kPathNames.contains(at.raw_code())) {
    const NamesEnd names = names_end(at.buffer(), at.pos());
    if (name_then_arguments(at.buffer(), names.last)) {
      return parse_generic_names_type(in, allow_plus, names);
    }
    if (ends_plainly(at, names.last + 1, kTypeGoesOn)) {
      in.advance(Cursor::at_token(at.buffer(), names.last + 1, at.scope()));
      return path_type(short_path(names.segments));
    }
  }
  // No parenthesised arguments here: `Fn(A) -> B` is a trait bound, after `dyn` or `impl`.
  auto path = parse_qualified_path(in, false);
  if (!path) return std::move(path).error();
  if (path->qself) return path_type(*path);
  if (at_macro_bang(in.cursor()) && path->mod_style) {
    QUARVEX_TRY(parse_punct(in, "!"));
    QUARVEX_TRY(parse_any_delimiter(in));
    return other();
  }
  if (has_lifetimes || (allow_plus && peek(in, punct("+"))))
    return parse_object_tail(in, allow_plus);
  return path_type(*path);
}

}  // namespace

// `builtin` `#` IDENTIFIER `(` TokenTree* `)`: syntax the compiler builds in, as a type or an
// expression; the name is an identifier, no keyword.
Status parse_builtin_syntax(Input& in) {
  QUARVEX_TRY(parse_any_ident(in));
  QUARVEX_TRY(parse_punct(in, "#"));
  QUARVEX_TRY(parse_ident(in));
  auto args = parse_delimited(in, host::Delimiter::Parenthesis);
  if (!args) return std::move(args).error();
  while (!args->is_empty()) QUARVEX_TRY(parse_token_tree(*args));
  return ok();
}

Parsed<TypeShape> parse_type(Input& in) {
  return parse_ambiguous_type(in, true, true);
}
Parsed<TypeShape> parse_type_without_plus(Input& in) {
  return parse_ambiguous_type(in, false, true);
}

namespace {

// Type after the stack check and the lone name.
[[gnu::noinline]] Parsed<TypeShape> parse_type_alternatives(Input& in, bool allow_plus,
                                                            bool allow_group_generic) {
  if (in.cursor().group(host::Delimiter::None)) return parse_type_group(in, allow_group_generic);
  // The commonest starts, a path's name and a reference, go straight to their rule: no other
  // alternative begins with them, and the list of alternatives is only needed when none fits.
  if (peek(in, kIdent) && !(peek_keyword(in.cursor(), "builtin") && peek2(in, punct("#")))) {
    return parse_path_like_type(in, false, allow_plus);
  }
  if (peek(in, punct("&"))) {
    QUARVEX_TRY(parse_reference(in));
    return other();
  }

  // The starts that one code decides, and that no alternative before theirs in the list below
  // takes, go to the rule that the list picks for them; the list itself, which names every
  // alternative it passes, is walked only for the rest.
  switch (in.cursor().code()) {
    case code::kParen:
      return parse_paren_or_tuple_type(in, allow_plus);
    case code::kBracket:
      QUARVEX_TRY(parse_array_or_slice(in));
      return other();
    case punct_code('*', false):
    case punct_code('*', true):
      QUARVEX_TRY(parse_pointer(in));
      return other();
    case punct_code('!', false):
    case punct_code('!', true):
      QUARVEX_TRY(parse_punct(in, "!"));
      return other();
    case punct_code('<', false):
    case punct_code('<', true):
    case word_code("super"):
    case word_code("self"):
    case word_code("Self"):
    case word_code("crate"):
      return parse_path_like_type(in, false, allow_plus);
    case word_code("fn"):
    case word_code("unsafe"):
    case word_code("extern"):
      QUARVEX_TRY(parse_bare_fn(in));
      return other();
    case word_code("dyn"):
      return parse_dyn_trait_object(in, allow_plus);
    case word_code("impl"):
      QUARVEX_TRY(parse_impl_trait(in, allow_plus));
      return other();
    case word_code("_"):
      QUARVEX_TRY(parse_keyword(in, "_"));
      return other();
    default:
      break;
  }

  bool has_lifetimes = false;
  Lookahead look(in);
  if (look.peek(keyword("for"))) {
    QUARVEX_TRY(try_bound_lifetimes(in, &has_lifetimes));
    Lookahead after(in);
    bool fits = after.peek(kIdent) || after.peek(keyword("fn")) || after.peek(keyword("unsafe")) ||
                after.peek(keyword("extern")) || after.peek(keyword("super")) ||
                after.peek(keyword("self")) || after.peek(keyword("Self")) ||
                after.peek(keyword("crate"));
    if (!fits || peek(in, keyword("dyn"))) return after.error();
    if (peek(in, keyword("fn")) || peek(in, keyword("unsafe")) || peek(in, keyword("extern"))) {
      QUARVEX_TRY(parse_bare_fn(in));
      return other();
    }
    return parse_path_like_type(in, true, allow_plus);
  }

  if (look.peek(kParen)) return parse_paren_or_tuple_type(in, allow_plus);
  if (look.peek(keyword("fn")) || look.peek(keyword("unsafe")) || look.peek(keyword("extern"))) {
    QUARVEX_TRY(parse_bare_fn(in));
    return other();
  }
  if (peek_keyword(in.cursor(), "builtin") && peek2(in, punct("#"))) {
    QUARVEX_TRY(parse_builtin_syntax(in));
    return other();
  }
  if (look.peek(kIdent) || peek(in, keyword("super")) || peek(in, keyword("self")) ||
      peek(in, keyword("Self")) || peek(in, keyword("crate")) || look.peek(punct("::")) ||
      look.peek(punct("<"))) {
    return parse_path_like_type(in, has_lifetimes, allow_plus);
  }
  if (look.peek(keyword("dyn"))) return parse_dyn_trait_object(in, allow_plus);
  if (look.peek(kBracket)) {
    QUARVEX_TRY(parse_array_or_slice(in));
    return other();
  }
  if (look.peek(punct("*"))) {
    QUARVEX_TRY(parse_pointer(in));
    return other();
  }
  if (look.peek(punct("&"))) {
    QUARVEX_TRY(parse_reference(in));
    return other();
  }
  if (look.peek(punct("!"))) {
    QUARVEX_TRY(parse_punct(in, "!"));
    return other();
  }
  if (look.peek(keyword("impl"))) {
    QUARVEX_TRY(parse_impl_trait(in, allow_plus));
    return other();
  }
  if (look.peek(keyword("_"))) {
    QUARVEX_TRY(parse_keyword(in, "_"));
    return other();
  }
  if (look.peek(kLifetime)) return parse_trait_object(in, true);
  return look.error();
}

}  // namespace

namespace {}  // namespace

// Type : TypeNoBounds | ImplTraitType | TraitObjectType
Parsed<TypeShape> parse_ambiguous_type(Input& in, bool allow_plus, bool allow_group_generic) {
  if (stack_exhausted(kParseStackReserve)) return result_too_deep<TypeShape>(in);
  // A path of one or two names is a path type unless `!` (a macro) or `+` (more bounds)
  // follows; `builtin` may start builtin syntax instead. Decided here without a frame of its
  // own.
  if (in.cursor().raw_code() != code::kBuiltin) {
    if (const int segments = try_short_path(in, kTypeGoesOn))
      return path_type(short_path(segments));
  }
  // The commonest starts after that, a path's name, a reference, a slice or array and a tuple,
  // go straight to their rule, as the alternatives would send them.
  const TokenCode first = in.cursor().raw_code();
  if (alone(first) == code::kAmpersand) return parse_reference_type(in);
  if (first != code::kBuiltin && kPathNames.contains(first)) {
    const Cursor at = in.cursor();
    if (name_then_arguments(at.buffer(), at.pos())) {
      return parse_generic_names_type(in, allow_plus, NamesEnd{at.pos(), 1});
    }
    return parse_path_like_type(in, false, allow_plus);
  }
  if (first == code::kBracket) return parse_array_or_slice_type(in);
  if (first == code::kParen) return parse_paren_or_tuple_type(in, allow_plus);
  return parse_type_alternatives(in, allow_plus, allow_group_generic);
}

namespace {

// `->` that is not two plain tokens, as the punctuation rule reads it: out of line, where its
// text is built.
[[gnu::noinline]] Parsed<bool> try_arrow_in_full(Input& in) {
  if (!peek(in, punct("->"))) return false;
  QUARVEX_TRY(parse_punct(in, "->"));
  return true;
}

}  // namespace

// FunctionReturnType : `->` Type
Status try_return_type(Input& in, bool allow_plus) {
  const Cursor at = in.cursor();
  if (at.raw_code() == code::kMinusJoint && alone(at.code_after()) == code::kGreater) {
    // `->` where it stands, as the punctuation rule takes it, without its call.
    in.advance(Cursor(at.buffer(), at.pos() + 2, at.scope()));
  } else {
    auto arrow = try_arrow_in_full(in);
    if (!arrow) return std::move(arrow).error();
    if (!*arrow) return ok();
  }
  QUARVEX_TRY(parse_ambiguous_type(in, allow_plus, true));
  return ok();
}

}  // namespace quarvex::syntax
