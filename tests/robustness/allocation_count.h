// Counting the library's own heap use during a call: operator new and delete are replaced in
// the binary that links this, and count only while the calling thread runs library code
// (between the run function's start and end, minus the compiler's work inside requests).
#pragma once

#include <cstddef>
#include <string_view>

#include "simhost/sim_host.h"

namespace quarvex::robustness {

struct AllocationCount {
  std::size_t allocations = 0;
  std::size_t peak_bytes = 0;  // most held at once, as malloc_usable_size counts them
};

// Expands the two sources through the family's run function on this thread, counting the
// library's allocations.
simhost::Expansion expand_counting(simhost::SimHost& host, std::string_view args,
                                   std::string_view item, AllocationCount& count);

}  // namespace quarvex::robustness
