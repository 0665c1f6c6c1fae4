// The corpus test: every function with a body in the unpacked crates goes through the
// simulated compiler on each bridge family and must come back unchanged plus the three
// generated attributes.
//
//   corpus_check CORPUS_DIR EXCEPTIONS_FILE [--family flat|grouped|both] [--jobs N]
//                [--details N]
//
// Exit status: 0 when every function passed, 1 on failures, 77 (skipped) when CORPUS_DIR is
// absent.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "simhost/lexer.h"
#include "simhost/sim_host.h"
#include "simhost/source_map.h"
#include "tests/corpus/corpus_files.h"
#include "tests/corpus/exceptions.h"
#include "tests/corpus/function_scanner.h"
#include "tests/corpus/round_trip.h"

namespace quarvex::corpus {
namespace {

// Returned from `main` both when the corpus folder is absent and when it holds no `.rs` files.
constexpr int kSkipped = 77;
constexpr const char* kNativeName = "xq_corpus";

// The defaults stand for each option the command line leaves out. `CorpusRun` keeps a reference to
// this object, so it must outlive the run.
struct Settings {
  std::string corpus_dir;
  std::string exceptions_file;
  std::vector<host::Family> families{host::Family::Flat, host::Family::Grouped};
  // `hardware_concurrency` may return 0 when the number of cores is not known; the `max` keeps at
  // least one worker.
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  std::size_t details = 50;
};

// One printed failure. When a whole file cannot be read or lexed there is no function to name, so
// `first_line` and `families` stay empty.
struct Failure {
  std::string where;       // file:line of the `fn` keyword
  std::string first_line;  // that line of source, trimmed
  std::string families;    // "flat", "grouped" or both
  RoundTripFailure what;
};

// `functions` includes the left-out ones, and `left_out_failed` is counted in both `left_out` and
// `failed`. `failures` can be longer than `failed`, because a function that fails differently on
// two families counts once but gets two entries.
struct FileReport {
  std::size_t functions = 0;
  std::size_t left_out = 0;
  std::size_t left_out_failed = 0;  // left out, and not refused as they should be
  std::size_t failed = 0;           // functions (or the file) with failures on any family
  std::vector<Failure> failures;
};

const char* family_name(host::Family family) {
  return family == host::Family::Flat ? "flat" : "grouped";
}

// The compiler reads sources with CRLF line ends as LF and without a byte-order mark.
std::string normalized(std::string text) {
  // The three bytes are the UTF-8 byte-order mark. They go before lexing, so that offsets, lines
  // and columns all refer to the same text.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return simhost::normalize_newlines(text);
}

// Finds the line around `offset` by searching for the newline on either side. The text is cut
// after 100 bytes, counted once the indentation is gone, so a line of 130 bytes gives its first
// 100 and "...".
std::string line_at(std::string_view text, std::size_t offset) {
  std::size_t begin = text.rfind('\n', offset);
  begin = begin == std::string_view::npos ? 0 : begin + 1;
  std::size_t end = text.find('\n', offset);
  // Without a later newline `end` is `npos`, which makes `substr` take the rest of the text;
  // subtracting `begin` from it is thus avoided.
  std::string_view line = text.substr(begin, end == std::string_view::npos ? end : end - begin);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  std::string out(line.substr(0, 100));
  if (line.size() > 100) out += "...";
  return out;
}

// Spreads the files over worker threads. Each report slot is written by the one worker that drew
// its index, so the reports need no lock; the exception list is shared by all workers and is
// reached through `exceptions_mutex_` while they run.
class CorpusRun {
 public:
  CorpusRun(const Settings& settings, std::vector<CorpusFile> files, ExceptionList exceptions)
      : settings_(settings),
        files_(std::move(files)),
        exceptions_(std::move(exceptions)),
        round_trip_(kNativeName, QUARVEX_DOCS_BASE_URL),
        reports_(files_.size()) {}

  // Meant for one call per object, since `next_` is not reset and a second call would find no
  // files left. The joins ensure that all reports and match counts are complete before the caller
  // reads them.
  void run() {
    std::vector<std::thread> workers;
    // More threads than files would have nothing to do: 8 jobs and 3 files start 3 threads. The
    // inner `max` still starts one for an empty list.
    unsigned jobs = std::min<unsigned>(settings_.jobs, std::max<std::size_t>(files_.size(), 1));
    for (unsigned n = 0; n < jobs; ++n) workers.emplace_back([this] { work(); });
    for (std::thread& worker : workers) worker.join();
  }

  const std::vector<FileReport>& reports() const { return reports_; }
  const std::vector<CorpusFile>& files() const { return files_; }
  ExceptionList& exceptions() { return exceptions_; }

 private:
  void work() {
    // The atomic increment hands each index to exactly one worker. Each worker ends by drawing one
    // index past the end, so 3 files and 2 workers leave `next_` at 5.
    for (std::size_t index = next_++; index < files_.size(); index = next_++) {
      reports_[index] = check_file(files_[index]);
    }
  }

  // Runs on a worker thread and keeps its source map, trees and hosts local. A file that cannot be
  // read or lexed gives a single failure and no functions; otherwise each function found goes
  // through each chosen family.
  FileReport check_file(const CorpusFile& file) {
    FileReport report;
    std::optional<std::string> raw = read_file(file.path);
    if (!raw) {
      report.failures.push_back({file.relative, "", "", {"unreadable file", "cannot read"}});
      report.failed = 1;
      return report;
    }
    simhost::SourceMap sources;
    // From here on, offsets count from the start of the normalized text and not from the raw file,
    // so the text is taken back from the source map for all later cuts.
    std::uint32_t id = sources.add_file(file.relative, normalized(std::move(*raw)));
    std::string_view text = sources.text(id);
    simhost::LexResult lexed = simhost::lex(text, id);
    if (!lexed.ok()) {
      simhost::SpanInfo at = sources.info(lexed.error->span);
      report.failures.push_back({file.relative + ":" + std::to_string(at.start.line),
                                 "",
                                 "",
                                 {"file does not lex", lexed.error->message}});
      report.failed = 1;
      return report;
    }
    // One host per file and family: its source map holds every expanded text.
    std::vector<std::unique_ptr<simhost::SimHost>> hosts;
    for (host::Family family : settings_.families)
      hosts.push_back(std::make_unique<simhost::SimHost>(family));

    // The functions hold spans into `lexed.trees`, so `lexed` must live until the loop ends.
    // Nested functions are listed too: `fn a() { fn b() {} }` is checked once as `a` with `b` in
    // its body, and once as `b` alone.
    for (const FoundFunction& function : find_functions(lexed.trees)) {
      ++report.functions;
      std::string_view item = text.substr(function.lo, function.hi - function.lo);
      // Looked up once per function and not once per family, so that `matched` counts functions.
      Exception* exception = find_exception(file.relative, function.name);
      if (exception != nullptr) ++report.left_out;
      // The position of the item's first token, which may be an attribute. The check needs it to
      // turn positions in the expanded source back into positions in this file; the reported place
      // below is that of `fn` instead.
      simhost::Position origin = sources.position(id, function.lo);
      std::vector<std::pair<host::Family, RoundTripFailure>> failed;
      for (std::size_t h = 0; h < hosts.size(); ++h) {
        // An exception turns the test round: the function must now be refused, and being accepted
        // is the failure.
        std::optional<RoundTripFailure> failure =
            exception != nullptr ? round_trip_.check_refused(*hosts[h], item)
                                 : round_trip_.check(*hosts[h], item, function.trees,
                                                     function.outer_attribute_trees, origin);
        // `hosts` was filled in the order of `settings_.families`, so the same index names the
        // family of the host.
        if (failure) failed.emplace_back(settings_.families[h], std::move(*failure));
      }
      if (failed.empty()) continue;
      ++report.failed;
      if (exception != nullptr) ++report.left_out_failed;
      Failure entry;
      simhost::Position at = sources.position(id, function.fn_lo);
      entry.where = file.relative + ":" + std::to_string(at.line);
      entry.first_line = line_at(text, function.fn_lo);
      // Equal details on all failing families are merged into one entry such as "flat+grouped";
      // differing ones get an entry each. A single failing family always takes the merged path.
      bool same = std::all_of(failed.begin(), failed.end(), [&](const auto& f) {
        return f.second.detail == failed.front().second.detail;
      });
      for (const auto& [family, failure] : failed) {
        entry.families += (entry.families.empty() ? "" : "+") + std::string(family_name(family));
        if (!same) {
          entry.what = failure;
          report.failures.push_back(entry);
          // Without this the second entry would read "flat+grouped" although its detail belongs to
          // one family.
          entry.families.clear();
        }
      }
      if (same) {
        entry.what = failed.front().second;
        report.failures.push_back(std::move(entry));
      }
    }
    return report;
  }

  // The lock covers the search and the increment, as several workers may meet the same entry. The
  // returned pointer stays valid after unlocking because no entries are added or removed during
  // the run.
  Exception* find_exception(const std::string& file, const std::string& function) {
    std::lock_guard<std::mutex> lock(exceptions_mutex_);
    Exception* entry = exceptions_.find(file, function);
    if (entry != nullptr) ++entry->matched;
    return entry;
  }

  const Settings& settings_;
  std::vector<CorpusFile> files_;
  ExceptionList exceptions_;
  std::mutex exceptions_mutex_;
  RoundTrip round_trip_;
  // Declared after `files_`, because members are initialized in declaration order and the
  // constructor takes the size from `files_`.
  std::vector<FileReport> reports_;
  std::atomic<std::size_t> next_{0};
};

// Returns false for an unknown family or when there are not exactly two positional arguments. An
// option in last place has no value and is taken as positional, so `DIR FILE --jobs` makes three
// and is rejected.
bool parse_arguments(int argc, char** argv, Settings& settings) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--family" && i + 1 < argc) {
      ++i;
      if (value == "flat") {
        settings.families = {host::Family::Flat};
      } else if (value == "grouped") {
        settings.families = {host::Family::Grouped};
      } else if (value != "both") {
        return false;
      }
    } else if (arg == "--jobs" && i + 1 < argc) {
      ++i;
      // `atoi` gives 0 for text that is not a number, so both `--jobs 0` and `--jobs x` end up as
      // one worker.
      settings.jobs = static_cast<unsigned>(std::max(1, std::atoi(value.c_str())));
    } else if (arg == "--details" && i + 1 < argc) {
      ++i;
      // With 0 no failure is printed in full, but the counts and the summary by kind still appear.
      settings.details = static_cast<std::size_t>(std::max(0, std::atoi(value.c_str())));
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return false;
  settings.corpus_dir = positional[0];
  settings.exceptions_file = positional[1];
  return true;
}

int report(CorpusRun& run, std::size_t crates, double seconds, const Settings& settings) {
  // The last totals split the functions without overlap. With 10 functions, 2 left out, one of
  // those accepted and one ordinary failure, `failed` is 2 and `left_out_failed` 1: 10 - 2 - (2 -
  // 1) = 7 passed, 2 failed and 1 skipped.
  std::size_t functions = 0, left_out = 0, left_out_failed = 0, failed = 0;
  std::map<std::string, std::size_t> by_kind;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < run.reports().size(); ++i) {
    const FileReport& file = run.reports()[i];
    functions += file.functions;
    left_out += file.left_out;
    left_out_failed += file.left_out_failed;
    failed += file.failed;
    for (const Failure& failure : file.failures) {
      ++by_kind[failure.what.kind];
      // `shown` also counts the failures that are not printed: 53 failures with a limit of 50
      // leave it at 53, and the line after the loop reports 3 more.
      if (shown++ >= settings.details) continue;
      std::printf("FAIL %s [%s]\n  %s\n  %s\n", failure.where.c_str(), failure.families.c_str(),
                  failure.first_line.c_str(), failure.what.detail.c_str());
    }
  }
  if (shown > settings.details)
    std::printf("... and %zu more failures\n", shown - settings.details);

  std::size_t problems = 0;
  for (const std::string& problem : run.exceptions().problems) {
    std::printf("FAIL %s: %s\n", settings.exceptions_file.c_str(), problem.c_str());
    ++problems;
  }
  for (const Exception& entry : run.exceptions().entries) {
    // An entry that matched nothing fails the run, which keeps the list from going stale. A second
    // entry for the same file and function ends here too, since the lookup stops at the first.
    if (entry.matched > 0) continue;
    std::printf("FAIL %s:%d: no function %s in %s\n", settings.exceptions_file.c_str(), entry.line,
                entry.function.c_str(), entry.file.c_str());
    ++problems;
  }

  if (!by_kind.empty()) {
    std::vector<std::pair<std::string, std::size_t>> kinds(by_kind.begin(), by_kind.end());
    // The map yields the kinds in alphabetical order, and the stable sort keeps that order among
    // equal counts.
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::printf("failures by first message:\n");
    for (const auto& [kind, count] : kinds) std::printf("  %7zu  %s\n", count, kind.c_str());
  }
  std::printf(
      "corpus: %zu functions in %zu files of %zu crates, %zu left out, %zu families, %.1f s\n",
      functions, run.files().size(), crates, left_out, settings.families.size(), seconds);
  // A left-out function is skipped, or failed when it was accepted.
  std::printf("corpus: %zu passed, %zu failed, %zu skipped\n",
              functions - left_out - (failed - left_out_failed), failed,
              left_out - left_out_failed);
  // A bad exceptions list fails the run even when every function passed.
  return failed == 0 && problems == 0 ? 0 : 1;
}

int run_main(int argc, char** argv) {
  Settings settings;
  if (!parse_arguments(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: corpus_check CORPUS_DIR EXCEPTIONS_FILE [--family flat|grouped|both] "
                 "[--jobs N] [--details N]\n");
    // Wrong usage and an unreadable exceptions file return 2, apart from the statuses for failures
    // and skips.
    return 2;
  }
  std::optional<std::filesystem::path> crates = crates_folder(settings.corpus_dir);
  if (!crates) {
    std::printf("corpus: no corpus at %s (scripts/fetch-corpus.sh fetches it); skipped\n",
                settings.corpus_dir.c_str());
    return kSkipped;
  }
  // Read only once the corpus is known to exist, so a missing list does not turn a skip into an
  // error.
  std::optional<std::string> exceptions_text = read_file(settings.exceptions_file);
  if (!exceptions_text) {
    std::fprintf(stderr, "corpus: cannot read %s\n", settings.exceptions_file.c_str());
    return 2;
  }
  std::vector<CorpusFile> files = list_rust_files(*crates);
  if (files.empty()) {
    std::printf("corpus: no .rs files under %s; skipped\n", crates->c_str());
    return kSkipped;
  }
  auto start = std::chrono::steady_clock::now();
  CorpusRun run(settings, std::move(files), parse_exceptions(*exceptions_text));
  run.run();
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return report(run, count_crates(*crates), elapsed.count(), settings);
}

}  // namespace
}  // namespace quarvex::corpus

int main(int argc, char** argv) {
  return quarvex::corpus::run_main(argc, argv);
}
