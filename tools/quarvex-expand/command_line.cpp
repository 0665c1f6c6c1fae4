#include "tools/quarvex-expand/command_line.h"

#include <string_view>

namespace quarvex::expand_tool {

const char* const kUsageLine =
    "usage: quarvex-expand [--json] [--family grouped|flat] [--invisible-groups] FILE\n";

const char* const kUsage =
    "usage: quarvex-expand [--json] [--family grouped|flat] [--invisible-groups] FILE\n"
    "\n"
    "Expands the one item of FILE (or standard input for -) annotated with\n"
    "#[corresponds(...)] through the simulated compiler and prints the result.\n"
    "\n"
    "  --json              print one JSON object instead of text\n"
    "  --family F          bridge family: flat (rustc 1.95+, default) or grouped (1.82, 1.85)\n"
    "  --invisible-groups  read «...» as an invisible (None-delimited) group\n"
    "\n"
    "exit status: 0 expanded, 1 the expansion reports an error, 2 bad usage or input,\n"
    "3 the plug-in broke the bridge protocol\n";

std::variant<Request, UsageError> parse_command_line(int argc, char** argv) {
  Request request;
  bool have_file = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--json") {
      request.json = true;
    } else if (arg == "--invisible-groups") {
      request.invisible_groups = true;
    } else if (arg == "--family" || arg.starts_with("--family=")) {
      std::string_view value;
      if (arg == "--family") {
        if (i + 1 >= argc) return UsageError{"--family needs a value: grouped or flat"};
        value = argv[++i];
      } else {
        value = arg.substr(9);
      }
      if (value == "grouped") {
        request.family = host::Family::Grouped;
      } else if (value == "flat") {
        request.family = host::Family::Flat;
      } else {
        return UsageError{"unknown family `" + std::string(value) + "`: use grouped or flat"};
      }
    } else if (arg == "-h" || arg == "--help") {
      return UsageError{};
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError{"unknown option `" + std::string(arg) + "`"};
    } else if (have_file) {
      return UsageError{"only one FILE can be expanded"};
    } else {
      request.file = arg;
      have_file = true;
    }
  }
  if (!have_file) return UsageError{"no FILE given"};
  return request;
}

}  // namespace quarvex::expand_tool
