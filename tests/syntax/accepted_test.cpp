// Functions the parser must accept, handed back token for token as they came in (kinds,
// texts, spacing, spans, delimiters), and accepted by the machine's rustc too.
#include <gtest/gtest.h>

#include <vector>

#include "tests/syntax/accepted_items.h"
#include "tests/syntax/parser_harness.h"
#include "tests/syntax/rustc_accepts.h"
#include "tests/variants.h"

namespace quarvex::syntax {
namespace {

class Accepted : public ::testing::TestWithParam<simhost::Way> {};

TEST_P(Accepted, FunctionsComeBackExactlyAsTheyCameIn) {
  std::vector<AcceptedItem> all(std::begin(kAcceptedItems), std::end(kAcceptedItems));
  all.insert(all.end(), std::begin(kAcceptedGatedItems), std::end(kAcceptedGatedItems));
  all.insert(all.end(), std::begin(kAcceptedBeyondRustc), std::end(kAcceptedBeyondRustc));
  for (const AcceptedItem& c : all) {
    SCOPED_TRACE(c.item);
    simhost::SimHost host(GetParam(), {.invisible_groups = c.invisible_groups});
    simhost::Expansion parsed = testing::parse_in_call(host, c.args, c.item);
    EXPECT_TRUE(parsed.faults.empty()) << ::testing::PrintToString(parsed.faults);
    ASSERT_TRUE(parsed.errors.empty())
        << parsed.errors[0].message << " at " << parsed.errors[0].first.start.line << ":"
        << parsed.errors[0].first.start.column;
    simhost::Expansion original = testing::item_as_given(host, c.item);
    EXPECT_EQ(parsed.output_dump, original.output_dump);
    // Nothing held back: every handle was printed or released.
    EXPECT_EQ(parsed.live_streams_at_end, 0u);
  }
}

TEST_P(Accepted, FailedReadsReleaseWhatTheyHeld) {
  simhost::SimHost host(GetParam());
  simhost::Expansion e =
      testing::parse_in_call(host, "x", "#[a(b)] #[c] struct S { f: (u8, [u8; 2]) }");
  ASSERT_EQ(e.errors.size(), 1u);
  EXPECT_EQ(e.live_streams_at_end, 0u);
  EXPECT_TRUE(e.faults.empty());
}

INSTANTIATE_TEST_SUITE_P(Variants, Accepted, ::testing::ValuesIn(testing_support::kWays),
                         testing_support::WayName());

// The same inputs compiled by rustc, each item switched off by `#[cfg(any())]` so that only the
// parser of the compiler judges it.
TEST(AcceptedByRustc, EveryAcceptedItemParsesWithTheCompiler) {
  if (!testing::rustc_installed()) GTEST_SKIP() << "rustc is not installed";
  std::vector<testing::ItemForRustc> items;
  for (const AcceptedItem& c : kAcceptedItems) items.push_back({.label = "", .text = c.item});
  EXPECT_TRUE(testing::rustc_parses("accepted", items));
  std::vector<testing::ItemForRustc> gated;
  for (const AcceptedItem& c : kAcceptedGatedItems) gated.push_back({.label = "", .text = c.item});
  EXPECT_TRUE(testing::rustc_parses("accepted_gated", gated, kGatedFeatures));
}

}  // namespace
}  // namespace quarvex::syntax
