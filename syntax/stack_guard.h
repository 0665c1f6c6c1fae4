// How much of the calling thread's stack is left. The grammar recurses once per nesting level
// of the input, and the compiler parses items on an 8 MiB stack while other hosts call macros
// on threads of their own, so the depth a parse may reach is whatever the thread has left; the
// recursive rules check it and end the parse with an error instead of overflowing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/platform.h"
#include "syntax/always_inline.h"
#include "syntax/input.h"
#include "syntax/parse_error.h"

namespace quarvex::syntax {

// What a recursive rule keeps free below itself: room for the rest of one grammar level, a
// round trip into the compiler (which may serve it on this thread) and unwinding.
inline constexpr std::size_t kParseStackReserve = std::size_t{64} * 1024;

// Bytes of the calling thread's stack below the caller's frame. The thread's stack bounds are
// read once per thread and kept.
std::size_t stack_remaining();

// The addresses of this thread's stack where less than `kParseStackReserve` is left below, as
// the one range a rule's test compares with: from `floor` on, fewer than `size` bytes. Until
// the thread's bounds are read the range is every address, so that the first test reads them;
// where the bounds are unknown it is empty. Constant-initialised, so that loading the plug-in
// runs no initialiser and reading it needs no wrapper.
struct ExhaustedRange {
  std::uintptr_t floor = 0;  // one above the lowest usable address
  std::uintptr_t size = UINTPTR_MAX;
};
extern constinit thread_local ExhaustedRange t_exhausted_range;

// The exact test at `here`, where the range says the stack may be exhausted (or the bounds are
// not read yet): out of line, as it is taken only near the stack's end.
bool stack_exhausted_at(std::uintptr_t here, std::size_t reserve);

// Whether fewer than `reserve` bytes remain below the caller. Inline: every recursive rule
// asks, so the answer is one comparison of the stack pointer with the thread's range. A stack
// that the thread's bounds do not describe (one a host switched to, as stack-growing runtimes
// do) has no known end and is never exhausted.
QUARVEX_ALWAYS_INLINE inline bool stack_exhausted(std::size_t reserve) {
  const std::uintptr_t here = platform::stack_position();
  // The range covers the reserve of the rules; a larger one is tested exactly.
  if (reserve > kParseStackReserve) return stack_exhausted_at(here, reserve);
  const ExhaustedRange& range = t_exhausted_range;
  if (here - range.floor >= range.size) [[likely]]
    return false;
  return stack_exhausted_at(here, reserve);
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
