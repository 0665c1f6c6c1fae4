// quarvex-expand [--json] [--family grouped|flat] [--variant V] FILE: expands the
// `#[corresponds(...)]` item of a Rust source through the simulated compiler, exactly as rustc
// would call the plug-in.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "simhost/sim_host.h"
#include "tools/quarvex-expand/command_line.h"
#include "tools/quarvex-expand/report.h"

namespace {

// Replaces `text` with the whole input and returns false if it can't be opened or read. An empty
// input counts as success.
bool read_all(const std::string& file, std::string& text) {
  if (file == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::error_code ec;
  // Opening a directory as a stream can succeed on some platforms, so it is refused first. The
  // `ec` overload doesn't throw; a missing path gives false here and fails at the open below.
  if (std::filesystem::is_directory(file, ec)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quarvex;
  auto parsed = expand_tool::parse_command_line(argc, argv);
  // A usage error ends the run before any input is read. Help goes to standard output with status
  // 0, other messages to standard error with status 2.
  if (auto* usage = std::get_if<expand_tool::UsageError>(&parsed)) {
    if (usage->message.empty()) {  // --help
      std::cout << expand_tool::kUsage;
      return 0;
    }
    std::cerr << "quarvex-expand: " << usage->message << "\n"
              << expand_tool::kUsageLine << "(--help for more)\n";
    return expand_tool::kBadInput;
  }
  const auto& request = std::get<expand_tool::Request>(parsed);
  std::string source;
  if (!read_all(request.file, source)) {
    std::cerr << "quarvex-expand: cannot read " << request.file << "\n";
    return expand_tool::kBadInput;
  }
  std::string shown = request.file == "-" ? "<stdin>" : request.file;
  // The family only picks a default variant, used when no variant was named.
  simhost::SimHost host(request.variant.value_or(host::default_variant(request.family)),
                        simhost::Options{.invisible_groups = request.invisible_groups});
  simhost::Expansion expansion = host.expand(source, shown);
  // The value returned by the report becomes the process's exit status.
  return expand_tool::report(expansion, shown, request.json, std::cout, std::cerr);
}
