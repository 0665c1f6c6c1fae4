// How much of the calling thread's stack is left. The grammar recurses once per nesting level
// of the input, and the compiler parses items on an 8 MiB stack while other hosts call macros
// on threads of their own, so the depth a parse may reach is whatever the thread has left; the
// recursive rules check it and end the parse with an error instead of overflowing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "syntax/input.h"
#include "syntax/parse_error.h"

namespace quarvex::syntax {

// What a recursive rule keeps free below itself: room for the rest of one grammar level, a
// round trip into the compiler (which may serve it on this thread) and unwinding.
inline constexpr std::size_t kParseStackReserve = std::size_t{64} * 1024;

// Bytes of the calling thread's stack below the caller's frame. The thread's stack bounds are
// read once per thread and kept.
std::size_t stack_remaining();

// The bounds of this thread's stack, read on first use. Constant-initialised, so that loading
// the plug-in runs no initialiser and reading them needs no wrapper.
struct StackBounds {
  std::uintptr_t low = 0;  // lowest usable address
  std::uintptr_t high = 0;
  bool read = false;
};
extern constinit thread_local StackBounds t_stack_bounds;

// `stack_exhausted` on a thread whose bounds are not read yet.
bool stack_exhausted_first(std::size_t reserve);

// Whether fewer than `reserve` bytes remain below the caller. Inline: every recursive rule
// asks, so the answer is a few comparisons against the caller's own frame. A stack that the
// thread's bounds do not describe (one a host switched to, as stack-growing runtimes do) has
// no known end and is never exhausted.
[[gnu::always_inline]] inline bool stack_exhausted(std::size_t reserve) {
  const StackBounds& bounds = t_stack_bounds;
  if (!bounds.read) return stack_exhausted_first(reserve);
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return here > bounds.low && here < bounds.high && here - bounds.low < reserve;
}

// The error that ends a parse nested too deep for the stack: at the next token, the opening
// delimiter when it is a group.
ParseError nesting_too_deep(const Input& in);
// The same error as a rule's result, made out of line: the error's bytes then need no room in
// the frame of a rule whose fast path is small.
template <class T>
[[gnu::cold, gnu::noinline]] Parsed<T> result_too_deep(const Input& in) {
  return nesting_too_deep(in);
}

}  // namespace quarvex::syntax
