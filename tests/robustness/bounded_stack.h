// Threads with a stack of a chosen size, and calls of the run function on them: the compiler
// parses on an 8 MiB stack and other hosts call macros on threads of their own. The simulated
// compiler serves the requests of such a call on the thread that started it, as the
// compiler's cross-thread strategy does, so that only the library's stack use is measured.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "bridge/protocol.h"
#include "simhost/sim_host.h"

namespace quarvex::robustness {

inline constexpr std::size_t kKiB = 1024;
inline constexpr std::size_t kMiB = 1024 * kKiB;

// Runs `body` on a new thread with a stack of `stack_bytes` and waits for it.
void run_on_stack(std::size_t stack_bytes, const std::function<void()>& body);

// Expands `args` and `item` (as `SimHost::call_raw` lexes them) through the family's run
// function called on a thread with a stack of `stack_bytes` (below it a guard page).
// `stack_used`, when given, receives the most of it that the call used: the stack is filled
// with a pattern first, and whatever no longer holds it was touched.
simhost::Expansion expand_on_stack(simhost::SimHost& host, std::size_t stack_bytes,
                                   std::string_view args, std::string_view item,
                                   std::size_t* stack_used = nullptr);

}  // namespace quarvex::robustness
