// Statements. For now a block's statements are taken as they are.
#include "syntax/grammar.h"

namespace quarvex::syntax {

Status parse_block_contents(Input& in) {
  while (!in.is_empty()) QUARVEX_TRY(parse_token_tree(in));
  return ok();
}

}  // namespace quarvex::syntax
