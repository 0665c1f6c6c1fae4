/*
 * Prints the findings for a person: a summary that is always written, then a section for each list
 * that is not empty. Small helpers phrase places, counts and function names so that the sections
 * read alike. Lists are printed in the order they arrive, with no sorting here.
 */
#include "tools/quarvex-coverage/text_report.h"

#include <ostream>

namespace quarvex::coverage_tool {
namespace {

std::string where(const Location& at) {
  return at.file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
}

// Only 1 takes the singular, so zero reads "0 files". The phrases may include a verb, which keeps
// it in agreement: "1 name points", "2 names point".
std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Brings its own leading space and is empty when the function's name is unknown, so callers append
// it without a test.
std::string on_function(const Wrapper& w) {
  return w.function_name ? " on `" + *w.function_name + "`" : "";
}

// Starts with a blank line to part the section from the text above; callers test for an empty list
// first.
template <class List>
void heading(std::ostream& out, const char* title, const List& list) {
  out << "\n" << title << " (" << list.size() << "):\n";
}

}  // namespace

void write_text_report(const Findings& f, const std::vector<std::string>& libraries,
                       std::ostream& out) {
  out << "quarvex-coverage: " << counted(f.wrappers, "wrapper", "wrappers") << " in "
      << counted(f.files, "file", "files") << "; " << counted(f.exported, "function", "functions")
      << " in";
  for (const std::string& library : libraries) out << " " << library;
  // The percentage is cut, not rounded, so it can fall slightly below what the two counts suggest.
  out << "\ncoverage: " << f.covered << " of " << f.exported << " functions ("
      << f.coverage_percent() << " %)\n";
  out << "found: " << counted(f.unknown_names.size(), "name points", "names point") << " nowhere, "
      << counted(f.never_called.size(), "wrapper never mentions its name",
                 "wrappers never mention their name")
      << ", " << counted(f.uncovered.size(), "function", "functions") << " uncovered, "
      << counted(f.shared_names.size(), "name", "names") << " on more than one wrapper, "
      << counted(f.attribute_errors.size(), "attribute error", "attribute errors") << ", "
      << counted(f.unlexed_files.size(), "file does", "files do") << " not lex\n";

  if (!f.unknown_names.empty()) {
    heading(out, "names the library does not export", f.unknown_names);
    for (const UnknownName& u : f.unknown_names) {
      // `native_name` is read without a test: `find_problems` puts a wrapper in this list, and in
      // `never_called`, only after finding that it has a name.
      out << "  " << where(u.wrapper.at) << ": `" << *u.wrapper.native_name << "`"
          << on_function(u.wrapper);
      // With no suggestions the loop prints nothing and the line ends after the function.
      for (std::size_t i = 0; i < u.suggestions.size(); ++i) {
        out << (i == 0 ? "; nearest: " : ", ") << u.suggestions[i];
      }
      out << "\n";
    }
  }
  if (!f.never_called.empty()) {
    heading(out, "wrappers whose body never mentions their native name", f.never_called);
    for (const Wrapper& w : f.never_called) {
      out << "  " << where(w.at) << ": `" << *w.native_name << "`" << on_function(w) << "\n";
    }
  }
  if (!f.uncovered.empty()) {
    heading(out, "functions no wrapper names", f.uncovered);
    for (const std::string& name : f.uncovered) out << "  " << name << "\n";
  }
  if (!f.shared_names.empty()) {
    heading(out, "names on more than one wrapper", f.shared_names);
    for (const SharedName& shared : f.shared_names) {
      // One line a name, with a semicolon after every place, the last included.
      out << "  `" << shared.name << "`:";
      for (const Wrapper& w : shared.wrappers) out << " " << where(w.at) << on_function(w) << ";";
      out << "\n";
    }
  }
  if (!f.attribute_errors.empty()) {
    heading(out, "attribute errors", f.attribute_errors);
    for (const AttributeError& e : f.attribute_errors) {
      out << "  " << where(e.at) << ": error: " << e.message << "\n";
    }
  }
  // Wrappers in these files are missing from the counts above, as reading stops when a file does
  // not lex.
  if (!f.unlexed_files.empty()) {
    heading(out, "files that do not lex (skipped)", f.unlexed_files);
    for (const AttributeError& e : f.unlexed_files) {
      out << "  " << where(e.at) << ": error: " << e.message << "\n";
    }
  }
}

}  // namespace quarvex::coverage_tool
