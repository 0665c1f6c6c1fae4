// What the tool reports about a binding: its wrappers set against the functions the native
// library exports.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/quarvex-coverage/wrappers.h"

namespace quarvex::coverage_tool {

// A name that the library does not export: a likely typo or a removed function.
struct UnknownName {
  Wrapper wrapper;
  std::vector<std::string> suggestions;  // nearest exported names first
};

// A name on more than one wrapper: listed, not an error (overloads and aliases are normal).
struct SharedName {
  std::string name;
  std::vector<Wrapper> wrappers;
};

struct Findings {
  std::size_t files = 0;
  std::size_t wrappers = 0;  // uses of the attribute
  std::size_t exported = 0;  // distinct functions of the libraries
  std::size_t covered = 0;   // of those, named by a wrapper
  std::vector<UnknownName> unknown_names;
  std::vector<std::string> uncovered;  // sorted
  std::vector<Wrapper> never_called;   // the body never mentions the native name
  std::vector<SharedName> shared_names;
  std::vector<AttributeError> attribute_errors;
  std::vector<AttributeError> unlexed_files;

  // Coverage in per cent with one decimal, rounded down, so that "100.0" means every
  // function; "100.0" when the libraries export nothing.
  std::string coverage_percent() const;
};

// `exported` sorted and distinct; wrappers and files in the order they were read.
Findings find_problems(const std::vector<FileWrappers>& files,
                       const std::vector<std::string>& exported);

}  // namespace quarvex::coverage_tool
