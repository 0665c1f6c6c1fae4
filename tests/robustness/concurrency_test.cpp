// Many calls at once, as a compiler with parallel front-end threads makes them: 32 threads of
// 1000 calls each through the exported run functions, with shared handle counters as the
// compiler shares them, concurrent first calls, and calls nested inside calls. Every result
// equals the serial one, the panic report filter is installed once, and nothing of one call
// shows in another (a stray handle of another call is foreign to the simulated compiler).
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/panic.h"
#include "host/token_model.h"
#include "simhost/sim_host.h"
#include "bridge/run.h"
#include "tests/emulation.h"

namespace quarvex::robustness {
namespace {

using host::Family;
using simhost::Expansion;
using simhost::SimHost;

constexpr int kThreads = 32;
constexpr int kCallsPerThread = 1000;
constexpr int kNestEvery = 50;

const char* const kSources[] = {
    "#[corresponds(xq_open)] pub fn open(path: &str) -> i32 { path.len() as i32 }",
    "#[inline] #[corresponds(xq_close)] fn close(&self) { self.fd.take(); }",
    "/// Reads.\n#[corresponds(xq_read)] unsafe fn read<T: Copy>(b: &mut [T]) -> usize { 0 }",
    "#[corresponds(f)] fn f() {}",
    "#[corresponds(xq_deep)] fn f() -> u8 { (((1 + [2; 3][0]) * 4)) }",
    "#[corresponds()] fn f() {}",
    "#[corresponds(a, b)] fn f() {}",
    "#[corresponds(xq_s)] struct S;",
    "#[corresponds(xq_x)] fn f() { let x = ; }",
};
constexpr std::size_t kSourceCount = std::size(kSources);

// The compiler's shared handle counters, behind a declarations table of each family.
abi::GroupedHandleCounters g_grouped_counters{1, 1, 1, 1};
abi::FlatHandleCounters g_flat_counters{1, 1};
void* grouped_counters() {
  return &g_grouped_counters;
}

const abi::ProcMacroAttr kGroupedEntry{
    1,
    {"corresponds", 11},
    {{reinterpret_cast<const void*>(&grouped_counters)}, &quarvex_run_Rustc1_84},
    {}};
const abi::ProcMacroAttr kFlatEntry{
    1, {"corresponds", 11}, {{&g_flat_counters}, &quarvex_run_Rustc1_95}, {}};
const abi::ProcMacroSlice kGroupedTable{&kGroupedEntry, 1};
const abi::ProcMacroSlice kFlatTable{&kFlatEntry, 1};

void use_shared_counters(SimHost& host) {
  if (host.family() == Family::Grouped) {
    host.use_declarations(&kGroupedTable, simhost::ClientRecord::CountersGetter);
  } else {
    host.use_declarations(&kFlatTable, simhost::ClientRecord::CountersAddress);
  }
}

// What must be equal between a concurrent and a serial expansion.
struct Result {
  Expansion::Reply reply;
  std::string output;
  std::vector<std::string> errors;
  bool clean;  // no fault, nothing left undropped
  friend bool operator==(const Result&, const Result&) = default;
};

Result result_of(const Expansion& e) {
  Result r{e.reply, e.output, {}, e.faults.empty() && e.live_streams_at_end == 0};
  for (const auto& error : e.errors) {
    r.errors.push_back(error.message + " @" + std::to_string(error.first.start.line) + ":" +
                       std::to_string(error.first.start.column));
  }
  return r;
}

Family family_of_thread(int thread) {
  return thread % 2 == 0 ? Family::Grouped : Family::Flat;
}

std::atomic<int> g_reports{0};
void count_report(const PanicReport&) {
  g_reports.fetch_add(1);
}

struct Tally {
  std::atomic<int> mismatches{0};
  std::atomic<int> unclean{0};
  std::atomic<int> nested{0};
};

// One thread's calls after its first: sources in a rotation of its own, every so often an
// expansion run inside another call on the same thread.
void run_calls(int thread, const std::array<Result, kSourceCount>& expected, Tally& tally) {
  SimHost host(family_of_thread(thread));
  SimHost inner(family_of_thread(thread + 1));
  use_shared_counters(host);
  use_shared_counters(inner);
  SimHost outer(family_of_thread(thread));
  for (int call = 1; call < kCallsPerThread; ++call) {
    std::size_t index = static_cast<std::size_t>(thread * 7 + call) % kSourceCount;
    Result got;
    if (call % kNestEvery == 0) {
      Expansion around =
          outer.with_call("x", "y", [&](host::TokenStream args, host::TokenStream item) {
            host::Span site = host::Span::call_site();
            got = result_of(inner.expand(kSources[index]));
            // The outer call is current again, with its own call site.
            if (!host::is_available() || host::Span::call_site() != site) got.clean = false;
            item.append(std::move(args));
            return item;
          });
      if (around.output != "y x" || !around.faults.empty()) tally.mismatches.fetch_add(1);
      tally.nested.fetch_add(1);
    } else {
      got = result_of(host.expand(kSources[index]));
    }
    if (!got.clean) tally.unclean.fetch_add(1);
    if (got != expected[index]) tally.mismatches.fetch_add(1);
  }
}

// In a fresh process, so that the first calls of all threads are the process's first.
void race_and_run() {
  set_panic_reporter(&count_report);
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<Result> first(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Half of the first calls ask to show panics; the first through the guard decides.
      SimHost host(family_of_thread(t), simhost::Options{.force_show_panics = t % 3 == 0});
      use_shared_counters(host);
      ready.fetch_add(1);
      while (!go.load()) {
      }
      first[t] = result_of(host.expand(kSources[0]));
    });
  }
  while (ready.load() != kThreads) {
  }
  go.store(true);
  for (std::thread& t : threads) t.join();
  threads.clear();
  // The first calls installed it: this one finds it in place.
  bool installed_once = !install_panic_filter(true);

  std::array<Result, kSourceCount> expected;
  for (std::size_t i = 0; i < kSourceCount; ++i) {
    SimHost host(Family::Flat);
    expected[i] = result_of(host.expand(kSources[i]));
    SimHost other(Family::Grouped);
    if (result_of(other.expand(kSources[i])) != expected[i]) {
      std::fprintf(stderr, "the families disagree on source %zu\n", i);
      std::exit(1);
    }
  }
  Tally tally;
  for (int t = 0; t < kThreads; ++t) {
    if (first[t] != expected[0]) tally.mismatches.fetch_add(1);
  }
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] { run_calls(t, expected, tally); });
  }
  for (std::thread& t : threads) t.join();
  threads.clear();

  // One panic per thread inside a call: the flag in force is one call's, so either every
  // report goes through or none does, whatever flag the later calls carry.
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      SimHost host(Family::Flat, simhost::Options{.force_show_panics = t % 2 == 0});
      host.with_call([] { panic("inside a call"); });
    });
  }
  for (std::thread& t : threads) t.join();
  int reports = g_reports.load();
  std::fprintf(stderr, "calls %d, nested %d, mismatches %d, unclean %d, filter %s, reports %s\n",
               kThreads * kCallsPerThread, tally.nested.load(), tally.mismatches.load(),
               tally.unclean.load(), installed_once ? "in place" : "missing",
               reports == 0 || reports == kThreads ? "all or none" : "mixed");
  std::exit(0);
}

TEST(Concurrency, ThirtyTwoThreadsOfCallsGiveTheSerialResults) {
  testing_support::use_threadsafe_death_tests();
  EXPECT_EXIT(
      race_and_run(), testing::ExitedWithCode(0),
      "calls 32000, nested 608, mismatches 0, unclean 0, filter in place, reports all or none\n");
}

}  // namespace
}  // namespace quarvex::robustness
