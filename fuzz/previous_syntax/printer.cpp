/*
 * Walks one level of the buffer by index and has the buffer print each tree, stepping into an
 * invisible group only when the end position lies inside it.
 */
#include "fuzz/previous_syntax/printer.h"

namespace quarvex::previous_syntax {

void print_between(Cursor from, Cursor to, std::vector<host::TokenTree>& out) {
  TokenBuffer& buffer = *from.buffer();
  std::uint32_t pos = from.pos();
  const std::uint32_t scope = from.scope();
  for (;;) {
    // Leave the invisible groups that close here (as the cursor does).
    while (pos != scope) {
      auto* end = std::get_if<EndNode>(&buffer.node(pos));
      if (end == nullptr) break;
      pos = end->group + 1;
    }
    // An empty range prints nothing, and the end of the scope stops the walk even if `to` was not
    // met.
    if (pos == to.pos() || pos == scope) return;
    if (std::holds_alternative<GroupNode>(buffer.node(pos)) && buffer.contains(pos, to.pos())) {
      pos = buffer.group(pos).first;
      continue;
    }
    buffer.print(pos, out);
    ++pos;
  }
}

}  // namespace quarvex::previous_syntax
