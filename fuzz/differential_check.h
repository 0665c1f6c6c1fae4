// The library against a baseline revision of it: both expand the same case on both bridge families
// and must agree on everything the compiler sees (fuzz build only).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_case.h"

namespace quarvex::fuzz {

// What differs between the two expansions of the case, empty when nothing does: the reply,
// the output, the messages and their spans, protocol faults, streams left undropped.
std::string compare_with_baseline(const FuzzCase& c);

}  // namespace quarvex::fuzz
