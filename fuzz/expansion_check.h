// The properties every expansion must have, whatever the input: checked on both bridge
// families for one fuzz case.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_case.h"

namespace quarvex::fuzz {

// Expands the case through the exported run function of each bridge family, and through the
// Cargo package's glue entry point (the simulated compiler's glue double), and gives what
// went wrong, empty when nothing did: a protocol fault, a leaked stream or buffer, a failure
// reply, an error result that is not exactly one `compile_error!`, a success that is not the
// input with the three documentation attributes inserted, or families (the glue too) that
// disagree.
std::string check_case(const FuzzCase& c);

inline std::string check_bytes(std::span<const std::uint8_t> bytes) {
  return check_case(decode_case(bytes));
}

}  // namespace quarvex::fuzz
