// The simulated compiler counts `into_trees` of groups by the group, not by handle: a clone of
// a group's stream, or the group received again with its parent, holds the same trees, and
// fetching them a second time shows as a repeated fetch. The input streams are no groups.
#include <gtest/gtest.h>

#include <vector>

#include "host/token_model.h"
#include "simhost/sim_host.h"

namespace quarvex::simhost {
namespace {

class FetchCount : public ::testing::TestWithParam<host::Family> {};

// Fetches the trees of every group of `trees`.
void fetch_groups(std::vector<host::TokenTree>& trees) {
  for (host::TokenTree& t : trees) {
    if (t.is_group()) (void)t.group().take_stream().into_trees();
  }
}

TEST_P(FetchCount, DistinctTreesAreCountedOnceEach) {
  SimHost host(GetParam());
  Expansion e =
      host.with_call("a", "f(x) [y] {}", [](host::TokenStream args, host::TokenStream item) {
        (void)std::move(args).into_trees();
        std::vector<host::TokenTree> trees = std::move(item).into_trees();
        fetch_groups(trees);
        return host::TokenStream();
      });
  EXPECT_TRUE(e.faults.empty()) << ::testing::PrintToString(e.faults);
  EXPECT_EQ(e.stats.into_trees, 5);
  EXPECT_EQ(e.stats.repeated_group_fetches, 0);
}

TEST_P(FetchCount, AClonedGroupStreamFetchedAgainIsARepeat) {
  SimHost host(GetParam());
  Expansion e = host.with_call("a", "f(x)", [](host::TokenStream, host::TokenStream item) {
    std::vector<host::TokenTree> trees = std::move(item).into_trees();
    host::TokenStream copy = trees[1].group().stream().clone();
    (void)trees[1].group().take_stream().into_trees();
    (void)std::move(copy).into_trees();
    return host::TokenStream();
  });
  EXPECT_TRUE(e.faults.empty()) << ::testing::PrintToString(e.faults);
  EXPECT_EQ(e.stats.into_trees, 3);
  EXPECT_EQ(e.stats.repeated_group_fetches, 1);
}

TEST_P(FetchCount, AGroupReceivedAgainWithItsParentIsARepeat) {
  SimHost host(GetParam());
  Expansion e = host.with_call("a", "f(x)", [](host::TokenStream, host::TokenStream item) {
    host::TokenStream copy = item.clone();
    std::vector<host::TokenTree> first = std::move(item).into_trees();
    std::vector<host::TokenTree> second = std::move(copy).into_trees();  // not a group
    fetch_groups(first);
    fetch_groups(second);  // the same group's trees once more
    return host::TokenStream();
  });
  EXPECT_TRUE(e.faults.empty()) << ::testing::PrintToString(e.faults);
  EXPECT_EQ(e.stats.into_trees, 4);
  EXPECT_EQ(e.stats.repeated_group_fetches, 1);
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, FetchCount,
                         ::testing::Values(host::Family::Flat, host::Family::Grouped));

}  // namespace
}  // namespace quarvex::simhost
