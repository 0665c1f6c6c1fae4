/*
 * Turns the text of the exceptions list into entries, line by line, and finds an entry by exact
 * file and function name. A line that lacks a field is recorded as a problem and parsing goes on,
 * so one pass reports all bad lines.
 */
#include "tests/corpus/exceptions.h"

#include <cctype>

namespace quarvex::corpus {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Splits off the first whitespace-separated word of `s`.
std::string_view next_word(std::string_view& s) {
  // Trimming first lets any run of whitespace separate the fields; an empty rest gives an empty
  // word, which the caller treats as a missing field.
  s = trim(s);
  std::size_t end = 0;
  while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
  std::string_view word = s.substr(0, end);
  s.remove_prefix(end);
  return word;
}

}  // namespace

Exception* ExceptionList::find(std::string_view file, std::string_view function) {
  for (Exception& entry : entries) {
    if (entry.file == file && entry.function == function) return &entry;
  }
  return nullptr;
}

ExceptionList parse_exceptions(std::string_view text) {
  ExceptionList list;
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Drops the newline too; a last line without one empties `text` and ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    std::string_view rest = trim(line);
    if (rest.empty() || rest.front() == '#') continue;
    Exception entry;
    entry.file = next_word(rest);
    entry.function = next_word(rest);
    // The reason is all that remains, inner spaces included.
    entry.reason = trim(rest);
    entry.line = number;
    if (entry.function.empty() || entry.reason.empty()) {
      list.problems.push_back("line " + std::to_string(number) +
                              ": needs a file, a function name and a reason");
      continue;
    }
    list.entries.push_back(std::move(entry));
  }
  return list;
}

}  // namespace quarvex::corpus
