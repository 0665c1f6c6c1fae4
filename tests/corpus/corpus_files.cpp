/*
 * Finds a folder of Rust crates below a root, lists its source files, counts its subfolders and
 * reads single files whole. A folder that is not there gives nullopt, an empty list or zero, not
 * an exception.
 */
#include "tests/corpus/corpus_files.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace quarvex::corpus {

namespace fs = std::filesystem;

std::optional<fs::path> crates_folder(const fs::path& root) {
  std::error_code error;
  fs::path registry = root / "usr" / "share" / "cargo" / "registry";
  if (fs::is_directory(registry, error)) return registry;
  if (fs::is_directory(root, error)) return root;
  return std::nullopt;
}

std::vector<CorpusFile> list_rust_files(const fs::path& crates) {
  std::vector<CorpusFile> files;
  std::error_code error;
  // Symbolic links are not followed: a package may link to files of another crate, and a file
  // is checked once.
  for (auto it = fs::recursive_directory_iterator(crates, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Debian's own folder holds patches, some named like Rust files.
    if (it->is_directory(error) && it->path().filename() == "debian") {
      // Takes effect at the next increment, which `continue` still runs.
      it.disable_recursion_pending();
      continue;
    }
    // is_regular_file looks through a link to its target, so links need their own test.
    if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
    if (it->path().extension() != ".rs") continue;
    files.push_back({it->path(), it->path().lexically_relative(crates).generic_string()});
  }
  // Directory iteration has no specified order; sorting makes the list repeatable.
  std::sort(files.begin(), files.end(),
            [](const CorpusFile& a, const CorpusFile& b) { return a.relative < b.relative; });
  return files;
}

// Direct subfolders only, with no descent into them.
std::size_t count_crates(const fs::path& crates) {
  std::size_t count = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(crates, error)) {
    if (entry.is_directory(error)) ++count;
  }
  return count;
}

// Binary mode keeps line endings as stored. An empty file gives an empty string, and nullopt means
// it could not be opened.
std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

}  // namespace quarvex::corpus
