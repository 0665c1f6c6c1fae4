// Exhausted memory ends the process: the library writes "memory allocation failed" to
// standard error and aborts, and no reply reaches the compiler. Each case runs in a child
// process whose address space is cut to what it holds just after the compiler answered the
// request that fetches the large body, so that the library's next allocations fail.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "simhost/sim_host.h"
#include "bridge/run.h"
#include "tests/emulation.h"
#include "tests/variants.h"

namespace quarvex::robustness {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // their shadow memory needs the address space
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

std::size_t address_space_in_use() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// After the first large reply, the limit drops to what is mapped then, plus a little.
struct Limiting {
  abi::Closure target;
  static abi::Buffer call(void* env, abi::Buffer request) {
    auto* self = static_cast<Limiting*>(env);
    abi::Buffer reply = self->target.call(self->target.env, request);
    if (reply.len > (1u << 20)) {
      std::size_t limit = address_space_in_use() + (1u << 20);
      rlimit cut{limit, limit};
      setrlimit(RLIMIT_AS, &cut);
    }
    return reply;
  }
};

void expand_until_memory_runs_out(host::Variant variant) {
  std::string item = "fn f() {\n";
  for (int i = 0; i < 200'000; ++i) item += "let v = (a, [b; 2], c.d(e));\n";
  item += "}\n";
  simhost::SimHost host(variant);
  abi::RunFunction run = run_function_for(variant);
  (void)host.call_raw("xq_big", item, [&](abi::BridgeConfig config) {
    Limiting limiting{config.dispatch};
    config.dispatch = abi::Closure{&Limiting::call, &limiting};
    abi::Buffer reply = run(config);
    std::fprintf(stderr, "the run function returned a reply\n");
    return reply;
  });
  std::exit(0);
}

class ExhaustedMemory : public testing::TestWithParam<host::Variant> {
 protected:
  void SetUp() override {
    if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory needs the address space";
    if (testing_support::running_emulated()) {
      GTEST_SKIP() << "under a user-mode emulator the address space and its limit are the "
                      "emulator's, not the library's";
    }
    testing_support::use_threadsafe_death_tests();
  }
};

TEST_P(ExhaustedMemory, AbortsWithTheMessageAndWritesNoReply) {
  EXPECT_EXIT(expand_until_memory_runs_out(GetParam()), testing::KilledBySignal(SIGABRT),
              "^quarvex_macros: memory allocation failed; aborting\n$");
}

INSTANTIATE_TEST_SUITE_P(Variants, ExhaustedMemory,
                         testing::ValuesIn(testing_support::kWireVariants),
                         testing_support::VariantName());

}  // namespace
}  // namespace quarvex::robustness
