// The error tokens' hygiene: every token keeps the source location of its end of the range
// and takes the macro's mixed-site context, so that `::core` resolves in any edition of the
// user's crate and the compiler still joins both ends into one range.
#include <gtest/gtest.h>

#include "simhost/sim_host.h"
#include "tests/variants.h"

namespace quarvex {
namespace {

using simhost::Position;
using simhost::SimHost;
using simhost::SyntaxContext;

class ErrorTokens : public testing::TestWithParam<simhost::Way> {};

TEST_P(ErrorTokens, KeepTheirLocationsAndTakeTheMixedSiteContext) {
  struct Case {
    const char* name;
    const char* source;
    const char* message;
    Position first_start, last_end;
  } cases[] = {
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
      {"over a range",
       "#[corresponds(a)]\nfn f(x: impl 'static) {}",
       "at least one trait must be specified",
       {2, 9},
       {2, 21}},
  };
  SimHost host(GetParam());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    simhost::Expansion e = host.expand(c.source);
    EXPECT_TRUE(e.faults.empty()) << testing::PrintToString(e.faults);
    ASSERT_EQ(e.errors.size(), 1u) << e.output;
    EXPECT_EQ(e.errors[0].message, c.message);
    EXPECT_EQ(e.errors[0].first.start, c.first_start);
    EXPECT_EQ(e.errors[0].last.end, c.last_end);
    EXPECT_EQ(e.errors[0].path_context, SyntaxContext::MixedSite);
    EXPECT_EQ(e.errors[0].braces_context, SyntaxContext::MixedSite);
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, ErrorTokens, testing::ValuesIn(testing_support::kWays),
                         testing_support::WayName());

}  // namespace
}  // namespace quarvex
