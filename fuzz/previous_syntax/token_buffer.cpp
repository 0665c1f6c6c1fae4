#include "fuzz/previous_syntax/token_buffer.h"

#include <algorithm>

#include "fuzz/previous_syntax/cursor.h"

namespace quarvex::previous_syntax {

TokenBuffer::TokenBuffer(host::TokenStream stream) {
  std::vector<host::TokenTree> trees = std::move(stream).into_trees();
  nodes_.reserve(trees.size() + 1);
  append(std::move(trees), kTopLevel);
  top_end_ = static_cast<std::uint32_t>(nodes_.size() - 1);
}

TokenBuffer::~TokenBuffer() {
  // Outside a call the compiler has already freed every handle.
  if (!host::is_available()) return;
  std::vector<host::TokenTree> held;
  for (Node& n : nodes_) {
    if (auto* g = std::get_if<GroupNode>(&n); g && g->stream.handle() != 0) {
      held.emplace_back(host::Group(g->delimiter, std::move(g->stream), g->spans));
    }
  }
  // One stream of all of them, dropped at once: two round trips instead of one per handle.
  if (!held.empty()) host::TokenStream released = host::TokenStream::from_trees(held);
}

Cursor TokenBuffer::begin() {
  return Cursor(this, 0, top_end_);
}

void TokenBuffer::append(std::vector<host::TokenTree> trees, std::uint32_t owner) {
  // Room for the trees and their end node at once; growing at least twofold keeps entering
  // many small groups linear.
  const std::size_t needed = nodes_.size() + trees.size() + 1;
  if (needed > nodes_.capacity()) nodes_.reserve(std::max(needed, 2 * nodes_.capacity()));
  for (host::TokenTree& t : trees) {
    if (t.is_group()) {
      host::Group& g = t.group();
      nodes_.emplace_back(GroupNode{g.delimiter(), g.delim_span(), g.take_stream()});
    } else if (t.is_punct()) {
      nodes_.emplace_back(t.punct());
    } else if (t.is_ident()) {
      nodes_.emplace_back(t.ident());
    } else {
      nodes_.emplace_back(t.literal());
    }
  }
  nodes_.emplace_back(EndNode{owner});
}

void TokenBuffer::enter(std::uint32_t index) {
  if (group(index).entered) return;
  // Entering consumes the group's handle: an expansion that keeps the item as it is sends back
  // an untouched copy of the whole item, and only a part printed on its own rebuilds the
  // groups it entered.
  std::vector<host::TokenTree> trees =
      std::move(std::get<GroupNode>(nodes_[index]).stream).into_trees();
  auto first = static_cast<std::uint32_t>(nodes_.size());
  append(std::move(trees), index);
  GroupNode& g = std::get<GroupNode>(nodes_[index]);
  g.first = first;
  g.end = static_cast<std::uint32_t>(nodes_.size() - 1);
  g.entered = true;
}

std::uint32_t TokenBuffer::look_through(std::uint32_t pos, std::uint32_t scope, bool& inside) {
  // The invisible groups entered on the way and not yet left; allocated only when there are any.
  std::vector<std::uint32_t> open;
  auto land = [&](std::uint32_t at, bool via_cache) {
    for (std::uint32_t g : open) std::get<GroupNode>(nodes_[g]).landing = at;
    inside = via_cache || !open.empty();
    return at;
  };
  for (;;) {
    if (pos == scope) {
      inside = false;
      return pos;
    }
    Node& n = nodes_[pos];
    if (auto* end = std::get_if<EndNode>(&n)) {
      // Leaving an invisible group: one entered here held nothing.
      if (!open.empty() && open.back() == end->group) {
        std::get<GroupNode>(nodes_[end->group]).landing = kHoldsNothing;
        open.pop_back();
      }
      pos = end->group + 1;
      continue;
    }
    auto* g = std::get_if<GroupNode>(&n);
    if (g == nullptr || g->delimiter != host::Delimiter::None) return land(pos, false);
    if (g->landing == kHoldsNothing) {
      ++pos;
    } else if (g->landing != 0) {
      return land(g->landing, true);
    } else {
      enter(pos);
      open.push_back(pos);
      pos = group(pos).first;
    }
  }
}

bool TokenBuffer::contains(std::uint32_t index, std::uint32_t pos) const {
  // Most groups a printed part holds were never entered: nothing to search.
  if (!group(index).entered) return false;
  std::vector<std::uint32_t> pending{index};
  while (!pending.empty()) {
    const GroupNode& g = group(pending.back());
    pending.pop_back();
    if (!g.entered) continue;
    if (pos >= g.first && pos <= g.end) return true;
    for (std::uint32_t i = g.first; i < g.end; ++i) {
      auto* inner = std::get_if<GroupNode>(&nodes_[i]);
      if (inner && inner->delimiter == host::Delimiter::None) pending.push_back(i);
    }
  }
  return false;
}

void TokenBuffer::print(std::uint32_t index, std::vector<host::TokenTree>& out) {
  Node& n = nodes_[index];
  if (auto* p = std::get_if<host::Punct>(&n)) {
    out.emplace_back(*p);
  } else if (auto* id = std::get_if<host::Ident>(&n)) {
    out.emplace_back(*id);
  } else if (auto* lit = std::get_if<host::Literal>(&n)) {
    out.emplace_back(*lit);
  } else if (auto* g = std::get_if<GroupNode>(&n)) {
    if (!g->entered) {
      out.emplace_back(host::Group(g->delimiter, std::move(g->stream), g->spans));
      return;
    }
    // An entered group gave its handle to the compiler: rebuild it from its children.
    std::vector<host::TokenTree> children;
    const std::uint32_t first = g->first, end = g->end;
    const host::Delimiter delimiter = g->delimiter;
    const host::DelimSpan spans = g->spans;
    children.reserve(end - first);
    for (std::uint32_t i = first; i < end; ++i) print(i, children);
    out.emplace_back(host::Group(delimiter, host::TokenStream::from_trees(children), spans));
  }
}

}  // namespace quarvex::previous_syntax
