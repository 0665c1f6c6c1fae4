// The bridge variants the simulated-compiler suites run on, and their test names, from the
// variants' table.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "bridge/protocol.h"
#include "simhost/way.h"

namespace quarvex::testing_support {
namespace variant_rows {

// What tells two variants apart on the wire; the Client record and its counters are read by
// the link tests for every variant instead.
enum Word { Grouped, Flat, Reversed, Ordered, Text, Bare };
struct Row {
  host::Variant variant;
  const char* test_name;
  Word family;
  int symbol_group;
  Word arguments;
  Word parse_failures;
};

inline constexpr Row kRows[] = {
#define QUARVEX_VARIANT(enumerator, name, first, last, family, symbol_group, arguments, record, \
                        counters, parse_failures, ...)                                          \
  {host::Variant::enumerator, #enumerator, family, symbol_group, arguments, parse_failures},
#define QUARVEX_UNSUPPORTED_FROM(...)
#include "bridge/variants.def"
#undef QUARVEX_VARIANT
#undef QUARVEX_UNSUPPORTED_FROM
};

constexpr bool same_wire(const Row& a, const Row& b) {
  return a.family == b.family && a.symbol_group == b.symbol_group && a.arguments == b.arguments &&
         a.parse_failures == b.parse_failures;
}

// A variant whose wire equals its predecessor's is covered by that one's suites.
constexpr bool differs_on_wire(std::size_t i) {
  return i == 0 || !same_wire(kRows[i], kRows[i - 1]);
}

constexpr std::size_t wire_variant_count() {
  std::size_t count = 0;
  for (std::size_t i = 0; i < std::size(kRows); ++i) count += differs_on_wire(i) ? 1 : 0;
  return count;
}

// The last variant of each run of equal wires: the one of more releases in its run.
constexpr std::array<host::Variant, wire_variant_count()> wire_variants() {
  std::array<host::Variant, wire_variant_count()> out{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (i + 1 == std::size(kRows) || differs_on_wire(i + 1)) out[n++] = kRows[i].variant;
  }
  return out;
}

}  // namespace variant_rows

static_assert(std::size(variant_rows::kRows) == host::kVariantCount);

// Every variant that differs on the wire.
inline constexpr auto kWireVariants = variant_rows::wire_variants();

inline std::string variant_test_name(host::Variant variant) {
  for (const auto& row : variant_rows::kRows) {
    if (row.variant == variant) return row.test_name;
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
