/*
 * Walks a flat token buffer in which an end node closes each level and leads back to its group. A
 * cursor pairs a position with the end of its scope. Reading methods leave it unchanged and return
 * what they found with a cursor past it, or nothing.
 */
#include "syntax/cursor.h"

#include <cassert>

namespace quarvex::syntax {

// Stops at `scope` even though an end node stands there; it loops because nested invisible groups
// can end side by side.
std::uint32_t Cursor::past_invisible_ends(const TokenBuffer* buffer, std::uint32_t pos,
                                          std::uint32_t scope) {
  // The end of an invisible group read through: continue after the group.
  while (pos != scope && buffer->code(pos) == code::kEnd) pos = buffer->group_of_end(pos) + 1;
  return pos;
}

std::optional<std::pair<Lifetime, Cursor>> Cursor::lifetime() const {
  Cursor c = ignore_none();
  if (c.raw_code() != punct_code('\'', true)) return std::nullopt;
  auto id = c.next_sibling().ident();
  if (!id) return std::nullopt;
  return std::pair{Lifetime{c.span(), id->first}, id->second};
}

std::optional<std::pair<GroupAt, Cursor>> Cursor::any_group() const {
  const TokenCode c = raw_code();
  if (c < code::kParen || c > code::kNoneGroup) return std::nullopt;
  return std::pair{buffer_->group(pos_), next_sibling()};
}

// The group's trees must already be in the buffer, which the assert checks only in builds without
// NDEBUG.
Cursor Cursor::inside(const GroupAt& group) const {
  assert(buffer_->is_filled(group.index));
  return Cursor(buffer_, buffer_->first(group.index), buffer_->end(group.index));
}

std::optional<Cursor> Cursor::token_tree() const {
  if (raw_code() == code::kEnd) return std::nullopt;
  return next_sibling();
}

host::Span Cursor::open_span() const {
  const TokenCode c = raw_code();
  if (c >= code::kParen && c <= code::kNoneGroup) return buffer_->group(pos_).span.open;
  return span();
}

host::Span Cursor::prev_span() const {
  if (pos_ > 0 && buffer_->code(pos_ - 1) != code::kEnd) return buffer_->span(pos_ - 1);
  // The first of its level: the level's end node names the group around it.
  std::uint32_t end = pos_;
  while (buffer_->code(end) != code::kEnd) ++end;
  const std::uint32_t group = buffer_->group_of_end(end);
  if (group == kTopLevel) return span();
  return buffer_->group(group).span.entire;
}

// False when nothing was read since `from`, so a brace group before that point does not count.
bool Cursor::follows_brace_group(const Cursor& from) const {
  if (pos_ == 0 || pos_ <= from.pos_) return false;
  return buffer_->code(pos_ - 1) == code::kBrace;
}

host::Delimiter Cursor::scope_delimiter() const {
  const std::uint32_t group = buffer_->group_of_end(scope_);
  // The top level answers None, just as an invisible group does.
  if (group == kTopLevel) return host::Delimiter::None;
  return buffer_->group(group).delimiter;
}

}  // namespace quarvex::syntax
