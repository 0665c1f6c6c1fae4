// Parse errors are bound to the thread that made them: elsewhere their span handles mean
// nothing, and the call site stands for both ends.
#include "syntax/parse_error.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "simhost/sim_host.h"

namespace quarvex::syntax {
namespace {

TEST(ParseError, SpansAreReadOnlyOnTheOwningThread) {
  std::optional<ParseError> made;
  host::Span first{}, last{};
  simhost::SimHost(host::Family::Flat).with_call([&] {
    first = host::Span{7};
    last = host::Span{9};
    made.emplace(first, last, MessageKind::UnexpectedToken);
    auto [f, l] = made->first().spans();
    EXPECT_EQ(f, first);
    EXPECT_EQ(l, last);
  });
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->entries().size(), 1u);
  EXPECT_EQ(made->first().message, "unexpected token");
  EXPECT_EQ(made->first().kind, MessageKind::UnexpectedToken);

  std::thread other([&] {
    simhost::SimHost(host::Family::Flat).with_call([&] {
      auto [f, l] = made->first().spans();
      EXPECT_EQ(f, host::Span::call_site());
      EXPECT_EQ(l, host::Span::call_site());
    });
  });
  other.join();
}

#ifndef NDEBUG
// Reading the wrong side of a result is a bug in the grammar: it stops at once in a build with
// assertions instead of reading through a null pointer.
TEST(ParsedDeathTest, ValueOfAnErrorAndErrorOfAValueAssert) {
  auto error = [] { return Parsed<int>(ParseError(host::Span{}, MessageKind::UnexpectedToken)); };
  EXPECT_DEATH((void)error().value(), "value\\(\\) of a failed parse");
  EXPECT_DEATH((void)Parsed<int>(1).error(), "error\\(\\) of a successful parse");
}
#endif

}  // namespace
}  // namespace quarvex::syntax
