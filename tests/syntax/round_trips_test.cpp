// What the parser costs in round trips to the compiler: groups it does not analyse (macro
// arguments, attribute arguments, groups it only steps over) are never fetched, so their
// contents cost nothing.
#include <gtest/gtest.h>

#include "tests/syntax/parser_harness.h"

namespace quarvex::syntax {
namespace {

int round_trips(std::string_view item) {
  simhost::SimHost host(host::Family::Flat);
  simhost::Expansion e = testing::parse_in_call(host, "x", item);
  EXPECT_TRUE(e.errors.empty()) << item;
  EXPECT_TRUE(e.faults.empty()) << item;
  EXPECT_EQ(e.live_streams_at_end, 0u) << item;
  EXPECT_EQ(e.stats.repeated_group_fetches, 0) << item;
  return e.stats.round_trips;
}

TEST(RoundTrips, UnanalysedGroupsCostTheSameWhateverTheyHold) {
  EXPECT_EQ(round_trips("#[derive(A)] fn f() { m!(a); }"),
            round_trips("#[derive(A, (B), [C], {D})] fn f() { m!(a (b (c)) [d] {e}); }"));
  EXPECT_EQ(round_trips("#[doc(hidden)] fn f() {}"),
            round_trips("#[doc(alias = \"x\", (y), [z])] fn f() {}"));
}

TEST(RoundTrips, EachAnalysedGroupIsFetchedOnce) {
  // Two more groups entered (the call's and the array's parentheses and brackets) cost the
  // same as the first pair: nothing is fetched twice, whatever the lookahead peeked at.
  int one = round_trips("fn f() { g(1); }");
  int two = round_trips("fn f() { g(1); [2]; }");
  int three = round_trips("fn f() { g(1); [2]; (3); }");
  EXPECT_GT(two, one);
  EXPECT_EQ(three - two, two - one);
}

TEST(Printing, AnInvisibleGroupSplitBetweenPartsIsOpenedUp) {
  simhost::SimHost host(host::Family::Flat, {.invisible_groups = true});
  simhost::Expansion e = testing::parse_in_call(host, "x", "«#[a] pub» fn f() {}");
  ASSERT_TRUE(e.errors.empty());
  EXPECT_EQ(e.output, "# [a] pub fn f () {}");
  EXPECT_EQ(e.output_dump.find("Group None"), std::string::npos) << e.output_dump;
}

}  // namespace
}  // namespace quarvex::syntax
