// The block-like expressions: labeled blocks, `unsafe` and `const` blocks, `if` with its
// `else if` chain read in a loop, the loops with their labels, and `match`. The block itself is
// read with its statements (statements.cpp).
#include "syntax/expressions.h"
#include "syntax/grammar.h"
#include "syntax/keywords.h"
#include "syntax/peeked.h"

namespace quarvex::syntax {

namespace {

using Kind = ExprShape::Kind;

// LoopLabel : LIFETIME_OR_LABEL `:`
Status try_label(Input& in) {
  // The label is read once, on the cursor, and only where its quote is.
  if (in.cursor().code() != punct_code('\'', true)) return ok();
  auto label = in.cursor().lifetime();
  if (!label) return ok();
  in.advance(label->second);
  QUARVEX_TRY(parse_punct(in, ":"));
  return ok();
}

}  // namespace

// IfExpression, with its `else if` chain read in a loop.
Status parse_if(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  for (;;) {
    QUARVEX_TRY(parse_keyword(in, "if"));
    QUARVEX_TRY(parse_expr_no_struct(in));
    QUARVEX_TRY(parse_block(in, false));
    if (!peek(in, keyword("else"))) break;
    QUARVEX_TRY(parse_keyword(in, "else"));
    if (peek(in, keyword("if"))) continue;
    if (peek(in, kBrace)) {
      QUARVEX_TRY(parse_block(in, false));
      break;
    }
    // Both alternatives failed: only now are they listed.
    Lookahead look(in);
    (void)(look.peek(keyword("if")) || look.peek(kBrace));
    return look.error();
  }
  return ok();
}

// PredicateLoopExpression : `while` Expression BlockExpression
Status parse_while(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(try_label(in));
  QUARVEX_TRY(parse_keyword(in, "while"));
  QUARVEX_TRY(parse_expr_no_struct(in));
  return parse_block(in, true);
}

// IteratorLoopExpression : `for` Pattern `in` Expression BlockExpression
Status parse_for(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(try_label(in));
  QUARVEX_TRY(parse_keyword(in, "for"));
  QUARVEX_TRY(parse_pattern_multi_with_leading_vert(in));
  QUARVEX_TRY(parse_keyword(in, "in"));
  QUARVEX_TRY(parse_expr_no_struct(in));
  return parse_block(in, true);
}

// InfiniteLoopExpression : `loop` BlockExpression
Status parse_loop(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(try_label(in));
  QUARVEX_TRY(parse_keyword(in, "loop"));
  return parse_block(in, true);
}

namespace {

// MatchArm : OuterAttribute* Pattern MatchArmGuard? `=>` Expression `,`?
Status parse_match_arm(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_pattern_multi_with_leading_vert(in));
  if (peek(in, keyword("if"))) {
    QUARVEX_TRY(parse_keyword(in, "if"));
    QUARVEX_TRY(parse_expr(in));
  }
  QUARVEX_TRY(parse_punct(in, "=>"));
  auto body = parse_expr_statement_start(in);
  if (!body) return std::move(body).error();
  // A `,` that is there is taken alike whether the arm needs one or not.
  if (try_punct_char(in, ",")) return ok();
  if (!body->ends_in_block() && !in.is_empty()) QUARVEX_TRY(parse_punct(in, ","));
  return ok();
}

}  // namespace

// MatchExpression : `match` Scrutinee `{` InnerAttribute* MatchArms? `}`
Status parse_match(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_keyword(in, "match"));
  QUARVEX_TRY(parse_expr_no_struct(in));
  return parse_braced_sequence(in, parse_match_arm);
}

// BlockExpression with a label and attributes before it.
Status parse_block_expression(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(try_label(in));
  return parse_block(in, true);
}

// `unsafe` / `const` BlockExpression
Status parse_keyword_block(Input& in, Word word) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_keyword(in, word));
  return parse_block(in, true);
}

// A loop or block after its label.
Parsed<ExprShape> parse_labeled(Input& in) {
  // Where the label's `:` stands right after it, the token after them decides, read on the
  // cursor; the fork below reads the rest, and gives the errors.
  if (const auto label = in.cursor().lifetime();
      label && alone(label->second.raw_code()) == punct_code(':', false)) {
    const TokenCode c = label->second.next().code();
    if (c == Word("while").code) {
      QUARVEX_TRY(parse_while(in));
      return shape(Kind::While);
    }
    if (c == Word("for").code) {
      QUARVEX_TRY(parse_for(in));
      return shape(Kind::ForLoop);
    }
    if (c == Word("loop").code) {
      QUARVEX_TRY(parse_loop(in));
      return shape(Kind::Loop);
    }
    if (c == code::kBrace) {
      QUARVEX_TRY(parse_block_expression(in));
      return shape(Kind::Block);
    }
  }
  Input ahead = in.fork();
  QUARVEX_TRY(try_label(ahead));
  if (peek(ahead, keyword("while"))) {
    QUARVEX_TRY(parse_while(in));
    return shape(Kind::While);
  }
  if (peek(ahead, keyword("for"))) {
    QUARVEX_TRY(parse_for(in));
    return shape(Kind::ForLoop);
  }
  if (peek(ahead, keyword("loop"))) {
    QUARVEX_TRY(parse_loop(in));
    return shape(Kind::Loop);
  }
  if (peek(ahead, kBrace)) {
    QUARVEX_TRY(parse_block_expression(in));
    return shape(Kind::Block);
  }
  in.advance_to(ahead);
  return in.error(MessageKind::ExpectedLoopOrBlock);
}

Parsed<ExprShape> parse_plain_block_like(Input& in) {
  if (peek(in, keyword("if"))) {
    QUARVEX_TRY(parse_if(in));
    return shape(Kind::If);
  }
  if (peek(in, keyword("while"))) {
    QUARVEX_TRY(parse_while(in));
    return shape(Kind::While);
  }
  if (peek(in, keyword("loop"))) {
    QUARVEX_TRY(parse_loop(in));
    return shape(Kind::Loop);
  }
  if (peek(in, keyword("match"))) {
    QUARVEX_TRY(parse_match(in));
    return shape(Kind::Match);
  }
  if (peek(in, keyword("unsafe"))) {
    QUARVEX_TRY(parse_keyword_block(in, "unsafe"));
    return shape(Kind::Unsafe);
  }
  QUARVEX_TRY(parse_block_expression(in));
  return shape(Kind::Block);
}

}  // namespace quarvex::syntax
