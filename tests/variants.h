// The bridge variants the simulated-compiler suites run on, and their test names.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bridge/protocol.h"

namespace quarvex::testing_support {

// Every variant that differs on the wire. 1.82 differs from 1.84 only in the declaration
// entry's Client record, which the link tests read for every variant.
inline constexpr host::Variant kWireVariants[] = {
    host::Variant::Rustc1_84,      host::Variant::Rustc1_88, host::Variant::Rustc1_92,
    host::Variant::Rustc1_95Early, host::Variant::Rustc1_95,
};

inline std::string variant_test_name(host::Variant variant) {
  switch (variant) {
    case host::Variant::Rustc1_82:
      return "Rustc1_82";
    case host::Variant::Rustc1_84:
      return "Rustc1_84";
    case host::Variant::Rustc1_88:
      return "Rustc1_88";
    case host::Variant::Rustc1_92:
      return "Rustc1_92";
    case host::Variant::Rustc1_95Early:
      return "Rustc1_95Early";
    case host::Variant::Rustc1_95:
      return "Rustc1_95";
  }
  return "Unknown";
}

struct VariantName {
  std::string operator()(const ::testing::TestParamInfo<host::Variant>& param) const {
    return variant_test_name(param.param);
  }
};

}  // namespace quarvex::testing_support
