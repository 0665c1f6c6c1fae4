// The operands of the operators: literals, paths with what may follow them (a macro's
// delimiters, a struct literal's fields), groups, tuples, arrays, closures, `break` and the
// keyword expressions.
#include <optional>

#include "syntax/expressions.h"
#include "syntax/grammar.h"
#include "syntax/keywords.h"
#include "syntax/peeked.h"

namespace quarvex::syntax {

namespace {

using Kind = ExprShape::Kind;

// ClosureExpression : `move`? ( `||` | `|` ClosureParameters? `|` )
//                     ( Expression | `->` TypeNoBounds BlockExpression )
Status parse_closure(Input& in, bool allow_struct) {
  QUARVEX_TRY(try_bound_lifetimes(in));
  (void)try_keyword(in, "const");
  (void)try_keyword(in, "static");
  (void)try_keyword(in, "async");
  (void)try_keyword(in, "move");
  QUARVEX_TRY(parse_punct(in, "|"));
  for (;;) {
    if (peek_punct(in.cursor(), "|")) break;
    QUARVEX_TRY(parse_outer_attributes(in));
    QUARVEX_TRY(parse_pattern_single(in));
    if (try_punct_char(in, ":")) QUARVEX_TRY(parse_type(in));
    if (peek_punct(in.cursor(), "|")) break;
    QUARVEX_TRY(parse_punct(in, ","));
  }
  QUARVEX_TRY(parse_punct(in, "|"));
  if (peek_punct(in.cursor(), "->")) {
    QUARVEX_TRY(parse_punct(in, "->"));
    QUARVEX_TRY(parse_type(in));
    return parse_block(in, false);
  }
  QUARVEX_TRY(parse_expr(in, allow_struct));
  return ok();
}

// StructExpression's fields after its path.
Status parse_struct_literal(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Brace);
  if (!content) return std::move(content).error();
  Input& fields = *content;
  while (!fields.is_empty()) {
    if (peek_punct(fields.cursor(), "..")) {
      QUARVEX_TRY(parse_punct(fields, ".."));
      if (!fields.is_empty()) QUARVEX_TRY(parse_expr(fields));
      return ok();
    }
    // StructExprField : OuterAttribute* ( IDENTIFIER | (IDENTIFIER | TUPLE_INDEX) `:` Expression )
    QUARVEX_TRY(parse_outer_attributes(fields));
    auto named = parse_member(fields);
    if (!named) return std::move(named).error();
    if (peek_punct(fields.cursor(), ":") || !*named) {
      QUARVEX_TRY(parse_punct(fields, ":"));
      QUARVEX_TRY(parse_expr(fields));
    }
    if (fields.is_empty()) break;
    QUARVEX_TRY(parse_punct(fields, ","));
  }
  return ok();
}

ExprShape path_shape(const PathShape& path) {
  ExprShape e = shape(Kind::Path);
  e.set_path(path);
  return e;
}

// A macro invocation or a struct literal after a path, which a `!` or a brace follows.
[[gnu::noinline]] Parsed<ExprShape> parse_macro_or_struct_literal(Input& in, PathShape path,
                                                                  bool allow_struct) {
  if (!path.qself && peek_punct(in.cursor(), "!") && !peek_punct(in.cursor(), "!=") &&
      path.mod_style) {
    take_punct(in, "!");
    auto g = parse_any_delimiter(in);
    if (!g) return std::move(g).error();
    ExprShape e = shape(Kind::Macro);
    e.brace_macro = g->delimiter == host::Delimiter::Brace;
    return e;
  }
  if (allow_struct && peek(in, kBrace)) {
    QUARVEX_TRY(parse_struct_literal(in));
    return shape(Kind::Other);
  }
  return path_shape(path);
}

// After a path: a macro invocation, a struct literal, or the path itself.
QUARVEX_ALWAYS_INLINE inline Parsed<ExprShape> parse_path_rest_of_expr(Input& in, PathShape path,
                                                                       bool allow_struct) {
  // Most paths are followed by neither a `!` nor braces: one lookup decides that.
  static constexpr TokenSet kMacroOrFields = punct_set("!") | TokenSet{code::kBrace};
  if (peek_any(in.cursor(), kMacroOrFields)) {
    return parse_macro_or_struct_literal(in, path, allow_struct);
  }
  return path_shape(path);
}

}  // namespace

// An expression in an invisible group; a path in it may go on after the group.
Parsed<ExprShape> parse_expr_group(Input& in, bool allow_struct) {
  auto inner = [&]() -> Parsed<ExprShape> {
    auto content = parse_delimited(in, host::Delimiter::None);
    if (!content) return std::move(content).error();
    return parse_expr(*content);
  }();
  if (!inner) return inner;
  if (inner->kind == Kind::Path && !inner->has_attributes) {
    PathShape path = inner->path();
    int grouped = path.segments;
    QUARVEX_TRY(parse_path_rest(in, path, true));
    auto extended = parse_path_rest_of_expr(in, path, allow_struct);
    if (!extended) return extended;
    if (!(extended->kind == Kind::Path && extended->path().segments == grouped)) return extended;
  }
  return shape(Kind::Group);
}

namespace {

// TupleExpression / GroupedExpression
Status parse_paren_or_tuple(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Parenthesis);
  if (!content) return std::move(content).error();
  return parse_terminated(*content, [](Input& elems) { return parse_expr(elems); });
}

// ArrayExpression : `[` ( Expression (`,` Expression)* `,`? | Expression `;` Expression )? `]`
Status parse_array(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Bracket);
  if (!content) return std::move(content).error();
  Input& elems = *content;
  if (elems.is_empty()) return ok();
  QUARVEX_TRY(parse_expr(elems));
  if (elems.is_empty() || peek_punct(elems.cursor(), ",")) {
    while (!elems.is_empty()) {
      QUARVEX_TRY(parse_punct(elems, ","));
      if (elems.is_empty()) break;
      QUARVEX_TRY(parse_expr(elems));
    }
    return ok();
  }
  if (peek_punct(elems.cursor(), ";")) {
    QUARVEX_TRY(parse_punct(elems, ";"));
    QUARVEX_TRY(parse_expr(elems));
    return ok();
  }
  return elems.error(MessageKind::ExpectedCommaOrSemicolon);
}

// BreakExpression : `break` LIFETIME_OR_LABEL? Expression?
Status parse_break(Input& in, bool allow_struct) {
  QUARVEX_TRY(parse_keyword(in, "break"));
  // The label is read on the cursor: it is one token, and no fork is needed to look past it.
  if (auto label =
          in.cursor().code() == punct_code('\'', true) ? in.cursor().lifetime() : std::nullopt) {
    if (peek_punct(label->second, ":")) {
      // `break 'a: loop {}` needs parentheses around the labeled loop.
      QUARVEX_TRY(parse_expr(in));
      return ParseError(label->first.apostrophe, in.cursor().prev_span(),
                        MessageKind::LabelNeedsParentheses);
    }
    in.advance(label->second);
  }
  if (can_begin_expr(in) && (allow_struct || !peek(in, kBrace))) QUARVEX_TRY(parse_expr(in));
  return ok();
}

}  // namespace

// A `for` whose `<` starts generic parameters, as a closure's binder `for<'a> |x| ..`.
bool peek_closure_binder(const Input& in) {
  if (!peek(in, keyword("for"))) return false;
  Input after = in.fork();
  after.advance(*after.cursor().skip());
  return choose_generics_over_qpath(after);
}

namespace {

bool peek_closure_start(const Input& in) {
  return peek_punct(in.cursor(), "|") || peek(in, keyword("move")) || peek_closure_binder(in) ||
         (peek(in, keyword("const")) && !peek2(in, kBrace)) || peek(in, keyword("static")) ||
         (peek(in, keyword("async")) && (peek2(in, punct("|")) || peek2(in, keyword("move"))));
}

bool peek_path_start(const Input& in) {
  return peek(in, kIdent) || peek_punct(in.cursor(), "::") || peek_punct(in.cursor(), "<") ||
         peek(in, keyword("self")) || peek(in, keyword("Self")) || peek(in, keyword("super")) ||
         peek(in, keyword("crate")) ||
         (peek(in, keyword("try")) && (peek2(in, punct("!")) || peek2(in, punct("::"))));
}

// PathExpression, or a macro invocation or struct literal after its path.
Parsed<ExprShape> parse_path_operand(Input& in, bool allow_struct) {
  auto path = parse_qualified_path(in, true);
  if (!path) return std::move(path).error();
  return parse_path_rest_of_expr(in, *path, allow_struct);
}

}  // namespace

namespace {

// ReturnExpression : `return` Expression?, and `become` Expression, `yield` Expression?
Parsed<ExprShape> parse_jump_with_operand(Input& in) {
  bool become = peek(in, keyword("become"));
  QUARVEX_TRY(parse_any_ident(in));
  // The operand is a whole expression, struct literals included, even in a condition.
  if (become || can_begin_expr(in)) QUARVEX_TRY(parse_expr(in));
  return shape(Kind::Other);
}

// The operands other than a path that begins with a name (see parse_atom), in the order the
// operand rule tries its alternatives.
[[gnu::noinline]] Parsed<ExprShape> parse_atom_other(Input& in, bool allow_struct) {
  if (peek(in, kNoneGroup)) return parse_expr_group(in, allow_struct);
  if (peek(in, kLiteral)) {
    QUARVEX_TRY(parse_literal(in));
    return shape(Kind::Lit);
  }
  // The closure's and the path's first tokens, each tested by one lookup before the peeks
  // that need more than the first token.
  static constexpr TokenSet kClosureFirst =
      punct_set("|") | words_set({"move", "for", "const", "static", "async"});
  static constexpr TokenSet kPathStart =
      codes::kIdent | punct_set("<") | TokenSet{punct_code(':', true), word_code("self"),
                                                word_code("Self"),     word_code("super"),
                                                word_code("crate"),    word_code("try")};
  // The alternatives from an `async` block to parentheses begin with these tokens alone: one
  // lookup passes over all of them.
  static constexpr TokenSet kAsyncToParenStart =
      words_set({"async", "try", "builtin"}) | kClosureFirst | kPathStart | TokenSet{code::kParen};
  if (peek_any(in.cursor(), kAsyncToParenStart)) {
    if (peek(in, keyword("async")) &&
        (peek2(in, kBrace) || (peek2(in, keyword("move")) && peek3(in, kBrace)))) {
      QUARVEX_TRY(parse_outer_attributes(in));
      QUARVEX_TRY(parse_keyword(in, "async"));
      (void)try_keyword(in, "move");
      QUARVEX_TRY(parse_block(in, false));
      return shape(Kind::Other);
    }
    if (peek(in, keyword("try")) && peek2(in, kBrace)) {
      QUARVEX_TRY(parse_keyword(in, "try"));
      QUARVEX_TRY(parse_block(in, false));
      return shape(Kind::TryBlock);
    }
    if (peek_any(in.cursor(), kClosureFirst) && peek_closure_start(in)) {
      QUARVEX_TRY(parse_closure(in, allow_struct));
      return shape(Kind::Other);
    }
    if (peek_keyword(in.cursor(), "builtin") && peek2(in, punct("#"))) {
      QUARVEX_TRY(parse_builtin_syntax(in));
      return shape(Kind::Other);
    }
    if (peek_any(in.cursor(), kPathStart) && peek_path_start(in)) {
      return parse_path_operand(in, allow_struct);
    }
    if (peek(in, kParen)) {
      QUARVEX_TRY(parse_paren_or_tuple(in));
      return shape(Kind::Other);
    }
  }
  if (peek(in, keyword("break"))) {
    QUARVEX_TRY(parse_break(in, allow_struct));
    return shape(Kind::Other);
  }
  if (peek(in, keyword("continue"))) {
    QUARVEX_TRY(parse_keyword(in, "continue"));
    // The label is read once, on the cursor, and only where its quote is.
    if (in.cursor().code() == punct_code('\'', true)) {
      if (auto label = in.cursor().lifetime()) in.advance(label->second);
    }
    return shape(Kind::Other);
  }
  if (peek(in, keyword("return")) || peek(in, keyword("become")) || peek(in, keyword("yield"))) {
    return parse_jump_with_operand(in);
  }
  if (peek(in, kBracket)) {
    QUARVEX_TRY(parse_array(in));
    return shape(Kind::Other);
  }
  if (peek(in, keyword("let"))) {
    QUARVEX_TRY(parse_let(in, allow_struct));
    return shape(Kind::Other);
  }
  if (peek_any(in.cursor(), kPlainBlockLikeStart)) return parse_plain_block_like(in);
  if (peek(in, keyword("for"))) {
    QUARVEX_TRY(parse_for(in));
    return shape(Kind::ForLoop);
  }
  if (peek(in, keyword("const"))) {
    QUARVEX_TRY(parse_keyword_block(in, "const"));
    return shape(Kind::Const);
  }
  if (peek(in, kLifetime)) return parse_labeled(in);
  if (peek_punct(in.cursor(), "..")) {
    auto limits = parse_range_limits(in, false);
    if (!limits) return std::move(limits).error();
    QUARVEX_TRY(parse_range_end(in, *limits, allow_struct));
    return shape(Kind::Range);
  }
  if (peek(in, keyword("_"))) {
    QUARVEX_TRY(parse_keyword(in, "_"));
    return shape(Kind::Other);
  }
  return in.error(MessageKind::ExpectedAnExpression);
}

}  // namespace

// The operand of the operators: literals, paths, groups, blocks and the keyword expressions.
Parsed<ExprShape> parse_atom(Input& in, bool allow_struct) {
  // The commonest operand, a name, is told by the code alone: none of the alternatives before
  // the path begins with a plain identifier or these words.
  static constexpr TokenSet kPathFirst =
      TokenSet{code::kIdent} | words_set({"self", "Self", "super", "crate"});
  const TokenCode c = in.cursor().raw_code();
  if (kPathFirst.contains(c)) {
    // A path of one or two names, as most are, read as the path rule reads it first.
    if (const int segments = try_short_path(in, kPathGoesOnInExpr)) {
      return parse_path_rest_of_expr(in, short_path(segments), allow_struct);
    }
    return parse_path_operand(in, allow_struct);
  }
  // The block-like operands and `return` begin with a word that no alternative tried before
  // them begins with: the code decides them where it stands.
  if (kPlainBlockLikeStart.contains(c)) return parse_plain_block_like(in);
  if (c == Word("return").code) return parse_jump_with_operand(in);
  return parse_atom_other(in, allow_struct);
}

}  // namespace quarvex::syntax
