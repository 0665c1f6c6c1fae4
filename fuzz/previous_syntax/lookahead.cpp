/*
 * Turns the alternatives a lookahead missed into one failure, worded by their count, with three or
 * more kept in the read's lists.
 */
#include "fuzz/previous_syntax/lookahead.h"

#include <span>

namespace quarvex::previous_syntax {

ParseError Lookahead::error() const {
  // Without a recorded miss there is no name to give, so only the place is reported.
  if (count_ == 0) {
    if (at_.eof()) return ParseError(scope_, MessageKind::UnexpectedEndOfInput);
    return ParseError(at_.span(), MessageKind::UnexpectedToken);
  }
  if (count_ == 1)
    return error_at(scope_, at_, Message(MessageKind::ExpectedAlternative, missed_[0]));
  if (count_ == 2) {
    return error_at(scope_, at_,
                    Message(MessageKind::ExpectedEitherAlternative, missed_[0], missed_[1]));
  }
  return error_at(scope_, at_,
                  Message::listing(MessageKind::ExpectedOneOf, *lists_,
                                   std::span<const Fill>(missed_.data(), count_)));
}

}  // namespace quarvex::previous_syntax
