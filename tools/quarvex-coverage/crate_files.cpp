/*
 * Collects a crate's Rust files by walking each source folder in turn into one shared list, which
 * is then sorted by the path shown in messages. The error-code forms of the filesystem calls are
 * used, so a folder that cannot be listed comes back as an `InputError`.
 */
#include "tools/quarvex-coverage/crate_files.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace quarvex::coverage_tool {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSourceFolders[] = {"src", "examples", "tests", "benches"};

std::optional<InputError> add_folder(const fs::path& folder, std::vector<CrateFile>& out) {
  std::error_code ec;
  // A crate need not have all four folders, so an absent one adds nothing and is no error.
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  fs::recursive_directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    if (entry.is_directory(ec) && entry.path().filename() == "target") {
      // This must happen before the loop's `increment`, which would otherwise descend into the
      // folder. It applies at any depth.
      it.disable_recursion_pending();
    } else if (entry.is_regular_file(ec) && entry.path().extension() == ".rs") {
      out.push_back(CrateFile{entry.path(), entry.path().lexically_normal().generic_string()});
    }
  }
  // A failed listing also ends the loop, so only `ec` tells it from a finished one.
  if (ec) return InputError{"cannot list " + folder.string() + ": " + ec.message()};
  return std::nullopt;
}

}  // namespace

Read<std::vector<CrateFile>> crate_rust_files(const fs::path& crate) {
  std::error_code ec;
  if (!fs::is_directory(crate, ec)) return InputError{crate.string() + " is not a folder"};
  std::vector<CrateFile> files;
  for (const char* folder : kSourceFolders) {
    if (auto error = add_folder(crate / folder, files)) return *error;
  }
  if (files.empty()) {
    return InputError{"no .rs file in " + crate.string() +
                      ": looked in src/, examples/, tests/ and benches/"};
  }
  std::sort(files.begin(), files.end(),
            [](const CrateFile& a, const CrateFile& b) { return a.shown < b.shown; });
  return files;
}

}  // namespace quarvex::coverage_tool
