// The command line of quarvex-expand.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "bridge/protocol.h"

namespace quarvex::expand_tool {

struct Request {
  std::string file;  // "-" for standard input
  bool json = false;
  bool invisible_groups = false;
  host::Family family = host::Family::Flat;  // the machine's rustc is 1.95
  // One release range's bridge; when given, it wins over `family`.
  std::optional<host::Variant> variant;
};

struct UsageError {
  std::string message;
};

std::variant<Request, UsageError> parse_command_line(int argc, char** argv);

extern const char* const kUsage;
extern const char* const kUsageLine;

}  // namespace quarvex::expand_tool
