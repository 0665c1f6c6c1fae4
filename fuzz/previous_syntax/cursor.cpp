/*
 * Steps through a flat node vector in which a group is a single node and its contents are a
 * separate run closed by an end node that holds the group's index. Reads return a value paired
 * with a new cursor and leave the old one as it was, so callers can look ahead and drop the
 * result. Entering a group may grow the shared buffer, so pointers to nodes must not be held
 * across it.
 */
#include "fuzz/previous_syntax/cursor.h"

namespace quarvex::previous_syntax {

void Cursor::leave_invisible_groups() {
  // The end of an invisible group entered by looking through it: continue after the group.
  while (pos_ != scope_) {
    auto* end = std::get_if<EndNode>(&buffer_->node(pos_));
    if (end == nullptr) break;
    pos_ = end->group + 1;
  }
}

Cursor Cursor::look_through() const {
  bool inside = false;
  return Cursor(buffer_, buffer_->look_through(pos_, scope_, inside), scope_);
}

std::optional<std::pair<Lifetime, Cursor>> Cursor::lifetime() const {
  Cursor c = ignore_none();
  auto* p = std::get_if<host::Punct>(&c.node());
  if (p == nullptr || p->as_char() != '\'' || p->spacing() != host::Spacing::Joint) {
    return std::nullopt;
  }
  // Reading the identifier may open an invisible group, which grows the node vector: keep the
  // apostrophe's span, not a pointer into it.
  const host::Span apostrophe = p->span();
  auto id = c.next_sibling().ident();
  if (!id) return std::nullopt;
  return std::pair{Lifetime{apostrophe, id->first}, id->second};
}

std::optional<std::pair<GroupAt, Cursor>> Cursor::any_group() const {
  auto* g = std::get_if<GroupNode>(&node());
  if (g == nullptr) return std::nullopt;
  return std::pair{GroupAt{pos_, g->delimiter, g->spans}, next_sibling()};
}

Cursor Cursor::enter(const GroupAt& group) const {
  // Entering comes first: it may fetch the contents, and only then are the group's first and end
  // positions read.
  buffer_->enter(group.index);
  const GroupNode& g = buffer_->group(group.index);
  return Cursor(buffer_, g.first, g.end);
}

std::optional<Cursor> Cursor::token_tree() const {
  if (eof() || std::holds_alternative<EndNode>(node())) return std::nullopt;
  return next_sibling();
}

std::optional<Cursor> Cursor::skip() const {
  Cursor c = ignore_none();
  if (std::holds_alternative<EndNode>(c.node())) return std::nullopt;
  // The identifier must be the very next node here, so an apostrophe at 7 and a name at 8 give
  // position 9; otherwise the apostrophe is skipped alone.
  if (auto* p = std::get_if<host::Punct>(&c.node());
      p && p->as_char() == '\'' && p->spacing() == host::Spacing::Joint &&
      std::holds_alternative<host::Ident>(buffer_->node(c.pos_ + 1))) {
    return Cursor(c.buffer_, c.pos_ + 2, c.scope_);
  }
  return c.next_sibling();
}

host::Span Cursor::span_of_node() const {
  const Node& n = node();
  if (auto* g = std::get_if<GroupNode>(&n)) return g->spans.entire;
  if (auto* p = std::get_if<host::Punct>(&n)) return p->span();
  if (auto* id = std::get_if<host::Ident>(&n)) return id->span();
  if (auto* lit = std::get_if<host::Literal>(&n)) return lit->span();
  return host::Span::call_site();
}

host::Span Cursor::span() const {
  const Node& n = node();
  if (auto* g = std::get_if<GroupNode>(&n)) return g->spans.entire;
  if (auto* p = std::get_if<host::Punct>(&n)) return p->span();
  if (auto* id = std::get_if<host::Ident>(&n)) return id->span();
  if (auto* lit = std::get_if<host::Literal>(&n)) return lit->span();
  const EndNode& end = std::get<EndNode>(n);
  if (end.group == kTopLevel) return host::Span::call_site();
  return buffer_->group(end.group).spans.close;
}

host::Span Cursor::open_span() const {
  if (auto* g = std::get_if<GroupNode>(&node())) return g->spans.open;
  return span();
}

host::Span Cursor::prev_span() const {
  // An end node just before the position closes another level's run, so the position is then the
  // first of its own.
  if (pos_ > 0 && !std::holds_alternative<EndNode>(buffer_->node(pos_ - 1))) {
    return Cursor(buffer_, pos_ - 1, pos_ - 1).span_of_node();
  }
  // The first of its level: the level's end node names the group around it.
  std::uint32_t end = pos_;
  while (!std::holds_alternative<EndNode>(buffer_->node(end))) ++end;
  std::uint32_t group = std::get<EndNode>(buffer_->node(end)).group;
  if (group == kTopLevel) return span();
  return buffer_->group(group).spans.entire;
}

host::Delimiter Cursor::scope_delimiter() const {
  // Read at the scope's end, not at the position, so invisible groups looked through on the way do
  // not change the answer.
  const EndNode& end = std::get<EndNode>(buffer_->node(scope_));
  if (end.group == kTopLevel) return host::Delimiter::None;
  return buffer_->group(end.group).delimiter;
}

}  // namespace quarvex::previous_syntax
