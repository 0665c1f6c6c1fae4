// The stack guard reads the bounds of the thread it runs on: each thread gets its own, and a
// stack that the thread's bounds do not describe counts as never exhausted.
#include <gtest/gtest.h>
#include <ucontext.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "syntax/stack_guard.h"
#include "tests/robustness/bounded_stack.h"

namespace quarvex::robustness {
namespace {

TEST(StackGuard, EachThreadMeasuresItsOwnStack) {
  for (std::size_t size : {256 * kKiB, 8 * kMiB, 64 * kMiB, 256 * kKiB}) {
    SCOPED_TRACE(size);
    std::size_t remaining = 0;
    run_on_stack(size, [&] { remaining = syntax::stack_remaining(); });
    EXPECT_LE(remaining, size);
    // Below the thread's start-up frames, less than a few pages are in use.
    EXPECT_GT(remaining, size - 32 * kKiB);
  }
}

// Measures from below a frame of 16 KiB.
__attribute__((noinline)) std::size_t remaining_below_a_large_frame() {
  volatile char frame[16 * 1024];
  frame[0] = 1;
  // The frame's address escapes, so that clang keeps it on the stack before the call.
  asm volatile("" : : "r"(frame) : "memory");
  std::size_t remaining = syntax::stack_remaining();
  return remaining + frame[0] - 1;
}

TEST(StackGuard, DeeperFramesHaveLessLeft) {
  std::size_t outer = 0, inner = 0;
  run_on_stack(1 * kMiB, [&] {
    outer = syntax::stack_remaining();
    inner = remaining_below_a_large_frame();
  });
  EXPECT_GE(outer - inner, 16 * kKiB);
  EXPECT_LT(outer - inner, 20 * kKiB);
}

// The rules' test, from a thread's first call on: a stack smaller than the reserve is
// exhausted throughout, a larger one until the last reserve below, and a reserve other than
// the rules' is tested as exactly. The small stack is as small as the system lets a thread's
// be (32 KiB where the least is smaller; aarch64 Linux wants 128 KiB).
TEST(StackGuard, TheRulesTestAgreesWithWhatRemains) {
  const std::size_t smallest = std::max<std::size_t>(32 * kKiB, PTHREAD_STACK_MIN);
  for (std::size_t size : {smallest, 256 * kKiB}) {
    SCOPED_TRACE(size);
    bool first = false, second = false, larger = false, smaller = true;
    std::size_t remaining = 0;
    run_on_stack(size, [&] {
      first = syntax::stack_exhausted(syntax::kParseStackReserve);
      second = syntax::stack_exhausted(syntax::kParseStackReserve);
      remaining = syntax::stack_remaining();
      larger = syntax::stack_exhausted(remaining + 64 * kKiB);
      smaller = syntax::stack_exhausted(remaining - 4 * kKiB);
    });
    const bool exhausted = size < syntax::kParseStackReserve;
    EXPECT_EQ(first, exhausted);
    EXPECT_EQ(second, exhausted);
    EXPECT_TRUE(larger);
    EXPECT_FALSE(smaller);
  }
}

ucontext_t g_caller, g_foreign;
std::size_t g_on_foreign_stack = 0;
bool g_exhausted_on_foreign_stack = true;

void measure_on_foreign_stack() {
  g_on_foreign_stack = syntax::stack_remaining();
  g_exhausted_on_foreign_stack = syntax::stack_exhausted(syntax::kParseStackReserve);
}

TEST(StackGuard, AStackTheThreadDoesNotOwnIsNeverExhausted) {
  // Smaller than the reserve: exhausted, were it the thread's.
  std::vector<char> stack(32 * kKiB);
  ASSERT_EQ(getcontext(&g_foreign), 0);
  g_foreign.uc_stack.ss_sp = stack.data();
  g_foreign.uc_stack.ss_size = stack.size();
  g_foreign.uc_link = &g_caller;
  (void)syntax::stack_remaining();  // the thread's bounds read here, where there is room
  makecontext(&g_foreign, &measure_on_foreign_stack, 0);
  ASSERT_EQ(swapcontext(&g_caller, &g_foreign), 0);
  EXPECT_EQ(g_on_foreign_stack, SIZE_MAX);
  EXPECT_FALSE(g_exhausted_on_foreign_stack);
}

}  // namespace
}  // namespace quarvex::robustness
