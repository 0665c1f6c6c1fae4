// Buffers the simulated compiler allocates, with its own grow and free functions as the ABI
// wants. Every live buffer is registered with the expansion that made it, so that a leak, a
// double free or a buffer grown through the wrong functions shows up as a fault. The
// registry is process-wide because the two functions get no context but the buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bridge/abi.h"

namespace quarvex::simhost::sim_buffers {

// A fresh id for an expansion's buffers.
std::uint64_t new_owner();

// A new buffer holding `bytes`, owned by `owner`, created with the simulated compiler's
// `reserve` and `drop`.
abi::Buffer make(std::uint64_t owner, std::span<const std::uint8_t> bytes);

// Buffers of `owner` that are still allocated.
std::size_t live(std::uint64_t owner);

// Misuse seen inside `reserve`/`drop` (unknown or already freed buffers) since the last call.
std::vector<std::string> take_faults();

// Whether a buffer carries the simulated compiler's functions.
bool is_ours(const abi::Buffer& buffer);

}  // namespace quarvex::simhost::sim_buffers
