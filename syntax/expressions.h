// The expression rules that the expression files call across one another: operators and the
// entry points (expressions.cpp), postfix operators (expression_postfix.cpp), the block-like
// expressions (expression_blocks.cpp) and operands (expression_atoms.cpp).
#pragma once

#include "syntax/always_inline.h"
#include "syntax/grammar.h"
#include "syntax/keywords.h"

namespace quarvex::syntax {

inline ExprShape shape(ExprShape::Kind kind) {
  ExprShape e;
  e.kind = kind;
  return e;
}

// ---- expressions.cpp
// UnaryExpression: prefix operators, then an operand with its postfix operators.
Parsed<ExprShape> parse_unary(Input& in, bool allow_struct);
// The end of a range after its limits, when it has one.
Status parse_range_end(Input& in, RangeLimits limits, bool allow_struct);
// LetExpression (in conditions) : `let` Pattern `=` Scrutinee
Status parse_let(Input& in, bool allow_struct);

// A block-like head `e` of a statement that a field, a method call or `?` follows is an operand:
// those and the operators after them are read on.
Parsed<ExprShape> parse_block_like_operand(Input& in, ExprShape e);
// What follows a block-like head `e` of a statement: nearly always nothing of the expression,
// which then ends with the block.
QUARVEX_ALWAYS_INLINE inline Parsed<ExprShape> after_block_like(Input& in, ExprShape e) {
  const TokenCode c = in.cursor().code();
  if (c == code::kDot || (c == code::kDotJoint && !peek_joined(in.cursor(), "..")) ||
      alone(c) == punct_code('?', false)) {
    return parse_block_like_operand(in, e);
  }
  return e;
}

// ---- expression_postfix.cpp
// The first tokens of the postfix operators.
inline constexpr TokenSet kPostfixStart = punct_set(".?") | TokenSet{code::kParen, code::kBracket};
// Field access, method call, `.await`, call, index and `?`, for as long as they follow.
Parsed<ExprShape> parse_postfix(Input& in, ExprShape operand);

// ---- expression_blocks.cpp
Status parse_if(Input& in);
Status parse_while(Input& in);
Status parse_for(Input& in);
Status parse_loop(Input& in);
Status parse_match(Input& in);
// BlockExpression with a label and attributes before it.
Status parse_block_expression(Input& in);
// `unsafe` / `const` BlockExpression
Status parse_keyword_block(Input& in, Word word);
// A loop or block after its label.
Parsed<ExprShape> parse_labeled(Input& in);
// The block-like expressions that read alike as an operand and as a statement's head: `if`,
// `while`, `loop`, `match`, an `unsafe` block and a block.
inline constexpr TokenSet kPlainBlockLikeStart =
    words_set({"if", "while", "loop", "match", "unsafe"}) | TokenSet{code::kBrace};
// One of them, which a peek at kPlainBlockLikeStart has found.
Parsed<ExprShape> parse_plain_block_like(Input& in);

// ---- expression_atoms.cpp
// The operand of the operators: literals, paths, groups, blocks and the keyword expressions.
Parsed<ExprShape> parse_atom(Input& in, bool allow_struct);
// An expression in an invisible group; a path in it may go on after the group.
Parsed<ExprShape> parse_expr_group(Input& in, bool allow_struct);
// A `for` whose `<` starts generic parameters, as a closure's binder `for<'a> |x| ..`.
bool peek_closure_binder(const Input& in);

}  // namespace quarvex::syntax
