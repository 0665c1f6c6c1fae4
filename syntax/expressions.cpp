// Expressions. For now every expression runs to the end of its group.
#include "syntax/grammar.h"

namespace quarvex::syntax {

Parsed<ExprShape> parse_expr(Input& in) {
  while (!in.is_empty()) QUARVEX_TRY(parse_token_tree(in));
  return ExprShape{};
}

Parsed<ExprShape> parse_expr_no_struct(Input& in) {
  return parse_expr(in);
}

// BlockExpression : `{` InnerAttribute* Statements? `}`
Status parse_block(Input& in, bool inner_attributes) {
  auto content = parse_delimited(in, host::Delimiter::Brace);
  if (!content) return std::move(content).error();
  if (inner_attributes) QUARVEX_TRY(parse_inner_attributes(*content));
  return parse_block_contents(*content);
}

}  // namespace quarvex::syntax
