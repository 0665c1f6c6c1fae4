// The error tokens' hygiene: every token keeps the source location of its end of the range
// and takes the macro's mixed-site context, so that `::core` resolves in any edition of the
// user's crate and the compiler still joins both ends into one range; a host that gives no
// hygiene keeps the locations all the same.
#include <gtest/gtest.h>

#include "simhost/sim_host.h"
#include "tests/variants.h"

namespace quarvex {
namespace {

using simhost::Position;
using simhost::SimHost;
using simhost::SyntaxContext;

struct Case {
  const char* name;
  const char* source;
  const char* message;
  Position first_start, last_end;
};
constexpr Case kCases[] = {
    {"at the call site",
     "#[corresponds]\nfn f() {}",
     "unexpected end of input, expected identifier",
     {1, 1},
     {1, 15}},
    {"at one source token",
     "#[corresponds(a, b)]\nfn f() {}",
     "unexpected token",
     {1, 16},
     {1, 17}},
    {"at one token of the item",
     "#[corresponds(stat)]\nstruct Stat;",
     "expected `fn`",
     {2, 1},
     {2, 7}},
    {"over a range",
     "#[corresponds(a)]\nfn f(x: impl 'static) {}",
     "at least one trait must be specified",
     {2, 9},
     {2, 21}},
};

// The one error of `e` has `c`'s message and range.
void expect_error_of(const simhost::Expansion& e, const Case& c) {
  EXPECT_TRUE(e.faults.empty()) << testing::PrintToString(e.faults);
  ASSERT_EQ(e.errors.size(), 1u) << e.output;
  EXPECT_EQ(e.errors[0].message, c.message);
  EXPECT_EQ(e.errors[0].first.start, c.first_start);
  EXPECT_EQ(e.errors[0].last.end, c.last_end);
}

class ErrorTokens : public testing::TestWithParam<simhost::Way> {};

TEST_P(ErrorTokens, KeepTheirLocationsAndTakeTheMixedSiteContext) {
  SimHost host(GetParam());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    simhost::Expansion e = host.expand(c.source);
    expect_error_of(e, c);
    if (e.errors.empty()) continue;
    EXPECT_EQ(e.errors[0].path_context, SyntaxContext::MixedSite);
    EXPECT_EQ(e.errors[0].braces_context, SyntaxContext::MixedSite);
  }
}

// A host without hygiene (rust-analyzer's token-id span mode) answers `resolved_at` with the
// call site; the errors stay at their tokens all the same.
TEST_P(ErrorTokens, KeepTheirLocationsWhereResolvingGivesTheCallSite) {
  SimHost host(GetParam(), simhost::Options{.collapse_resolved_at = true});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    expect_error_of(host.expand(c.source), c);
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, ErrorTokens, testing::ValuesIn(testing_support::kWays),
                         testing_support::WayName());

}  // namespace
}  // namespace quarvex
