// Finds the functions with a body in a lexed Rust file: free functions, methods, provided
// trait methods and functions nested in bodies or modules, at any depth, but never inside a
// macro definition or invocation (their contents are not parsed items) or an attribute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "simhost/tokens.h"

namespace quarvex::corpus {

struct FoundFunction {
  std::string name;                       // as printed, `r#` included
  std::span<const simhost::Tree> trees;   // outer attributes through the body
  std::size_t outer_attribute_trees = 0;  // leading trees that are outer attributes
  std::uint32_t lo = 0, hi = 0;  // byte range in the file: first attribute to closing brace
  std::uint32_t fn_lo = 0;       // byte offset of the `fn` keyword
};

// In source order of the `fn` keyword, an outer function before the ones nested in it. The
// spans point into `file`, which must outlive the result.
std::vector<FoundFunction> find_functions(const simhost::Stream& file);

}  // namespace quarvex::corpus
