/*
 * Turns the program's arguments into a `Request` in one pass from left to right, or stops at the
 * first one it cannot accept with a `UsageError`. Whether a crate folder and at least one library
 * were given is checked only after the pass, so a bad option is reported before a missing one. The
 * usage texts for the caller to print are here as well.
 */
#include "tools/quarvex-coverage/command_line.h"

#include <charconv>
#include <string_view>

namespace quarvex::coverage_tool {

// The same line opens `kUsage`, so a new option has to be added in both.
const char* const kUsageLine =
    "usage: quarvex-coverage [--json] [--strict] [--jobs N] --lib LIBRARY [--lib ...] CRATE_DIR\n";

const char* const kUsage =
    "usage: quarvex-coverage [--json] [--strict] [--jobs N] --lib LIBRARY [--lib ...] CRATE_DIR\n"
    "\n"
    "Reads every #[corresponds(...)] in the .rs files under CRATE_DIR's src/, examples/,\n"
    "tests/ and benches/ through the attribute's own parser and checks the names against\n"
    "the functions LIBRARY exports: names it does not export (with the nearest ones it\n"
    "does), its functions that no wrapper names, wrappers whose body never mentions their\n"
    "name, names on more than one wrapper, and the errors the attribute would report.\n"
    "\n"
    "  --lib LIBRARY  an ELF shared library or object, a static archive (.a), or a list of\n"
    "                 names, one a line, `#` comments; versions (`f@@V_1.1`) are dropped\n"
    "  --json         print one JSON object instead of text\n"
    "  --strict       also fail when a wrapper's body never mentions its native name\n"
    "  --jobs N       read the files on N threads (default: one per core)\n"
    "\n"
    "exit status: 0 clean, 1 a name the library does not export, an attribute error or a\n"
    "file that does not lex (with --strict also a wrapper that never mentions its name),\n"
    "2 bad usage or unreadable input\n";

std::variant<Request, UsageError> parse_command_line(int argc, char** argv) {
  Request request;
  bool have_crate = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--json") {
      request.json = true;
    } else if (arg == "--strict") {
      request.strict = true;
    } else if (arg == "--lib") {
      // The next argument is taken as the value whatever it looks like, even with a leading dash.
      // Repeated `--lib` options add up, whereas a repeated `--jobs` replaces the earlier number.
      if (i + 1 >= argc) return UsageError{"--lib needs a LIBRARY"};
      request.libraries.emplace_back(argv[++i]);
    } else if (arg.starts_with("--lib=")) {
      if (arg.size() == 6) return UsageError{"--lib needs a LIBRARY"};
      request.libraries.emplace_back(arg.substr(6));
    } else if (arg == "--jobs" || arg.starts_with("--jobs=")) {
      // Both spellings end up in `value`: `--jobs 4` consumes the next argument, `--jobs=4` drops
      // its first 7 characters. A missing value becomes an empty string, which fails to parse
      // below.
      std::string_view value = arg == "--jobs" ? (i + 1 < argc ? argv[++i] : "") : arg.substr(7);
      unsigned jobs = 0;
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
      // Trailing characters (`4x`), a minus sign and overflow are all refused. So is 0, which in
      // `Request` stands for the default of one per core.
      if (error != std::errc() || end != value.data() + value.size() || jobs == 0) {
        return UsageError{"--jobs needs a number of threads, 1 or more"};
      }
      request.jobs = jobs;
    } else if (arg == "-h" || arg == "--help") {
      // An empty message marks a request for help rather than a mistake. It returns at once, so
      // later arguments are not looked at.
      return UsageError{};
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError{"unknown option `" + std::string(arg) + "`"};
    } else if (have_crate) {
      return UsageError{"only one CRATE_DIR can be checked"};
    } else {
      request.crate = arg;
      have_crate = true;
    }
  }
  if (!have_crate) return UsageError{"no CRATE_DIR given"};
  if (request.libraries.empty()) return UsageError{"no --lib LIBRARY given"};
  return request;
}

}  // namespace quarvex::coverage_tool
