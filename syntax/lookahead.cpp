/*
 * Records token kinds that were looked for in vain and turns them into one error, whose message
 * entry depends on how many were recorded.
 */
#include "syntax/lookahead.h"

#include <string>

#include "syntax/keywords.h"

namespace quarvex::syntax {

// Once missed_ is full, further kinds are dropped without notice; a kind recorded twice takes two
// places.
void Lookahead::missed(const TokenKind& kind) {
  if (count_ < missed_.size()) missed_[count_++] = kind;
}

ParseError Lookahead::error() const {
  if (count_ == 0) {
    // At the end, scope_ gives the span instead of at_.
    if (at_.eof()) return ParseError(scope_, MessageKind::UnexpectedEndOfInput);
    return ParseError(at_.span(), MessageKind::UnexpectedToken);
  }
  if (count_ == 1) {
    return error_at(scope_, at_, Message(MessageKind::ExpectedAlternative, missed_[0].display()));
  }
  if (count_ == 2) {
    return error_at(scope_, at_,
                    Message(MessageKind::ExpectedEitherAlternative, missed_[0].display(),
                            missed_[1].display()));
  }
  std::string names;
  for (std::size_t i = 0; i < count_; ++i) {
    if (i > 0) names.append(", ");
    names.append(missed_[i].display());
  }
  return error_at(scope_, at_, Message(MessageKind::ExpectedOneOf, names));
}

}  // namespace quarvex::syntax
