/*
 * Turns argv into either a Request or a UsageError, and holds the usage texts. parse_command_line
 * walks the arguments once, left to right, and returns at the first one it rejects. Options that
 * take a value go through option_value, which may move the loop's index, and a variant's name is
 * then looked up by variant_named. The names listed in the help and in the unknown-variant message
 * both come from bridge/variants.def.
 */
#include "tools/quarvex-expand/command_line.h"

#include <optional>
#include <string_view>

namespace quarvex::expand_tool {

namespace {

// The value of `--name V` or `--name=V`; nothing when it is missing.
std::optional<std::string_view> option_value(std::string_view arg, std::string_view name, int argc,
                                             char** argv, int& i) {
  // Taking the value through the caller's `i` keeps the loop from reading it again as an option or
  // FILE.
  if (arg == name) {
    if (i + 1 >= argc) return std::nullopt;
    return std::string_view(argv[++i]);
  }
  // Callers pass only `name` itself or `name=...`, so this skips the `=`: `--family=flat` is cut
  // at 9, leaving `flat`. `--family=` gives an empty value, not nullopt, and is then refused as an
  // unknown family.
  return arg.substr(name.size() + 1);
}

// Every variant's name, from the variants' table: " 1.82-1.83 1.84-1.87 ...".
#define QUARVEX_VARIANT(enumerator, name, ...) " " name
#define QUARVEX_UNSUPPORTED_FROM(...)
constexpr char kVariantNames[] = ""
#include "bridge/variants.def"
    ;
#undef QUARVEX_VARIANT
#undef QUARVEX_UNSUPPORTED_FROM

// Matches the whole name exactly; the cast needs the enumerators to run from 0 to kVariantCount -
// 1.
std::optional<host::Variant> variant_named(std::string_view name) {
  for (int v = 0; v < host::kVariantCount; ++v) {
    const auto variant = static_cast<host::Variant>(v);
    if (name == host::protocol_for(variant).name) return variant;
  }
  return std::nullopt;
}

}  // namespace

const char* const kUsageLine =
    "usage: quarvex-expand [--json] [--family grouped|flat] [--variant V] [--invisible-groups] "
    "FILE\n";

const char* const kUsage =
    "usage: quarvex-expand [--json] [--family grouped|flat] [--variant V] [--invisible-groups] "
    "FILE\n"
    "\n"
    "Expands the one item of FILE (or standard input for -) annotated with\n"
    "#[corresponds(...)] through the simulated compiler and prints the result.\n"
    "\n"
    "  --json              print one JSON object instead of text\n"
    "  --family F          bridge family: flat (rustc 1.95+, default) or grouped (1.82, 1.85)\n"
    "  --variant V         one release range's bridge, one of:\n"
    "                     "
#define QUARVEX_VARIANT(enumerator, name, ...) " " name
#define QUARVEX_UNSUPPORTED_FROM(...)
#include "bridge/variants.def"
#undef QUARVEX_VARIANT
#undef QUARVEX_UNSUPPORTED_FROM
    "\n"
    "  --invisible-groups  read «...» as an invisible (None-delimited) group\n"
    "\n"
    "exit status: 0 expanded, 1 the expansion reports an error, 2 bad usage or input,\n"
    "3 the plug-in broke the bridge protocol\n";

std::variant<Request, UsageError> parse_command_line(int argc, char** argv) {
  Request request;
  // Kept apart from `request.file`, since an empty argument also counts as the FILE.
  bool have_file = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--json") {
      request.json = true;
    } else if (arg == "--invisible-groups") {
      request.invisible_groups = true;
    } else if (arg == "--family" || arg.starts_with("--family=")) {
      auto value = option_value(arg, "--family", argc, argv, i);
      if (!value) return UsageError{"--family needs a value: grouped or flat"};
      if (*value == "grouped") {
        request.family = host::Family::Grouped;
      } else if (*value == "flat") {
        request.family = host::Family::Flat;
      } else {
        return UsageError{"unknown family `" + std::string(*value) + "`: use grouped or flat"};
      }
    } else if (arg == "--variant" || arg.starts_with("--variant=")) {
      auto value = option_value(arg, "--variant", argc, argv, i);
      if (!value) return UsageError{"--variant needs a value, such as 1.88-1.91"};
      request.variant = variant_named(*value);
      if (!request.variant) {
        // No space after "one of": each name in kVariantNames brings its own leading one.
        return UsageError{"unknown variant `" + std::string(*value) + "`: use one of" +
                          kVariantNames};
      }
    } else if (arg == "-h" || arg == "--help") {
      // Help is the one UsageError with an empty message, which tells it from a real mistake.
      return UsageError{};
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone `-` has size 1, so it passes on to be taken as FILE.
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
