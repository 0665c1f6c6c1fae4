#include "fuzz/differential_check.h"

#include "bridge/abi.h"
#include "simhost/sim_host.h"

// The baseline revision's run functions (fuzz/baseline_entry.cpp, built from a worktree of that
// revision into a library of its own). The bridge's records are the same on both sides.
extern "C" quarvex::abi::Buffer quarvex_baseline_run(int flat, quarvex::abi::BridgeConfig config);

namespace quarvex::fuzz {
namespace {

using simhost::Expansion;

abi::Buffer baseline_run_grouped(abi::BridgeConfig config) {
  return quarvex_baseline_run(0, config);
}
abi::Buffer baseline_run_flat(abi::BridgeConfig config) {
  return quarvex_baseline_run(1, config);
}

Expansion expand(host::Family family, const FuzzCase& c, bool baseline) {
  simhost::SimHost host(family, simhost::Options{.invisible_groups = true});
  if (baseline) {
    host.use_run_function(family == host::Family::Grouped ? &baseline_run_grouped
                                                          : &baseline_run_flat);
  }
  if (c.form == FuzzCase::Form::Text) return host.expand_streams(c.args_text, c.item_text);
  return host.expand_trees(c.args, c.item);
}

std::string describe(const Expansion& e) {
  std::string text = "reply " + std::to_string(static_cast<int>(e.reply)) + " " + e.panic_text +
                     "\n    output: " + e.output;
  for (const auto& error : e.errors) {
    text += "\n    error: " + error.message + " @" + std::to_string(error.first.lo) + "-" +
            std::to_string(error.last.hi);
  }
  for (const std::string& fault : e.faults) text += "\n    fault: " + fault;
  text += "\n    live streams: " + std::to_string(e.live_streams_at_end);
  return text;
}

bool same(const Expansion& a, const Expansion& b) {
  if (a.reply != b.reply || a.panic_text != b.panic_text || a.output != b.output ||
      a.output_dump != b.output_dump || a.faults != b.faults ||
      a.live_streams_at_end != b.live_streams_at_end || a.errors.size() != b.errors.size()) {
    return false;
  }
  // The sizes were found equal above, so one index serves both lists; the errors must agree in
  // order too.
  for (std::size_t i = 0; i < a.errors.size(); ++i) {
    const auto &x = a.errors[i], &y = b.errors[i];
    if (x.message != y.message || x.first != y.first || x.last != y.last) return false;
  }
  return true;
}

// The depth at which a parse gives up depends on the size of its frames, which any change to
// the parser changes: where either parser ran out of stack, the two are not comparable.
bool ran_out_of_stack(const Expansion& e) {
  // Matched by exact text: a parser whose message is reworded would no longer be skipped here.
  for (const auto& error : e.errors) {
    if (error.message == "nesting too deep") return true;
  }
  return false;
}

}  // namespace

std::string compare_with_baseline(const FuzzCase& c) {
  for (host::Family family : {host::Family::Grouped, host::Family::Flat}) {
    Expansion now = expand(family, c, false);
    Expansion before = expand(family, c, true);
    if (ran_out_of_stack(now) || ran_out_of_stack(before)) continue;
    if (!same(now, before)) {
      return std::string(family == host::Family::Grouped ? "grouped" : "flat") +
             ": the parsers disagree\n  now:    " + describe(now) +
             "\n  before: " + describe(before);
    }
  }
  return {};
}

}  // namespace quarvex::fuzz
