// The entry point's machinery for any attribute function: `quarvex_glue_expand` runs the
// `corresponds` expansion through it, and the simulated compiler's glue double drives the
// token model through it in tests.
#pragma once

#include <cstdint>

#include "glue/glue_abi.h"
#include "host/token_model.h"
#include "src/corresponds.h"

namespace quarvex {

// Runs `expand` on the streams `args` and `item` of `host` with the glue backend current.
// Never throws: a panic comes back as a failure with its text; exhausted memory ends the
// process.
quarvex_glue_result run_glue_macro(const quarvex_glue_host& host, std::uint32_t args,
                                   std::uint32_t item, AttributeMacro expand) noexcept;

}  // namespace quarvex
