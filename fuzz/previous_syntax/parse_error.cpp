#include "fuzz/previous_syntax/parse_error.h"

namespace quarvex::previous_syntax {

std::pair<host::Span, host::Span> ErrorEntry::spans() const {
  if (thread == std::this_thread::get_id()) return {first, last};
  host::Span call_site = host::Span::call_site();
  return {call_site, call_site};
}

ParseError::ParseError(host::Span span, std::string message)
    : ParseError(span, span, std::move(message)) {}

ParseError::ParseError(host::Span first, host::Span last, std::string message) {
  entries_.push_back({first, last, std::this_thread::get_id(), std::move(message)});
}

void ParseError::combine(ParseError other) {
  for (ErrorEntry& e : other.entries_) entries_.push_back(std::move(e));
}

}  // namespace quarvex::previous_syntax
