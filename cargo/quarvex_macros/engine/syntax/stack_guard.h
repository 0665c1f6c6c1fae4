// How much of the calling thread's stack is left. The grammar recurses once per nesting level
// of the input, and the compiler parses items on an 8 MiB stack while other hosts call macros
// on threads of their own, so the depth a parse may reach is whatever the thread has left; the
// recursive rules check it and end the parse with an error instead of overflowing.
#pragma once

#include <cstddef>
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

// Whether fewer than `reserve` bytes remain below the caller.
bool stack_exhausted(std::size_t reserve);

// The error that ends a parse nested too deep for the stack: at the next token, the opening
// delimiter when it is a group.
ParseError nesting_too_deep(const Input& in);

}  // namespace quarvex::syntax
