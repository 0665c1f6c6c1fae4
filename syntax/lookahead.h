// Peeks for alternatives at one position and remembers every one it did not find, so that
// the failure names them all: "expected X", "expected X or Y", "expected one of: X, Y, Z".
#pragma once

#include <array>
#include <cstddef>

#include "syntax/always_inline.h"
#include "syntax/input.h"
#include "syntax/tokens.h"

namespace quarvex::syntax {

class Lookahead {
 public:
  explicit Lookahead(const Input& in)
      : at_(in.cursor()), scope_(in.scope_span()), lists_(&in.read().named_lists()) {}

  QUARVEX_ALWAYS_INLINE bool peek(const TokenKind& kind) {
    if (kind.peek(at_)) return true;
    missed(kind);
    return false;
  }
  // The failure when no alternative fitted.
  ParseError error() const;

 private:
  QUARVEX_ALWAYS_INLINE void missed(const TokenKind& kind) {
    if (count_ < missed_.size()) missed_[count_++] = kind.named();
  }

  Cursor at_;
  host::Span scope_;
  NamedLists* lists_;            // of the read, for a list longer than two names
  std::array<Fill, 24> missed_;  // the longest list, an item's, has 21
  std::size_t count_ = 0;
};

}  // namespace quarvex::syntax
