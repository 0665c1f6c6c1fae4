// Prepares the corpus for quarvex-coverage: a copy of each crate's Rust files as Cargo finds
// them (src/, examples/, tests/, benches/) with every function annotated with its own name,
// `#[corresponds(NAME)]`, and beside it a name list of those same functions.
//
//   coverage_annotate CORPUS_DIR OUT_DIR
//
// Writes OUT_DIR/CRATE/... and OUT_DIR/CRATE.names; prints the crates and functions written.
// Exit status: 0, 2 on bad usage or output that cannot be written, 77 (skipped) when
// CORPUS_DIR is absent.
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "simhost/lexer.h"
#include "simhost/source_map.h"
#include "tests/corpus/corpus_files.h"
#include "tests/corpus/function_scanner.h"

namespace fs = std::filesystem;
using namespace quarvex;

namespace {

constexpr int kSkipped = 77;

// The folders of a crate that Cargo compiles targets from; a `target/` inside is output.
bool read_by_cargo(const std::string& in_crate) {
  const bool folder = in_crate.starts_with("src/") || in_crate.starts_with("examples/") ||
                      in_crate.starts_with("tests/") || in_crate.starts_with("benches/");
  return folder && in_crate.find("/target/") == std::string::npos;
}

bool write_file(const fs::path& path, const std::string& text) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: coverage_annotate CORPUS_DIR OUT_DIR\n");
    return 2;
  }
  std::optional<fs::path> crates = corpus::crates_folder(argv[1]);
  if (!crates) {
    std::printf("corpus: no corpus at %s; skipped\n", argv[1]);
    return kSkipped;
  }
  const fs::path out_dir = argv[2];
  std::set<std::string> crate_names;
  std::size_t functions = 0;
  std::string current_crate;
  std::set<std::string> names;
  auto flush_names = [&]() {
    if (current_crate.empty()) return true;
    std::string list;
    for (const std::string& name : names) list += name + "\n";
    names.clear();
    return write_file(out_dir / (current_crate + ".names"), list);
  };
  for (const corpus::CorpusFile& file : corpus::list_rust_files(*crates)) {
    const std::size_t slash = file.relative.find('/');
    const std::string crate = file.relative.substr(0, slash);
    const std::string in_crate = file.relative.substr(slash + 1);
    if (!read_by_cargo(in_crate)) continue;
    std::optional<std::string> raw = corpus::read_file(file.path);
    if (!raw) continue;
    std::string text = simhost::normalize_newlines(*raw);
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    simhost::LexResult lexed = simhost::lex(text, 1);
    if (!lexed.ok()) continue;
    if (crate != current_crate) {
      if (!flush_names()) return 2;
      current_crate = crate;
      crate_names.insert(crate);
    }
    std::vector<corpus::FoundFunction> found = corpus::find_functions(lexed.trees);
    // From the last function back, so that the offsets before stay where they are.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
      text.insert(it->lo, "#[corresponds(" + it->name + ")] ");
      names.insert(it->name.starts_with("r#") ? it->name.substr(2) : it->name);
    }
    functions += found.size();
    if (!write_file(out_dir / crate / in_crate, text)) return 2;
  }
  if (!flush_names()) return 2;
  std::printf("annotated %zu functions in %zu crates\n", functions, crate_names.size());
  return 0;
}
