// The command line of quarvex-coverage.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace quarvex::coverage_tool {

struct Request {
  std::vector<std::string> libraries;
  std::string crate;
  bool json = false;
  bool strict = false;  // a wrapper that never mentions its name fails too
  unsigned jobs = 0;    // threads; 0 for one per core
};

struct UsageError {
  std::string message;  // empty for --help
};

std::variant<Request, UsageError> parse_command_line(int argc, char** argv);

extern const char* const kUsage;
extern const char* const kUsageLine;

}  // namespace quarvex::coverage_tool
