// Input nested deeper than the thread's stack allows ends the parse with an error instead of
// overflowing the stack.
#include <gtest/gtest.h>

#include <string>

#include "simhost/sim_host.h"
#include "tests/syntax/message_rows.h"
#include "tests/syntax/small_stack.h"

namespace quarvex::syntax {
namespace {

using testing::on_small_stack;
using testing::repeat;

// Builds sources nested past what a 512 KiB stack can hold, each through a different construct,
// and checks that they end in one error; long but flat chains must parse on half that stack. The
// parentheses go 1500 deep, the reference, generic and assignment chains 20 * 1500 = 30000. The
// first source also serves as the catalogue's row, so it has to stay a failing one.
std::vector<std::string> too_deep_sources() {
  const int depth = 1500;
  return {
      "#[corresponds(x)] fn f() { " + repeat("(", depth) + "x" + repeat(")", depth) + " }",
      "#[corresponds(x)] fn f(x: " + repeat("&", 20 * depth) + "u8) {}",
      "#[corresponds(x)] fn f(x: " + repeat("Vec<", 20 * depth) + "u8" + repeat(">", 20 * depth) + ") {}",
      "#[corresponds(x)] fn f() { x" + repeat(" = x", 20 * depth) + "; }",
  };
}

TEST(Nesting, TooDeepForTheStackIsAnErrorNotACrash) {
  for (const std::string& source : too_deep_sources()) {
    SCOPED_TRACE(source.substr(0, 40));
    simhost::Expansion e;
    // The result is written to an outer variable so it can be checked after the small-stack run
    // ends.
    on_small_stack(512, [&] { e = simhost::SimHost(host::Family::Flat).expand(source); });
    ASSERT_EQ(e.errors.size(), 1u) << e.output.substr(0, 200);
    EXPECT_EQ(e.errors[0].message, "nesting too deep");
  }
}

TEST(Nesting, LongChainsParseWithoutDeepRecursion) {
  // Prefix, postfix, binary and else-if chains are loops, not one frame per link.
  const int length = 4000;
  // The first source has 8000 prefix operators, 4000 of each kind.
  const std::string sources[] = {
      "#[corresponds(x)] fn f() { " + repeat("&", length) + repeat("-", length) + "x; }",
      "#[corresponds(x)] fn f() { x" + repeat(".y()?[0]", length) + "; }",
      "#[corresponds(x)] fn f() { x" + repeat(" + 1 * 2", length) + "; }",
      "#[corresponds(x)] fn f() { if a {} " + repeat("else if a {} ", length) + "}",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source.substr(0, 40));
    simhost::Expansion e;
    on_small_stack(256, [&] { e = simhost::SimHost(host::Family::Flat).expand(source); });
    // The streamed message is evaluated only on failure, so `errors[0]` is not read when the list
    // is empty.
    EXPECT_TRUE(e.errors.empty()) << e.errors[0].message;
    EXPECT_EQ(e.reply, simhost::Expansion::Reply::Ok);
  }
}

}  // namespace

std::vector<testing::MessageRow> testing::nesting_message_rows() {
  // `small_stack` makes the catalogue test use the same 512 limit.
  return {{.source = too_deep_sources()[0], .message = "nesting too deep", .small_stack = true}};
}

}  // namespace quarvex::syntax
