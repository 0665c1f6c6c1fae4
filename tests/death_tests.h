// The style of the death tests: the child runs the test binary anew ("threadsafe"), as the
// process has threads, unless QUARVEX_DEATH_TESTS_FORK is set: under a user-mode emulator
// the binary cannot start itself, so the child then runs on from the fork.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace quarvex::testing_support {

inline void use_threadsafe_death_tests() {
  if (std::getenv("QUARVEX_DEATH_TESTS_FORK") == nullptr) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
}

}  // namespace quarvex::testing_support
