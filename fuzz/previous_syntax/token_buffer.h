// The trees of one input stream, flattened into one vector of nodes and filled lazily: a
// group's trees are fetched from the compiler only when the grammar enters it, and then
// appended out of line, so that the siblings of a level stay contiguous and skipping a group
// is one step. An entered group knows the range of its children; the end node that closes a
// range knows its group.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "host/token_model.h"

namespace quarvex::previous_syntax {

class Cursor;

inline constexpr std::uint32_t kTopLevel = UINT32_MAX;

struct GroupNode {
  host::Delimiter delimiter;
  host::DelimSpan spans;
  // The compiler's handle, until the group is entered (its trees replace it) or printed.
  host::TokenStream stream;
  // Once entered: the children are nodes [first, end), and node `end` closes them.
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  bool entered = false;
  // For an invisible group: where reading lands when it looks through the group from its
  // start (the first node inside that is neither an invisible group nor the end of one), or
  // kHoldsNothing. Kept so that looking through deep nesting costs its depth once, not per peek.
  std::uint32_t landing = 0;
};

inline constexpr std::uint32_t kHoldsNothing = UINT32_MAX;

struct EndNode {
  std::uint32_t group;  // kTopLevel for the end of the whole stream
};

using Node = std::variant<GroupNode, host::Punct, host::Ident, host::Literal, EndNode>;

class TokenBuffer {
 public:
  // Fetches the top level of `stream` (one round trip unless it has no handle).
  explicit TokenBuffer(host::TokenStream stream);
  TokenBuffer(const TokenBuffer&) = delete;
  TokenBuffer& operator=(const TokenBuffer&) = delete;
  // Releases the handles of every group that was neither entered nor printed.
  ~TokenBuffer();

  Cursor begin();
  std::uint32_t top_end() const { return top_end_; }

  const Node& node(std::uint32_t index) const { return nodes_[index]; }
  const GroupNode& group(std::uint32_t index) const { return std::get<GroupNode>(nodes_[index]); }
  // Fetches the trees of a group the first time it is entered; later calls cost nothing.
  void enter(std::uint32_t index);
  // Looks through invisible groups from `pos` on (entering them), as reading a token does: the
  // first position that holds neither an invisible group nor the end of one, or `scope`.
  // `inside` tells whether that position was reached by entering a group on the way.
  std::uint32_t look_through(std::uint32_t pos, std::uint32_t scope, bool& inside);
  // Whether `pos` lies inside the entered invisible groups nested in group `index`.
  bool contains(std::uint32_t index, std::uint32_t pos) const;

  // Moves tree `index` to the end of `out`: as it came in, an untouched group by its handle,
  // an entered group rebuilt with its original spans from its children.
  void print(std::uint32_t index, std::vector<host::TokenTree>& out);

 private:
  void append(std::vector<host::TokenTree> trees, std::uint32_t owner);

  std::vector<Node> nodes_;
  std::uint32_t top_end_ = 0;
};

}  // namespace quarvex::previous_syntax
