// The wrappers of one Rust file, read through the simulated compiler: each use of the
// attribute is expanded by the library itself, so that what is accepted here and the messages
// of what is not are exactly the attribute's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/sim_host.h"

namespace quarvex::coverage_tool {

struct Location {
  std::string file;
  int line = 0;
  int column = 0;
};

// An error the compiler would report for a use of the attribute.
struct AttributeError {
  Location at;
  simhost::Position end{0, 0};
  std::string message;
};

struct Wrapper {
  Location at;  // the attribute
  // The native name, without `r#`, when the argument is one the attribute accepts.
  std::optional<std::string> native_name;
  // The name after the item's `fn`, as written, when it has one.
  std::optional<std::string> function_name;
  // Whether the function's body holds the native name as an identifier (macro arguments
  // included); false when there is no body.
  bool body_mentions_name = false;
  std::optional<AttributeError> error;
};

struct FileWrappers {
  std::vector<Wrapper> wrappers;
  // Set when the file does not lex; it then holds no wrappers.
  std::optional<AttributeError> lex_error;
};

// One simulated compiler for many files: its source map keeps every file read.
class WrapperReader {
 public:
  WrapperReader();
  // `text` is the file's contents, `shown` its name in locations.
  FileWrappers read(std::string_view text, const std::string& shown);

 private:
  simhost::SimHost host_;
  // A function the attribute accepts, to tell an argument's error from the item's.
  simhost::Stream probe_item_;
};

}  // namespace quarvex::coverage_tool
