/*
 * Reads a plain list of function names line by line, after turning away linker scripts. Lines are
 * handled as views into the caller's text, and a name is copied only once its line has passed.
 */
#include "tools/quarvex-coverage/name_list.h"

namespace quarvex::coverage_tool {
namespace {

// Newline is absent because lines are already split on it; `\r` is present so that CRLF files read
// the same.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// A `libfoo.so` that is a GNU linker script (Debian's libc.so, libm.so): it names the real
// library instead of being one.
bool is_linker_script(std::string_view text) {
  std::string_view start = trimmed(text.substr(0, text.find('\n')));
  return start.starts_with("/* GNU ld script") || start.starts_with("GROUP") ||
         start.starts_with("INPUT") || start.starts_with("OUTPUT_FORMAT");
}

}  // namespace

// Empty text passes too, and then yields an empty list rather than an error.
bool looks_like_text(std::string_view text) {
  return text.find('\0') == std::string_view::npos;
}

Read<std::vector<std::string>> listed_functions(std::string_view text) {
  if (is_linker_script(text)) {
    return InputError{"a linker script, not a library: give the library it names"};
  }
  std::vector<std::string> names;
  std::size_t line_number = 0;
  while (!text.empty()) {
    // Counted before blank lines are skipped, so the number in an error matches the file.
    ++line_number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline consumes the rest, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The comment goes before the trim: `foo # x` becomes `foo`, so a space still left lies
    // between two words.
    line = trimmed(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    for (char c : line) {
      if (is_space(c)) {
        return InputError{"line " + std::to_string(line_number) + ": `" + std::string(line) +
                          "` is not one name (one name a line, `#` starts a comment)"};
      }
    }
    names.emplace_back(line);
  }
  return names;
}

}  // namespace quarvex::coverage_tool
