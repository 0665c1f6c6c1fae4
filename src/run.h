// The run function: what the compiler calls once per use of the attribute.
#pragma once

#include "host/abi.h"
#include "host/protocol.h"
#include "host/token_model.h"

namespace quarvex {

// Serves one call in the given bridge family. Never throws: every panic becomes a failure
// reply; exhausted memory ends the process.
abi::Buffer run_attribute(host::Family family, abi::BridgeConfig config) noexcept;

// The same for any attribute function: a test seam for driving the token model inside a call.
using AttributeMacro = host::TokenStream (*)(host::TokenStream args, host::TokenStream item);
abi::Buffer run_macro(host::Family family, abi::BridgeConfig config,
                      AttributeMacro expand) noexcept;

extern "C" {
abi::Buffer quarvex_run_grouped(abi::BridgeConfig config);
abi::Buffer quarvex_run_flat(abi::BridgeConfig config);
}

}  // namespace quarvex
