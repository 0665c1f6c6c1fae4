/*
 * Ties reported failures to a thread: a report writes its text and tags the entry at construction,
 * and reading the spans later compares that tag.
 */
#include "fuzz/previous_syntax/parse_error.h"

#include <cstring>
#include <thread>

namespace quarvex::previous_syntax {

ThreadTag ThreadTag::current() {
  const std::thread::id id = std::this_thread::get_id();
  static_assert(
      sizeof id <= sizeof(std::uintptr_t) && std::is_trivially_copyable_v<std::thread::id>,
      "a thread's id fits the tag");
  ThreadTag tag;
  // The tag starts as zero, so bytes that a shorter id leaves unwritten cannot make two tags of
  // one thread differ.
  std::memcpy(&tag.id_, &id, sizeof id);
  return tag;
}

std::pair<host::Span, host::Span> ErrorEntry::spans() const {
  if (thread == ThreadTag::current()) return {first, last};
  host::Span call_site = host::Span::call_site();
  return {call_site, call_site};
}

ErrorReport::ErrorReport(const ParseError& error, const NamedLists* lists) {
  entries_.push_back({error.first_span(), error.last_span(), ThreadTag::current(), error.kind(),
                      error.message().text(lists)});
}

void ErrorReport::combine(ErrorReport other) {
  for (ErrorEntry& e : other.entries_) entries_.push_back(std::move(e));
}

}  // namespace quarvex::previous_syntax
