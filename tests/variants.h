// The bridge variants the simulated-compiler suites run on, and their test names.
#pragma once

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "bridge/protocol.h"
#include "simhost/way.h"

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

// Every way the engine is reached: each wire variant of the bridge, then the Cargo package's
// glue, served by the simulated compiler's glue double.
inline const std::vector<simhost::Way> kWays = [] {
  std::vector<simhost::Way> ways(std::begin(kWireVariants), std::end(kWireVariants));
  ways.push_back(simhost::Way::glue());
  return ways;
}();

inline std::string way_test_name(simhost::Way way) {
  return way.is_glue() ? "Glue" : variant_test_name(way.variant());
}

struct WayName {
  std::string operator()(const ::testing::TestParamInfo<simhost::Way>& param) const {
    return way_test_name(param.param);
  }
};

}  // namespace quarvex::testing_support

namespace quarvex::simhost {

// How a way shows in a failed test's parameter.
inline void PrintTo(const Way& way, std::ostream* out) {
  *out << testing_support::way_test_name(way);
}

}  // namespace quarvex::simhost
