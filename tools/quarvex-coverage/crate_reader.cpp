/*
 * Loads every file's text on the calling thread, then lets a group of threads parse them and
 * returns the results in the order of the input. The threads share an atomic counter that hands
 * out file indexes, the texts, which no one changes by then, and a result vector in which each
 * file has its own slot.
 */
#include "tools/quarvex-coverage/crate_reader.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

namespace quarvex::coverage_tool {
namespace {

std::optional<std::string> read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace

Read<std::vector<FileWrappers>> read_crate(const std::vector<CrateFile>& files, unsigned jobs) {
  jobs = std::max(1u, jobs);
  std::vector<std::optional<std::string>> texts;
  texts.reserve(files.size());
  // Reading finishes before any thread starts, so an error can return here with nothing to join.
  for (std::size_t f = 0; f < files.size(); ++f) {
    texts.push_back(read_text(files[f].path));
    if (!texts.back()) return InputError{"cannot read " + files[f].shown};
  }

  std::vector<FileWrappers> by_file(files.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    WrapperReader reader;
    // Each `next++` claims a different index, so no two threads write the same slot and no lock is
    // needed.
    for (std::size_t f = next++; f < files.size(); f = next++) {
      by_file[f] = reader.read(*texts[f], files[f].shown);
    }
  };
  std::vector<std::thread> threads;
  // The calling thread works too: 8 jobs for 3 files give a count of 3, hence 2 extra threads.
  const auto count = static_cast<unsigned>(std::min<std::size_t>(jobs, files.size()));
  for (unsigned n = 1; n < count; ++n) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  return by_file;
}

}  // namespace quarvex::coverage_tool
