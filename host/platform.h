// What the engine needs to know of the system it runs on, each fact in one place: where the
// calling thread's stack ends, whether it is the process's main thread and what it is called,
// and where the stack pointer stands. Nothing else in the engine asks the system.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace quarvex::platform {

// The calling thread's usable stack, [low, high); both 0 when the system does not tell.
struct StackBounds {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
};

// Where a system that does not report a thread's stack is assumed to end: this far below the
// frame of the thread's first question. Small enough for the secondary threads of every
// system (the smallest default is 128 KiB), so that deep nesting ends in an error there
// rather than in an overflow; a host that gives its threads more merely nests less deep.
inline constexpr std::size_t kAssumedStack = std::size_t{128} * 1024;

// The calling thread's stack, from the system (Linux, Apple, Windows), or else assumed from
// `here`, the caller's frame: `kAssumedStack` below it and as much above.
StackBounds current_thread_stack(std::uintptr_t here);

// Whether the calling thread is the one the process started on.
bool is_main_thread();

// The calling thread's name into `out` (of `size` bytes, NUL-terminated); false when the
// system gives it none.
bool current_thread_name(char* out, std::size_t size);

// The stack pointer: where the caller's frame ends. Read without a frame pointer, which
// `__builtin_frame_address` would make every function that asks set up.
#if defined(_MSC_VER) && !defined(__clang__)
__forceinline std::uintptr_t stack_position() {
  return reinterpret_cast<std::uintptr_t>(_AddressOfReturnAddress());
}
#else
[[gnu::always_inline]] inline std::uintptr_t stack_position() {
#if defined(__x86_64__)
  std::uintptr_t sp;
  asm("mov %%rsp, %0" : "=r"(sp));
  return sp;
#elif defined(__aarch64__)
  std::uintptr_t sp;
  asm("mov %0, sp" : "=r"(sp));
  return sp;
#else
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#endif
}
#endif

}  // namespace quarvex::platform
