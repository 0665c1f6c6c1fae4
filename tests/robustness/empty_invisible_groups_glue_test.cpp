// The empty-invisible-group table through every form at once, the fuzz target's checks: both
// bridge families, another variant and the Cargo glue backend (the simulated compiler's glue double) give the
// same output, and leave nothing behind.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/expansion_check.h"
#include "tests/syntax/empty_invisible_groups.h"

namespace quarvex::robustness {
namespace {

TEST(EmptyInvisibleGroups, EveryPositionExpandsAlikeThroughTheBridgeAndTheGlue) {
  for (const syntax::testing::EmptyGroupCase& c : syntax::testing::kEmptyGroupCases) {
    for (const std::string& item : {std::string(c.item), syntax::testing::nested(c.item)}) {
      fuzz::FuzzCase fuzz_case;
      fuzz_case.args_text = "xq_open";
      fuzz_case.item_text = item;
      EXPECT_EQ(fuzz::check_case(fuzz_case), "") << item;
    }
  }
}

}  // namespace
}  // namespace quarvex::robustness
