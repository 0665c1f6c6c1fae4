// Why an input could not be used: a message for the user, without the file's name (the caller
// puts it in front).
#pragma once

#include <string>
#include <variant>

namespace quarvex::coverage_tool {

struct InputError {
  std::string message;
};

// A value read from an input, or why it could not be.
template <class T>
using Read = std::variant<T, InputError>;

}  // namespace quarvex::coverage_tool
