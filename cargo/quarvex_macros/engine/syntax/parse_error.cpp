/*
 * Builds errors as lists of entries, each tagged with the thread that created it. The constructors
 * all end in one of the two span-range forms that store a single entry, combine() appends further
 * ones, and spans() compares the tag with the reading thread.
 */
#include "syntax/parse_error.h"

namespace quarvex::syntax {

std::pair<host::Span, host::Span> ErrorEntry::spans() const {
  if (thread == std::this_thread::get_id()) return {first, last};
  host::Span call_site = host::Span::call_site();
  return {call_site, call_site};
}

ParseError::ParseError(host::Span span, Message message)
    : ParseError(span, span, std::move(message)) {}

ParseError::ParseError(host::Span first, host::Span last, Message message) {
  MessageKind kind = message.kind();
  entries_.push_back({first, last, std::this_thread::get_id(), kind, std::move(message).text()});
}

ParseError::ParseError(host::Span span, MessageKind kind) : ParseError(span, span, Message(kind)) {}

ParseError::ParseError(host::Span first, host::Span last, MessageKind kind)
    : ParseError(first, last, Message(kind)) {}

// Order is kept: [a] combined with [b, c] gives [a, b, c].
void ParseError::combine(ParseError other) {
  for (ErrorEntry& e : other.entries_) entries_.push_back(std::move(e));
}

}  // namespace quarvex::syntax
