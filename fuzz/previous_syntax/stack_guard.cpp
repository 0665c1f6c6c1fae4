#include "fuzz/previous_syntax/stack_guard.h"

#include <pthread.h>

#include <cstdint>
#include <string>

namespace quarvex::previous_syntax {
namespace {

StackBounds read_bounds() {
  StackBounds bounds;
  bounds.read = true;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return bounds;
  void* base = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attr, &base, &size) == 0 && base != nullptr) {
    bounds.low = reinterpret_cast<std::uintptr_t>(base);
    bounds.high = bounds.low + size;
  }
  pthread_attr_destroy(&attr);
  return bounds;
}

}  // namespace

constinit thread_local StackBounds t_stack_bounds;

// Not inlined, so that the frame address is the caller's stack depth, not a fake stack's.
__attribute__((noinline)) std::size_t stack_remaining() {
  if (!t_stack_bounds.read) t_stack_bounds = read_bounds();
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  // A stack the thread's bounds do not describe (one a host switched to, as stack-growing
  // runtimes do) has no known end: count nothing as exhausted rather than refuse all input.
  if (here <= t_stack_bounds.low || here >= t_stack_bounds.high) return SIZE_MAX;
  return here - t_stack_bounds.low;
}

bool stack_exhausted_first(std::size_t reserve) {
  return stack_remaining() < reserve;
}

ParseError nesting_too_deep(const Input& in) {
  return ParseError(in.span(), MessageKind::NestingTooDeep);
}

}  // namespace quarvex::previous_syntax
