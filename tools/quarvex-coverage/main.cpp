// quarvex-coverage --lib LIBRARY [--lib ...] CRATE_DIR: which native functions a binding
// covers, which `corresponds` names point nowhere, and which wrappers never call what they
// name. Every use of the attribute goes through the library's own parser, on the simulated
// compiler, so what is accepted here is exactly what the attribute accepts.
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <thread>

#include "tools/quarvex-coverage/command_line.h"
#include "tools/quarvex-coverage/crate_reader.h"
#include "tools/quarvex-coverage/exit_status.h"
#include "tools/quarvex-coverage/json_report.h"
#include "tools/quarvex-coverage/native_library.h"
#include "tools/quarvex-coverage/text_report.h"

namespace {

using namespace quarvex::coverage_tool;

// Gives the file's bytes, or nothing for a directory or a file that does not open. The directory
// test comes first because some platforms let a stream open one; its `error_code` form does not
// throw on a missing path, which then fails at the open.
std::optional<std::string> read_all(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

int bad_input(const std::string& what) {
  std::cerr << "quarvex-coverage: " << what << "\n";
  return kBadInput;
}

}  // namespace

// Libraries are read before the crate, and the first unusable input ends the run with status 2
// before any report is written.
int main(int argc, char** argv) {
  auto parsed = parse_command_line(argc, argv);
  if (auto* usage = std::get_if<UsageError>(&parsed)) {
    // An empty message stands for a request for help: usage goes to standard output with status 0,
    // whereas a real usage error goes to standard error with status 2.
    if (usage->message.empty()) {
      std::cout << kUsage;
      return kClean;
    }
    std::cerr << "quarvex-coverage: " << usage->message << "\n"
              << kUsageLine << "(--help for more)\n";
    return kBadInput;
  }
  const Request& request = std::get<Request>(parsed);

  // The set merges the libraries, so a function that two of them export counts once, and its
  // iteration order is the sorted one `find_problems` needs.
  std::set<std::string> exported;
  for (const std::string& library : request.libraries) {
    std::optional<std::string> contents = read_all(library);
    if (!contents) return bad_input("cannot read " + library);
    auto functions = library_functions(
        std::span(reinterpret_cast<const std::uint8_t*>(contents->data()), contents->size()));
    if (auto* error = std::get_if<InputError>(&functions)) {
      // The library's path is added here because an `InputError` leaves it out.
      return bad_input(library + ": " + error->message);
    }
    for (std::string& name : std::get<std::vector<std::string>>(functions)) {
      exported.insert(std::move(name));
    }
  }

  auto files = crate_rust_files(request.crate);
  if (auto* error = std::get_if<InputError>(&files)) return bad_input(error->message);
  // A job count of 0 means the number of hardware threads.
  auto read = read_crate(std::get<std::vector<CrateFile>>(files),
                         request.jobs != 0 ? request.jobs : std::thread::hardware_concurrency());
  if (auto* error = std::get_if<InputError>(&read)) return bad_input(error->message);

  const Findings findings =
      find_problems(std::get<std::vector<FileWrappers>>(read),
                    std::vector<std::string>(exported.begin(), exported.end()));
  // Worked out once, before the report, so the status in the JSON is the one the process returns.
  const ExitStatus status = exit_status(findings, request.strict);
  if (request.json) {
    write_json_report(findings, request.libraries, status, std::cout);
  } else {
    write_text_report(findings, request.libraries, std::cout);
  }
  return status;
}
