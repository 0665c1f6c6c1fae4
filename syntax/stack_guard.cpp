#include "syntax/stack_guard.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "host/platform.h"

namespace quarvex::syntax {
namespace {

// The bounds of this thread's stack, read on first use.
struct StackBounds {
  std::uintptr_t low = 0;  // lowest usable address
  std::uintptr_t high = 0;
  bool read = false;
};
constinit thread_local StackBounds t_stack_bounds;

}  // namespace

constinit thread_local ExhaustedRange t_exhausted_range;

namespace {

// The bounds, read on the thread's first call, with the range that the rules' test reads.
const StackBounds& thread_bounds(std::uintptr_t here) {
  if (!t_stack_bounds.read) {
    const platform::StackBounds known = platform::current_thread_stack(here);
    const StackBounds bounds{known.low, known.high, true};
    t_stack_bounds = bounds;
    // The addresses above `low` and below both `high` and `low + kParseStackReserve`; none
    // when the bounds are unknown.
    ExhaustedRange range{0, 0};
    if (bounds.high > bounds.low) {
      range.floor = bounds.low + 1;
      range.size = std::min<std::uintptr_t>(bounds.high - bounds.low, kParseStackReserve) - 1;
    }
    t_exhausted_range = range;
  }
  return t_stack_bounds;
}

// Bytes left below `here`; a stack the thread's bounds do not describe (one a host switched
// to, as stack-growing runtimes do) has no known end: count nothing as exhausted rather than
// refuse all input.
std::size_t remaining_at(std::uintptr_t here) {
  const StackBounds& bounds = thread_bounds(here);
  if (here <= bounds.low || here >= bounds.high) return SIZE_MAX;
  return here - bounds.low;
}

}  // namespace

// Not inlined, so that the frame address is the caller's stack depth, not a fake stack's.
[[gnu::noinline]] std::size_t stack_remaining() {
#if defined(_MSC_VER) && !defined(__clang__)
  return remaining_at(platform::stack_position());
#else
  return remaining_at(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
#endif
}

bool stack_exhausted_at(std::uintptr_t here, std::size_t reserve) {
  return remaining_at(here) < reserve;
}

ParseError nesting_too_deep(const Input& in) {
  return ParseError(in.span(), MessageKind::NestingTooDeep);
}

}  // namespace quarvex::syntax
