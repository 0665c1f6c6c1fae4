// Peeks for alternatives at one position and remembers every one it did not find, so that
// the failure names them all: "expected X", "expected X or Y", "expected one of: X, Y, Z".
#pragma once

#include <array>
#include <cstddef>

#include "fuzz/previous_syntax/input.h"
#include "fuzz/previous_syntax/tokens.h"

namespace quarvex::previous_syntax {

class Lookahead {
 public:
  explicit Lookahead(const Input& in) : at_(in.cursor()), scope_(in.scope_span()) {}

  bool peek(const TokenKind& kind);
  // The failure when no alternative fitted.
  ParseError error() const;

 private:
  Cursor at_;
  host::Span scope_;
  std::array<TokenKind, 24> missed_{};  // the longest list, an item's, has 21
  std::size_t count_ = 0;
};

}  // namespace quarvex::previous_syntax
