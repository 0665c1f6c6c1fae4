// A position in a token buffer with the end of the scope it reads: a cheap value. Reading a
// token looks through invisible groups (entering them, which fetches their trees once), and
// leaving an invisible group entered that way is silent, so the tokens of a level read as if
// those groups were not there.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "host/token_model.h"
#include "fuzz/previous_syntax/token_buffer.h"

namespace quarvex::previous_syntax {

class Cursor;

// A delimited group found at a cursor, not yet entered.
struct GroupAt {
  std::uint32_t index;
  host::Delimiter delimiter;
  host::DelimSpan span;
};

struct Lifetime {
  host::Span apostrophe;
  host::Ident ident;
};

class Cursor {
 public:
  // A cursor at `pos`, past the ends of invisible groups that close before `scope`.
  Cursor(TokenBuffer* buffer, std::uint32_t pos, std::uint32_t scope)
      : buffer_(buffer), pos_(pos), scope_(scope) {
    if (pos_ != scope_ && std::holds_alternative<EndNode>(node())) leave_invisible_groups();
  }

  TokenBuffer* buffer() const { return buffer_; }
  std::uint32_t pos() const { return pos_; }
  std::uint32_t scope() const { return scope_; }
  bool eof() const { return pos_ == scope_; }
  const Node& node() const { return buffer_->node(pos_); }
  friend bool operator==(const Cursor& a, const Cursor& b) {
    return a.pos_ == b.pos_ && a.scope_ == b.scope_;
  }

  // Steps into invisible groups until the position holds something else.
  Cursor ignore_none() const {
    // Nearly every position holds a plain token: only an invisible group needs the walk.
    auto* g = std::get_if<GroupNode>(&node());
    if (g == nullptr || g->delimiter != host::Delimiter::None) return *this;
    return look_through();
  }

  // The node at the position as a T, without looking through (null when it is something else).
  template <typename T>
  const T* get() const {
    return std::get_if<T>(&node());
  }

  std::optional<std::pair<host::Ident, Cursor>> ident() const {
    Cursor c = ignore_none();
    if (auto* id = c.get<host::Ident>()) return std::pair{*id, c.next_sibling()};
    return std::nullopt;
  }
  // Punctuation other than `'`, which belongs to lifetimes.
  std::optional<std::pair<host::Punct, Cursor>> punct() const {
    Cursor c = ignore_none();
    if (auto* p = c.get<host::Punct>(); p && p->as_char() != '\'') {
      return std::pair{*p, c.next_sibling()};
    }
    return std::nullopt;
  }
  std::optional<std::pair<host::Literal, Cursor>> literal() const {
    Cursor c = ignore_none();
    if (auto* lit = c.get<host::Literal>()) return std::pair{*lit, c.next_sibling()};
    return std::nullopt;
  }
  std::optional<std::pair<Lifetime, Cursor>> lifetime() const;
  // A group with this delimiter; for any other delimiter than None, invisible groups are
  // looked through first.
  std::optional<std::pair<GroupAt, Cursor>> group(host::Delimiter delimiter) const {
    Cursor c = delimiter == host::Delimiter::None ? *this : ignore_none();
    auto* g = c.get<GroupNode>();
    if (g == nullptr || g->delimiter != delimiter) return std::nullopt;
    return std::pair{GroupAt{c.pos_, g->delimiter, g->spans}, c.next_sibling()};
  }
  // The group at the position, of any delimiter, without looking through.
  std::optional<std::pair<GroupAt, Cursor>> any_group() const;
  // The cursor inside an entered group (fetches its trees the first time).
  Cursor enter(const GroupAt& group) const;
  // Past the tree at the position, without looking through; nothing at the end.
  std::optional<Cursor> token_tree() const;
  // Past one token, looking through invisible groups; a lifetime counts as one token.
  std::optional<Cursor> skip() const;

  // The span of the tree at the position (a group: its whole span); at the end of a group,
  // its closing delimiter; at the end of the stream, the call site.
  host::Span span() const;
  // Like `span`, but a group gives its opening delimiter.
  host::Span open_span() const;
  // The span of the tree before the position (a group: its whole span); at the start of a
  // group, that group's span.
  host::Span prev_span() const;
  // The delimiter of the group whose contents this cursor reads (None at the top level).
  host::Delimiter scope_delimiter() const;

 private:
  Cursor next_sibling() const { return Cursor(buffer_, pos_ + 1, scope_); }
  Cursor look_through() const;
  void leave_invisible_groups();
  host::Span span_of_node() const;

  TokenBuffer* buffer_;
  std::uint32_t pos_;
  std::uint32_t scope_;
};

}  // namespace quarvex::previous_syntax
