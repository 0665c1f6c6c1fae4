// The run function: what the compiler calls once per use of the attribute.
#pragma once

#include "bridge/abi.h"
#include "bridge/protocol.h"
#include "host/token_model.h"

namespace quarvex {

// Serves one call in the given bridge variant. Never throws: every panic becomes a failure
// reply; exhausted memory ends the process.
abi::Buffer run_attribute(host::Variant variant, abi::BridgeConfig config) noexcept;

// The same for any attribute function: a test seam for driving the token model inside a call.
using AttributeMacro = host::TokenStream (*)(host::TokenStream args, host::TokenStream item);
abi::Buffer run_macro(host::Variant variant, abi::BridgeConfig config,
                      AttributeMacro expand) noexcept;
inline abi::Buffer run_macro(host::Family family, abi::BridgeConfig config,
                             AttributeMacro expand) noexcept {
  return run_macro(host::default_variant(family), config, expand);
}

// The run function the compiler calls, one per variant (1.82 and 1.84 differ only in the
// Client record and share one).
extern "C" {
abi::Buffer quarvex_run_1_84(abi::BridgeConfig config);
abi::Buffer quarvex_run_1_88(abi::BridgeConfig config);
abi::Buffer quarvex_run_1_92(abi::BridgeConfig config);
abi::Buffer quarvex_run_1_95_early(abi::BridgeConfig config);
abi::Buffer quarvex_run_1_95(abi::BridgeConfig config);
}

constexpr abi::RunFunction run_function_for(host::Variant variant) {
  switch (variant) {
    case host::Variant::Rustc1_82:
    case host::Variant::Rustc1_84:
      return &quarvex_run_1_84;
    case host::Variant::Rustc1_88:
      return &quarvex_run_1_88;
    case host::Variant::Rustc1_92:
      return &quarvex_run_1_92;
    case host::Variant::Rustc1_95Early:
      return &quarvex_run_1_95_early;
    case host::Variant::Rustc1_95:
      return &quarvex_run_1_95;
  }
  return nullptr;
}

// The run function of a family's default variant.
constexpr abi::RunFunction run_function_for(host::Family family) {
  return family == host::Family::Grouped ? &quarvex_run_1_84 : &quarvex_run_1_95;
}

}  // namespace quarvex
