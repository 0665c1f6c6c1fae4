#include "syntax/stack_guard.h"

#include <pthread.h>

#include <cstdint>
#include <string>

namespace quarvex::syntax {
namespace {

// The lowest usable address of this thread's stack; 0 until read, 1 when the bounds are
// unknown (then nothing is ever counted as exhausted). Constant-initialised, so that loading
// the plug-in runs no initialiser.
constinit thread_local std::uintptr_t t_stack_low = 0;

std::uintptr_t read_stack_low() {
  std::uintptr_t low = 1;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return low;
  void* base = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attr, &base, &size) == 0 && base != nullptr) {
    low = reinterpret_cast<std::uintptr_t>(base);
  }
  pthread_attr_destroy(&attr);
  return low;
}

std::uintptr_t stack_low() {
  if (t_stack_low == 0) t_stack_low = read_stack_low();
  return t_stack_low;
}

}  // namespace

// Not inlined, so that the frame address is the caller's stack depth, not a fake stack's.
__attribute__((noinline)) std::size_t stack_remaining() {
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  std::uintptr_t low = stack_low();
  if (low == 1) return SIZE_MAX;
  return here > low ? here - low : 0;
}

bool stack_exhausted(std::size_t reserve) {
  return stack_remaining() < reserve;
}

ParseError nesting_too_deep(const Input& in) {
  return ParseError(in.span(), std::string(kNestingTooDeep));
}

}  // namespace quarvex::syntax
