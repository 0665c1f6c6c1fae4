/*
 * Global operator new and delete go through malloc and free here, and update thread-local tallies
 * while a flag is set. expand_counting zeroes the tallies, raises the flag around the run function
 * and swaps the config's dispatch closure for one that lowers it during a request. Work on other
 * threads is therefore not counted.
 */
#include "tests/robustness/allocation_count.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

#include "bridge/run.h"

namespace quarvex::robustness {
namespace {

// Constant-initialised: operator new may run before any dynamic initialiser.
constinit thread_local bool t_counting = false;
constinit thread_local std::size_t t_allocations = 0;
constinit thread_local std::size_t t_live = 0;
constinit thread_local std::size_t t_peak = 0;

void* allocate(std::size_t size) {
  // malloc(0) may return null, which the next line would take for exhaustion, so a zero size asks
  // for one byte.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  if (t_counting) {
    ++t_allocations;
    t_live += malloc_usable_size(p);
    if (t_live > t_peak) t_peak = t_live;
  }
  return p;
}

void release(void* p) {
  if (p == nullptr) return;
  if (t_counting) {
    std::size_t size = malloc_usable_size(p);
    // A block from before counting or from a pause can be freed here without having been added.
    // With 64 bytes live, freeing such a block of 100 gives 0 instead of wrapping around.
    t_live = t_live > size ? t_live - size : 0;
  }
  std::free(p);
}

// The compiler's side of a request is not the library's: counting pauses while it runs.
struct Pausing {
  abi::Closure target;
  static abi::Buffer call(void* env, abi::Buffer request) {
    auto* self = static_cast<Pausing*>(env);
    // Only the flag changes, so the tallies carry on after the reply.
    t_counting = false;
    abi::Buffer reply = self->target.call(self->target.env, request);
    t_counting = true;
    return reply;
  }
};

}  // namespace

simhost::Expansion expand_counting(simhost::SimHost& host, std::string_view args,
                                   std::string_view item, AllocationCount& count) {
  abi::RunFunction run = run_function_for(host.variant());
  return host.call_raw(args, item, [&](abi::BridgeConfig config) {
    Pausing pausing{config.dispatch};
    // The closure points at a local, so it is valid only until this lambda returns.
    config.dispatch = abi::Closure{&Pausing::call, &pausing};
    t_allocations = t_live = t_peak = 0;
    t_counting = true;
    abi::Buffer reply = run(config);
    t_counting = false;
    count = AllocationCount{t_allocations, t_peak};
    return reply;
  });
}

}  // namespace quarvex::robustness

void* operator new(std::size_t size) {
  return quarvex::robustness::allocate(size);
}
void* operator new[](std::size_t size) {
  return quarvex::robustness::allocate(size);
}
void operator delete(void* p) noexcept {
  quarvex::robustness::release(p);
}
void operator delete[](void* p) noexcept {
  quarvex::robustness::release(p);
}
// The size is ignored, as release measures the block the way allocate did.
void operator delete(void* p, std::size_t) noexcept {
  quarvex::robustness::release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  quarvex::robustness::release(p);
}
