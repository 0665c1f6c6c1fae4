// Prints, per nested construct, the library's stack use per nesting level and the deepest
// nesting that still expands on an 8 MiB and on a 256 KiB stack. Not a test: figures for
// people, from the same inputs as the deep-nesting tests.
//   nesting_report [FAMILY: grouped|flat]
#include <cstdio>
#include <cstring>
#include <string>

#include "syntax/stack_guard.h"
#include "tests/robustness/bounded_stack.h"
#include "tests/robustness/nesting_inputs.h"

namespace quarvex::robustness {
namespace {

constexpr std::size_t kHostStack = 1024 * kMiB;

struct Trial {
  bool expands;
  std::size_t stack_used;
};

Trial expand_at(host::Family family, const Construct& c, int depth, std::size_t stack) {
  Trial trial{};
  run_on_stack(kHostStack, [&] {
    simhost::SimHost host(family, simhost::Options{.invisible_groups = c.invisible_groups});
    std::string item = "fn f() {\n" + c.body(depth) + "}\n";
    simhost::Expansion e = expand_on_stack(host, stack, "xq_open", item, &trial.stack_used);
    trial.expands = e.reply == simhost::Expansion::Reply::Ok && e.errors.empty();
  });
  return trial;
}

// The deepest nesting in [0, 100 000] that expands on `stack`.
int deepest(host::Family family, const Construct& c, std::size_t stack) {
  int low = 0, high = 100'001;  // expands at low, not at high
  while (high - low > 1) {
    int mid = low + (high - low) / 2;
    (expand_at(family, c, mid, stack).expands ? low : high) = mid;
  }
  return low;
}

}  // namespace
}  // namespace quarvex::robustness

int main(int argc, char** argv) {
  using namespace quarvex::robustness;
  auto family = argc > 1 && std::strcmp(argv[1], "grouped") == 0 ? quarvex::host::Family::Grouped
                                                                 : quarvex::host::Family::Flat;
  std::printf("%-20s %12s %10s %10s %14s\n", "construct", "bytes/level", "8 MiB", "256 KiB",
              "past the guard");
  for (const Construct& c : kConstructs) {
    if (c.outcome != Outcome::MayBeTooDeep || !expand_at(family, c, 1, 8 * kMiB).expands) continue;
    std::size_t at_200 = expand_at(family, c, 200, 64 * kMiB).stack_used;
    std::size_t at_400 = expand_at(family, c, 400, 64 * kMiB).stack_used;
    // How far below the guard's line the deepest frames reached before the parse turned back.
    std::size_t too_deep = expand_at(family, c, 100'000, 8 * kMiB).stack_used;
    long past = static_cast<long>(too_deep) -
                static_cast<long>(8 * kMiB - quarvex::syntax::kParseStackReserve);
    std::printf("%-20s %12zu %10d %10d %14ld\n", c.name, (at_400 - at_200) / 200,
                deepest(family, c, 8 * kMiB), deepest(family, c, 256 * kKiB), past);
    std::fflush(stdout);
  }
}
