// The Rust files of the corpus: every `.rs` file under the unpacked crates, in a fixed order.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarvex::corpus {

struct CorpusFile {
  std::filesystem::path path;
  std::string relative;  // to the crates folder, `crate-1.2.3/src/lib.rs`: names it in reports
};

// The folder that holds one folder per crate: `usr/share/cargo/registry` inside `root` when it
// is there (the packages' layout), else `root` itself; nullopt when `root` is no folder.
std::optional<std::filesystem::path> crates_folder(const std::filesystem::path& root);

// Sorted by relative path, so that reports and counts are the same on every run.
std::vector<CorpusFile> list_rust_files(const std::filesystem::path& crates);

// The crate folders directly under `crates`.
std::size_t count_crates(const std::filesystem::path& crates);

std::optional<std::string> read_file(const std::filesystem::path& path);

}  // namespace quarvex::corpus
