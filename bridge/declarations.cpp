// The plug-in's exported face: the declarations table that the compiler finds by name, with
// its one entry for the attribute `corresponds`, and the handle counters the compiler draws
// handle numbers from. Everything here is constant-initialised, so loading the library runs
// no code of its own, and the table's relocations become read-only once they are applied.
#include <string_view>

#include "bridge/abi.h"
#include "quarvex/host_compiler.h"
#include "quarvex/plugin_symbols.h"
#include "bridge/run.h"

namespace quarvex {
namespace {

constexpr host::Variant variant = host::Variant::QUARVEX_HOST_VARIANT;
constexpr abi::RunFunction run = run_function_for(variant);

// The compiler touches only its own counters at its own offsets.
#if QUARVEX_HOST_HANDLE_COUNTERS == 4
using HandleCounters = abi::GroupedHandleCounters;
constinit HandleCounters handle_counters{1, 1, 1, 1};
#elif QUARVEX_HOST_HANDLE_COUNTERS == 3
using HandleCounters = abi::GroupedNoSourceFileHandleCounters;
constinit HandleCounters handle_counters{1, 1, 1};
#else
using HandleCounters = abi::FlatHandleCounters;
constinit HandleCounters handle_counters{1, 1};
#endif

#if QUARVEX_HOST_COUNTERS_GETTER
// Called by the compiler at the start of every expansion.
extern "C" void* handle_counters_getter() {
  return &handle_counters;
}
#endif

constexpr std::string_view attribute_name = "corresponds";
constexpr std::uint32_t attribute_tag = 1;

constinit const abi::ProcMacroAttr entries[] = {{
    .tag = attribute_tag,
    .name = {attribute_name.data(), attribute_name.size()},
#if QUARVEX_HOST_COUNTERS_GETTER
    .client = {.handle_counters = {.getter = &handle_counters_getter}, .run = run},
#else
    .client = {.handle_counters = {.address = &handle_counters}, .run = run},
#endif
    .reserved = {nullptr, nullptr},
}};

}  // namespace

// Exported under the name derived from the crate id in the metadata; the only data symbol
// the compiler looks up.
[[gnu::visibility("default")]] extern const abi::ProcMacroSlice declarations __asm__(
    QUARVEX_DECLS_SYMBOL);
constinit const abi::ProcMacroSlice declarations = {entries, std::size(entries)};

}  // namespace quarvex
