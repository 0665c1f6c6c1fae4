// The functions the corpus test leaves out: syntax that the Rust syntax-tree crate itself
// rejects as a function item. One line each in exceptions.txt:
//
//   <file relative to the crates folder> <function name> <reason...>
//
// Blank lines and lines starting with `#` are comments. An entry covers every function of that
// name in the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarvex::corpus {

struct Exception {
  std::string file;
  std::string function;
  std::string reason;
  int line = 0;             // in exceptions.txt
  std::size_t matched = 0;  // functions it left out in this run
};

struct ExceptionList {
  std::vector<Exception> entries;
  std::vector<std::string> problems;  // lines that do not read as an entry

  // The entry for this function, or nullptr.
  Exception* find(std::string_view file, std::string_view function);
};

ExceptionList parse_exceptions(std::string_view text);

}  // namespace quarvex::corpus
