// The Rust files of a crate as Cargo finds them: every `.rs` file under `src/`, `examples/`,
// `tests/` and `benches/`, never inside a `target/` folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/quarvex-coverage/input_error.h"

namespace quarvex::coverage_tool {

struct CrateFile {
  std::filesystem::path path;
  std::string shown;  // the path for messages: the crate folder as given, then the file's place
};

// Sorted by path, so that reports are the same on every run; an error when `crate` is no
// folder, a folder cannot be listed or there is no Rust file at all.
Read<std::vector<CrateFile>> crate_rust_files(const std::filesystem::path& crate);

}  // namespace quarvex::coverage_tool
