// The run function's failure handling: every panic becomes a failure reply with its text,
// the panic report filter keeps the library quiet during calls, and nothing of one call
// reaches the next.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/panic.h"
#include "host/token_model.h"
#include "simhost/sim_host.h"
#include "tests/emulation.h"
#include "tests/variants.h"

namespace quarvex {
namespace {

using host::Family;
using host::TokenStream;
using simhost::Expansion;
using simhost::SimHost;

// Reports that reached the reporter behind the filter.
std::mutex g_reports_mutex;
// Guarded by g_reports_mutex, since panics can be reported from threads other than the one running
// the test.
std::vector<std::string> g_reports;

void capture(const PanicReport& report) {
  std::lock_guard lock(g_reports_mutex);
  g_reports.push_back(report.panic.text());
}

// Swaps an empty vector in under the lock, so each call returns only the reports that arrived
// since the previous one.
std::vector<std::string> take_reports() {
  std::lock_guard lock(g_reports_mutex);
  return std::exchange(g_reports, {});
}

// GoogleTest builds a new fixture for each test, so host_ is fresh every time, while the reporter
// and g_reports are process-wide and have to be reset in SetUp.
class RunFunction : public testing::TestWithParam<host::Variant> {
 protected:
  void SetUp() override {
    set_panic_reporter(&capture);
    take_reports();
  }
  void TearDown() override { set_panic_reporter(nullptr); }
  SimHost host_{GetParam()};
};

// Covers both ways of giving a panic text, a panic with none, and a thrown int, which has no text
// to pass on and so must look the same as the third case.
TEST_P(RunFunction, EveryPanicPayloadBecomesAFailureReply) {
  struct Case {
    const char* name;
    std::function<void()> body;
    Expansion::Reply reply;
    std::string text;
  } cases[] = {
      {"static text", [] { panic("static failure"); }, Expansion::Reply::PanicWithText,
       "static failure"},
      {"owned text", [] { panic(std::string("owned failure ") + std::to_string(42)); },
       Expansion::Reply::PanicWithText, "owned failure 42"},
      {"no text", [] { panic_without_text(); }, Expansion::Reply::PanicWithoutText, ""},
      {"foreign exception", [] { throw 7; }, Expansion::Reply::PanicWithoutText, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Expansion e = host_.with_call(c.body);
    EXPECT_EQ(e.reply, c.reply);
    EXPECT_EQ(e.panic_text, c.text);
    EXPECT_TRUE(e.faults.empty()) << testing::PrintToString(e.faults);
  }
}

TEST_P(RunFunction, AFailedHostOperationComesBackWithTheHostsTextAndIsNotReported) {
  // The result is ignored because an earlier test in this process may have installed the filter
  // already.
  install_panic_filter(false);
  // The failure arises in the host operation rather than in a panic call here. Its wording belongs
  // to the host, so the test only requires that some text comes back.
  Expansion e = host_.with_call([] { TokenStream(999999).clone(); });
  EXPECT_EQ(e.reply, Expansion::Reply::PanicWithText);
  EXPECT_FALSE(e.panic_text.empty());
  EXPECT_TRUE(take_reports().empty());
}

TEST_P(RunFunction, TheCallAfterAFailureRunsNormally) {
  Expansion failed = host_.with_call([] { panic("first call fails"); });
  ASSERT_EQ(failed.reply, Expansion::Reply::PanicWithText);
  // Between calls the thread must have no connection left, even when the call ended in a panic.
  EXPECT_FALSE(host::is_available());
  Expansion next = host_.expand("#[corresponds(xq_open)] fn f() {}");
  EXPECT_EQ(next.reply, Expansion::Reply::Ok) << next.panic_text;
  EXPECT_TRUE(next.faults.empty()) << testing::PrintToString(next.faults);
}

// The inner call starts and fails while the outer one is still active on the same thread.
// Afterwards the outer call must see the same call site as before and still be able to edit its
// streams: appending args "x" to item "y" gives "y x".
TEST_P(RunFunction, NestedCallsOnOneThreadPutTheOuterConnectionBack) {
  SimHost inner_host(GetParam());
  Expansion outer = host_.with_call("x", "y", [&](TokenStream args, TokenStream item) {
    host::Span outer_site = host::Span::call_site();
    Expansion inner = inner_host.with_call([] { panic("inner fails"); });
    EXPECT_EQ(inner.reply, Expansion::Reply::PanicWithText);
    EXPECT_TRUE(host::is_available());
    EXPECT_EQ(host::Span::call_site(), outer_site);
    item.append(std::move(args));
    return item;
  });
  EXPECT_EQ(outer.reply, Expansion::Reply::Ok) << outer.panic_text;
  EXPECT_EQ(outer.output, "y x");
  EXPECT_TRUE(outer.faults.empty()) << testing::PrintToString(outer.faults);
}

TEST_P(RunFunction, APanicOnAThreadWithoutACallGoesToTheReporterBehindTheFilter) {
  install_panic_filter(false);
  std::thread([] {
    // An exception that leaves a thread's function ends the process, so it is caught here; the
    // report has been made by then.
    try {
      panic("outside any call");
    } catch (const Panic&) {
    }
  }).join();
  EXPECT_EQ(take_reports(), std::vector<std::string>{"outside any call"});
}

INSTANTIATE_TEST_SUITE_P(Variants, RunFunction, testing::ValuesIn(testing_support::kWireVariants),
                         testing_support::VariantName());

// The filter is installed once per process by the first call and keeps that call's flag, so
// each of these runs in a fresh process.
class PanicFilter : public testing::Test {
 protected:
  // The threadsafe style runs the test binary again for each death test, so the child starts with
  // no filter installed.
  void SetUp() override { testing_support::use_threadsafe_death_tests(); }
};

// Makes two failing calls with opposite flags and prints what was reported to stderr, the stream
// that EXPECT_EXIT matches. It must end in exit, because a death test whose statement returns
// counts as failed.
void run_failing_calls(bool first_flag) {
  set_panic_reporter(&capture);
  SimHost quiet(Family::Flat, simhost::Options{.force_show_panics = first_flag});
  SimHost loud(Family::Flat, simhost::Options{.force_show_panics = !first_flag});
  Expansion first = quiet.with_call([] { panic("first"); });
  Expansion second = loud.with_call([] { panic("second"); });
  bool replies = first.reply == Expansion::Reply::PanicWithText &&
                 second.reply == Expansion::Reply::PanicWithText;
  std::fprintf(stderr, "replies %s; reported:", replies ? "ok" : "wrong");
  for (const std::string& r : take_reports()) std::fprintf(stderr, " [%s]", r.c_str());
  std::fprintf(stderr, "\n");
  std::exit(0);
}

TEST_F(PanicFilter, WithShowPanicsOffTheLibraryPrintsNothingAndALaterFlagChangesNothing) {
  // The newline straight after the colon makes the match fail if even one report is listed.
  EXPECT_EXIT(run_failing_calls(false), testing::ExitedWithCode(0), "replies ok; reported:\n");
}

TEST_F(PanicFilter, WithShowPanicsOnTheReportGoesThroughAndALaterFlagChangesNothing) {
  EXPECT_EXIT(run_failing_calls(true), testing::ExitedWithCode(0),
              "replies ok; reported: \\[first\\] \\[second\\]\n");
}

// Threads with even and odd numbers ask for opposite flags. Each successful install adds 1 and
// each failed expansion adds 100, so one install with two failures would print 201.
TEST_F(PanicFilter, ConcurrentFirstCallsInstallItExactlyOnce) {
  auto race = [] {
    std::atomic<int> installed{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 32; ++i) {
      threads.emplace_back([&, i] {
        // Holds the threads until all 32 exist, so that their install attempts overlap.
        while (!go.load()) {
        }
        // Comes before the expansion, so that the one successful install is counted here and not
        // made unseen by a call.
        if (install_panic_filter(i % 2 == 0)) installed.fetch_add(1);
        SimHost host(Family::Grouped);
        Expansion e = host.expand("#[corresponds(xq_open)] fn f() {}");
        if (e.reply != Expansion::Reply::Ok) installed.fetch_add(100);
      });
    }
    go.store(true);
    for (std::thread& t : threads) t.join();
    std::fprintf(stderr, "installed %d\n", installed.load());
    std::exit(0);
  };
  // The newline in the pattern keeps totals such as 10 or 101 from matching.
  EXPECT_EXIT(race(), testing::ExitedWithCode(0), "installed 1\n");
}

}  // namespace
}  // namespace quarvex
