// An empty invisible group in every position of an expression, a pattern, a type and a
// statement (tests/syntax/empty_invisible_groups.h), alone and nested: nothing read outside the
// level that holds it (the address sanitizer and the token buffer's bounds assertion watch), the
// same outcome on every variant and through the glue, and a function that parses comes back exactly
// as it came in.
#include <gtest/gtest.h>

#include <string>

#include "tests/syntax/empty_invisible_groups.h"
#include "tests/syntax/parser_harness.h"
#include "tests/variants.h"

namespace quarvex::syntax {
namespace {

using testing::kEmptyGroupCases;
using testing::nested;

class EmptyInvisibleGroups : public ::testing::TestWithParam<simhost::Way> {};

TEST_P(EmptyInvisibleGroups, EveryPositionReadsWithinItsLevel) {
  for (const testing::EmptyGroupCase& c : kEmptyGroupCases) {
    for (const std::string& item : {std::string(c.item), nested(c.item)}) {
      SCOPED_TRACE(item);
      simhost::SimHost host(GetParam(), {.invisible_groups = true});
      simhost::Expansion parsed = testing::parse_in_call(host, "xq_open", item);
      EXPECT_TRUE(parsed.faults.empty()) << ::testing::PrintToString(parsed.faults);
      EXPECT_EQ(parsed.live_streams_at_end, 0u);
      if (c.error == nullptr) {
        ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0].message;
        EXPECT_EQ(parsed.output_dump, testing::item_as_given(host, item).output_dump);
      } else {
        ASSERT_EQ(parsed.errors.size(), 1u) << parsed.output;
        EXPECT_EQ(parsed.errors[0].message, c.error);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, EmptyInvisibleGroups,
                         ::testing::ValuesIn(testing_support::kWays), testing_support::WayName());

}  // namespace
}  // namespace quarvex::syntax
