// A position in a token buffer with the end of the level it reads: a cheap value that only
// reads. Reading a token looks through invisible groups (filled with their level), and
// leaving an invisible group that way is silent, so the tokens of a level read as if those
// groups were not there. Everything a cursor hands out is a value.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "host/token_model.h"
#include "syntax/always_inline.h"
#include "syntax/token_buffer.h"
#include "syntax/token_code.h"

namespace quarvex::syntax {

struct Lifetime {
  host::Span apostrophe;
  host::Ident ident;
};

class Cursor {
 public:
  // A cursor at `pos`, past the ends of invisible groups that close before `scope`.
  Cursor(const TokenBuffer* buffer, std::uint32_t pos, std::uint32_t scope)
      : buffer_(buffer), pos_(pos), scope_(scope) {
    if (pos_ != scope_ && buffer_->code(pos_) == code::kEnd) {
      pos_ = past_invisible_ends(buffer_, pos_, scope_);
    }
  }

  // A cursor at `pos`, which holds a token or is the end of `scope` (no end of an invisible
  // group): the constructor's test for those ends, and the call behind it, are left out.
  QUARVEX_ALWAYS_INLINE static Cursor at_token(const TokenBuffer* buffer, std::uint32_t pos,
                                               std::uint32_t scope) {
    return Cursor(buffer, pos, scope, Unchecked{});
  }

  const TokenBuffer* buffer() const { return buffer_; }
  std::uint32_t pos() const { return pos_; }
  std::uint32_t scope() const { return scope_; }
  bool eof() const { return pos_ == scope_; }
  friend bool operator==(const Cursor& a, const Cursor& b) {
    return a.pos_ == b.pos_ && a.scope_ == b.scope_;
  }

  // The code at the position, without looking through (kEnd at the end of the scope, which
  // is always an end node).
  QUARVEX_ALWAYS_INLINE TokenCode raw_code() const { return buffer_->code(pos_); }
  // The raw code of the tree after the position, without looking through (kEnd at the end of
  // the scope): the peek of the rules that decide by two codes.
  QUARVEX_ALWAYS_INLINE TokenCode code_after() const { return buffer_->code_after(pos_); }
  // The code of the token a read takes here, looking through invisible groups.
  QUARVEX_ALWAYS_INLINE TokenCode code() const {
    const TokenCode c = raw_code();
    return c == code::kNoneGroup ? buffer_->code(buffer_->look_through(pos_, scope_)) : c;
  }

  // Steps into invisible groups until the position holds something else.
  QUARVEX_ALWAYS_INLINE Cursor ignore_none() const {
    // Nearly every position holds a plain token: only an invisible group needs the walk.
    if (raw_code() != code::kNoneGroup) return *this;
    return Cursor(buffer_, buffer_->look_through(pos_, scope_), scope_);
  }

  std::optional<std::pair<host::Ident, Cursor>> ident() const {
    Cursor c = ignore_none();
    if (!codes::kAnyIdent.contains(c.raw_code())) return std::nullopt;
    return std::pair{buffer_->ident(c.pos_), c.next_sibling()};
  }
  // Punctuation other than `'`, which belongs to lifetimes.
  std::optional<std::pair<host::Punct, Cursor>> punct() const {
    Cursor c = ignore_none();
    const TokenCode k = c.raw_code();
    if (!is_punct_code(k) || punct_char(k) == '\'') return std::nullopt;
    return std::pair{buffer_->punct(c.pos_), c.next_sibling()};
  }
  std::optional<std::pair<host::Literal, Cursor>> literal() const {
    Cursor c = ignore_none();
    if (!codes::kLiteral.contains(c.raw_code())) return std::nullopt;
    return std::pair{buffer_->literal(c.pos_), c.next_sibling()};
  }
  std::optional<std::pair<Lifetime, Cursor>> lifetime() const;
  // Whether `lifetime` finds one here; inline, and nothing is built.
  bool at_lifetime() const {
    const Cursor c = ignore_none();
    return c.raw_code() == punct_code('\'', true) &&
           codes::kAnyIdent.contains(c.next_sibling().code());
  }
  // A group with this delimiter; for any other delimiter than None, invisible groups are
  // looked through first.
  std::optional<std::pair<GroupAt, Cursor>> group(host::Delimiter delimiter) const {
    Cursor c = delimiter == host::Delimiter::None ? *this : ignore_none();
    if (c.raw_code() != group_code(delimiter)) return std::nullopt;
    return std::pair{buffer_->group(c.pos_), c.next_sibling()};
  }
  // The group at the position, of any delimiter, without looking through.
  std::optional<std::pair<GroupAt, Cursor>> any_group() const;
  // The cursor inside a filled group: an invisible one, or one the grammar entered.
  Cursor inside(const GroupAt& group) const;
  // Past the tree at the position, without looking through; nothing at the end.
  std::optional<Cursor> token_tree() const;
  // Past one token, looking through invisible groups; a lifetime counts as one token. Inline:
  // every peek past the next token takes this step.
  std::optional<Cursor> skip() const {
    Cursor c = ignore_none();
    const TokenCode k = c.raw_code();
    if (k == code::kEnd) return std::nullopt;
    if (k == punct_code('\'', true) && codes::kAnyIdent.contains(buffer_->code(c.pos_ + 1))) {
      return Cursor(c.buffer_, c.pos_ + 2, c.scope_);
    }
    return c.next_sibling();
  }
  // Past the token at the position after looking through (the position must hold one).
  QUARVEX_ALWAYS_INLINE Cursor next() const { return ignore_none().next_sibling(); }
  // Past the tree at the position, without looking through (the position must hold one).
  Cursor next_sibling() const { return Cursor(buffer_, pos_ + 1, scope_); }

  // The span of the tree at the position (a group: its whole span); at the end of a group,
  // its closing delimiter; at the end of the stream, the call site.
  host::Span span() const { return buffer_->span(pos_); }
  // Like `span`, but a group gives its opening delimiter.
  host::Span open_span() const;
  // The span of the tree before the position (a group: its whole span); at the start of a
  // group, that group's span.
  host::Span prev_span() const;
  // Whether the tree just before the position is a brace group, and lies at or after `from`.
  bool follows_brace_group(Cursor from) const {
    if (pos_ == 0 || pos_ <= from.pos_) return false;
    return buffer_->code(pos_ - 1) == code::kBrace;
  }
  // The delimiter of the group whose contents this cursor reads (None at the top level).
  host::Delimiter scope_delimiter() const;

 private:
  struct Unchecked {};
  Cursor(const TokenBuffer* buffer, std::uint32_t pos, std::uint32_t scope, Unchecked)
      : buffer_(buffer), pos_(pos), scope_(scope) {}
  // The position after the ends of the invisible groups that close at `pos`. Values in and
  // out: no cursor's address is taken, so that a cursor stays in registers.
  static std::uint32_t past_invisible_ends(const TokenBuffer* buffer, std::uint32_t pos,
                                           std::uint32_t scope);

  const TokenBuffer* buffer_;
  std::uint32_t pos_;
  std::uint32_t scope_;
};

}  // namespace quarvex::syntax
