// Tests that run under a user-mode emulator (qemu-user; scripts/cross-test.sh sets
// QUARVEX_TESTS_EMULATED): there the test binary cannot start itself again, and the process's
// address space is the emulator's.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace quarvex::testing_support {

inline bool running_emulated() {
  return std::getenv("QUARVEX_TESTS_EMULATED") != nullptr;
}

// Death tests whose child runs the test binary anew ("threadsafe"), as the process has
// threads; under an emulator the child runs on from the fork instead.
inline void use_threadsafe_death_tests() {
  if (!running_emulated()) GTEST_FLAG_SET(death_test_style, "threadsafe");
}

}  // namespace quarvex::testing_support
