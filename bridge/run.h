// The run function: what the compiler calls once per use of the attribute.
#pragma once

#include "bridge/abi.h"
#include "bridge/protocol.h"
#include "host/token_model.h"
#include "src/corresponds.h"

namespace quarvex {

// Serves one call in the given bridge variant. Never throws: every panic becomes a failure
// reply; exhausted memory ends the process.
abi::Buffer run_attribute(host::Variant variant, abi::BridgeConfig config) noexcept;

// The same for any attribute function: a test seam for driving the token model inside a call.
abi::Buffer run_macro(host::Variant variant, abi::BridgeConfig config,
                      AttributeMacro expand) noexcept;
inline abi::Buffer run_macro(host::Family family, abi::BridgeConfig config,
                             AttributeMacro expand) noexcept {
  return run_macro(host::default_variant(family), config, expand);
}

// The run function the compiler calls, one per variant.
extern "C" {
#define QUARVEX_VARIANT(enumerator, ...) \
  abi::Buffer quarvex_run_##enumerator(abi::BridgeConfig config);
#define QUARVEX_UNSUPPORTED_FROM(...)
#include "bridge/variants.def"
#undef QUARVEX_VARIANT
#undef QUARVEX_UNSUPPORTED_FROM
}

constexpr abi::RunFunction run_function_for(host::Variant variant) {
  switch (variant) {
#define QUARVEX_VARIANT(enumerator, ...) \
  case host::Variant::enumerator:        \
    return &quarvex_run_##enumerator;
#define QUARVEX_UNSUPPORTED_FROM(...)
#include "bridge/variants.def"
#undef QUARVEX_VARIANT
#undef QUARVEX_UNSUPPORTED_FROM
  }
  return nullptr;
}

// The run function of a family's default variant.
constexpr abi::RunFunction run_function_for(host::Family family) {
  return run_function_for(host::default_variant(family));
}

}  // namespace quarvex
