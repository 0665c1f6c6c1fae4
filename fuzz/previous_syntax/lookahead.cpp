#include "fuzz/previous_syntax/lookahead.h"

#include <string>

#include "fuzz/previous_syntax/keywords.h"

namespace quarvex::previous_syntax {

bool Lookahead::peek(const TokenKind& kind) {
  if (kind.peek(at_)) return true;
  if (count_ < missed_.size()) missed_[count_++] = kind;
  return false;
}

ParseError Lookahead::error() const {
  if (count_ == 0) {
    if (at_.eof()) return ParseError(scope_, std::string(message::kUnexpectedEndOfInput));
    return ParseError(at_.span(), std::string(message::kUnexpectedToken));
  }
  std::string text = "expected ";
  if (count_ == 1) {
    text += missed_[0].display();
  } else if (count_ == 2) {
    text += missed_[0].display() + " or " + missed_[1].display();
  } else {
    text = "expected one of: ";
    for (std::size_t i = 0; i < count_; ++i) {
      if (i > 0) text += ", ";
      text += missed_[i].display();
    }
  }
  return error_at(scope_, at_, text);
}

}  // namespace quarvex::previous_syntax
