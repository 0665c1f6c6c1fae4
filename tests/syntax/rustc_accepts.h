// Differential check against the machine's rustc: items the parser accepts must parse with the
// compiler too. Each item is switched off by `#[cfg(any())]`, so only the compiler's parser
// judges it (no name resolution, no type checking).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quarvex::syntax::testing {

struct ItemForRustc {
  std::string label;  // written as a comment above the item, so rustc's output names it
  std::string text;
};

inline bool rustc_installed() {
  return std::system("rustc --version > /dev/null 2>&1") == 0;
}

// Compiles `items` as one library crate `<crate_name>.rs` in a fresh temporary folder; success,
// or a failure that carries rustc's output.
// `features` (a `#![feature(..)]` line) opens syntax that rustc still gates; the compiler then
// runs with RUSTC_BOOTSTRAP=1.
inline ::testing::AssertionResult rustc_parses(const std::string& crate_name,
                                               const std::vector<ItemForRustc>& items,
                                               const std::string& features = "") {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("quarvex-" + crate_name + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path source_path = dir / (crate_name + ".rs");
  std::ofstream source(source_path);
  if (!features.empty()) source << features << "\n";
  for (const ItemForRustc& it : items) {
    std::string item = it.text;
    // The invisible-group markers are the simulated lexer's; rustc sees the plain tokens.
    for (const char* marker : {"«", "»"}) {
      for (std::size_t at; (at = item.find(marker)) != std::string::npos;) item.erase(at, 2);
    }
    if (!it.label.empty()) source << "// " << it.label << "\n";
    source << "#[cfg(any())]\n" << item << "\n\n";
  }
  source.close();
  std::string command = std::string(features.empty() ? "" : "RUSTC_BOOTSTRAP=1 ") +
                        "rustc --crate-type lib --edition 2021 --emit metadata -o '" +
                        (dir / (crate_name + ".rmeta")).string() + "' '" + source_path.string() +
                        "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    std::filesystem::remove_all(dir);
    return ::testing::AssertionFailure() << "could not start: " << command;
  }
  std::string output;
  char chunk[4096];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
  int status = ::pclose(pipe);
  std::filesystem::remove_all(dir);
  if (status != 0) return ::testing::AssertionFailure() << output;
  return ::testing::AssertionSuccess();
}

}  // namespace quarvex::syntax::testing
