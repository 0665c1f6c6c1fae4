#include "host/panic.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host/platform.h"
#include "host/token_model.h"

namespace quarvex {
namespace {

// Writes a report like the Rust runtime's default panic report.
void default_reporter(const PanicReport& report) {
  char name[64] = "<unnamed>";
  if (platform::is_main_thread()) {
    std::snprintf(name, sizeof name, "main");
  } else if (!platform::current_thread_name(name, sizeof name)) {
    std::snprintf(name, sizeof name, "<unnamed>");
  }
  const char* message = report.panic.payload() == Panic::Payload::NoText
                            ? "Box<dyn Any>"
                            : report.panic.text().c_str();
  std::fprintf(stderr, "\nthread '%s' panicked at %s:%u:%u:\n%s\n", name, report.where.file,
               report.where.line, report.where.column, message);
  std::fflush(stderr);
}

// Process-wide because the filter is: installed once, never removed.
constinit std::atomic<PanicReporter> g_reporter{&default_reporter};
// The once-guard of the filter: not installed, being installed, installed. A plain atomic
// rather than std::call_once, which would bring a static initialiser into the plug-in.
enum FilterState : int { kNotInstalled, kInstalling, kInstalled };
constinit std::atomic<int> g_filter_state{kNotInstalled};
constinit std::atomic<bool> g_show_panics{false};

void report(const Panic& panic, PanicLocation where, bool can_unwind) {
  if (g_filter_state.load(std::memory_order_acquire) == kInstalled) {
    // During a call the compiler shows the failure itself; stay quiet unless asked.
    bool pass =
        g_show_panics.load(std::memory_order_relaxed) || !host::is_available() || !can_unwind;
    if (!pass) return;
  }
  g_reporter.load(std::memory_order_acquire)(PanicReport{panic, where, can_unwind});
}

[[noreturn]] void raise(Panic panic, PanicLocation where) {
  // A panic while another one unwinds cannot unwind itself.
  bool can_unwind = std::uncaught_exceptions() == 0;
  report(panic, where, can_unwind);
  if (!can_unwind) std::abort();
  throw panic;
}

}  // namespace

void panic(const char* static_text, PanicLocation where) {
  raise(Panic::with_static(static_text), where);
}

void panic(std::string owned_text, PanicLocation where) {
  raise(Panic::with_owned(std::move(owned_text)), where);
}

void panic_without_text(PanicLocation where) {
  raise(Panic::without_text(), where);
}

void raise_host_failure(Panic panic) {
  throw panic;
}

void panic_nounwind(const char* static_text, PanicLocation where) {
  report(Panic::with_static(static_text), where, /*can_unwind=*/false);
  std::abort();
}

bool install_panic_filter(bool show_panics) {
  int expected = kNotInstalled;
  if (g_filter_state.compare_exchange_strong(expected, kInstalling, std::memory_order_acq_rel)) {
    g_show_panics.store(show_panics, std::memory_order_relaxed);
    g_filter_state.store(kInstalled, std::memory_order_release);
    return true;
  }
  // A concurrent first call is installing it: its flag wins, and this call waits for it.
  while (g_filter_state.load(std::memory_order_acquire) != kInstalled) std::this_thread::yield();
  return false;
}

PanicReporter set_panic_reporter(PanicReporter reporter) {
  return g_reporter.exchange(reporter == nullptr ? &default_reporter : reporter);
}

}  // namespace quarvex
