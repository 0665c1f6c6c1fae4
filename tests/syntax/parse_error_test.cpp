// Parse errors inside a read are small values; reported errors are bound to the thread that
// reported them: elsewhere their span handles mean nothing, and the call site stands for both
// ends.
#include "syntax/parse_error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>

#include "simhost/sim_host.h"

namespace quarvex::syntax {
namespace {

// A rule's result is copied as its value is, and a value of up to twelve bytes shares the
// sixteen bytes of a failure.
struct Twelve {
  host::Span a, b, c;
};
static_assert(std::is_trivially_copyable_v<Parsed<host::Span>> && sizeof(Parsed<host::Span>) == 16);
static_assert(std::is_trivially_copyable_v<Parsed<Twelve>> && sizeof(Parsed<Twelve>) == 16);
static_assert(std::is_trivially_copyable_v<Status> && sizeof(Status) == 16);
static_assert(!std::is_trivially_copyable_v<Reported<host::Span>>);

TEST(ParseError, SpansAreReadOnlyOnTheReportingThread) {
  std::optional<ErrorReport> made;
  host::Span first{}, last{};
  simhost::SimHost(host::Family::Flat).with_call([&] {
    first = host::Span{7};
    last = host::Span{9};
    made.emplace(ParseError(first, last, MessageKind::UnexpectedToken));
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

TEST(ParseError, ResultsKeepTheirSideAcrossCopiesAndMoves) {
  const ParseError error(host::Span{3}, host::Span{4}, Message(MessageKind::ExpectedKeyword, "fn"));
  Status failed = error;
  Status copied = failed;
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error().first_span(), host::Span{3});
  EXPECT_EQ(copied.error().last_span(), host::Span{4});
  EXPECT_EQ(copied.error().message().text(), "expected `fn`");
  EXPECT_TRUE(ok());

  Parsed<Twelve> shape = Twelve{host::Span{1}, host::Span{2}, host::Span{3}};
  Parsed<Twelve> shape_copy = shape;
  ASSERT_TRUE(shape_copy);
  EXPECT_EQ(shape_copy->a, host::Span{1});
  EXPECT_EQ(shape_copy->c, host::Span{3});
  shape_copy = error;
  ASSERT_FALSE(shape_copy);
  EXPECT_EQ(shape_copy.error().last_span(), host::Span{4});
  EXPECT_EQ(shape_copy.error().kind(), MessageKind::ExpectedKeyword);

  Reported<std::string> value = std::string("kept");
  Reported<std::string> moved = std::move(value);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, "kept");
  Reported<std::string> report = ErrorReport(error);
  moved = std::move(report);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().first().message, "expected `fn`");
}

// Values of every size a result holds beside a failure, as integers where one fits and
// through memory where none does: each byte comes back, and a failure written over one keeps
// its message and spans.
template <std::size_t n>
struct Bytes {
  std::uint8_t b[n];
};

template <class T>
void expect_round_trip(const T& value) {
  SCOPED_TRACE(sizeof(T));
  static_assert(sizeof(Parsed<T>) == 16);
  Parsed<T> held = value;
  const Parsed<T> copy = held;
  ASSERT_TRUE(copy);
  EXPECT_EQ(std::memcmp(&*copy, &value, sizeof(T)), 0);
  held->b[0] = 0x5a;
  EXPECT_EQ(held->b[0], 0x5a);
  held = ParseError(host::Span{5}, host::Span{6}, Message(MessageKind::ExpectedPunct, ":"));
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().first_span(), host::Span{5});
  EXPECT_EQ(held.error().last_span(), host::Span{6});
  EXPECT_EQ(held.error().message().text(), "expected `:`");
}

TEST(ParseError, SmallValuesOfEverySizeKeepTheirBytes) {
  auto bytes = [](auto tag) {
    decltype(tag) v;
    for (std::size_t i = 0; i < sizeof v.b; ++i) v.b[i] = static_cast<std::uint8_t>(0xf0 - i);
    return v;
  };
  expect_round_trip(bytes(Bytes<1>{}));
  expect_round_trip(bytes(Bytes<2>{}));
  expect_round_trip(bytes(Bytes<3>{}));
  expect_round_trip(bytes(Bytes<4>{}));
  expect_round_trip(bytes(Bytes<7>{}));
  expect_round_trip(bytes(Bytes<8>{}));
  expect_round_trip(bytes(Bytes<11>{}));
  expect_round_trip(bytes(Bytes<12>{}));
}

#ifndef NDEBUG
// Reading the wrong side of a result is a bug in the grammar: it stops at once in a build with
// assertions instead of reading the other side's bytes.
TEST(ParsedDeathTest, ValueOfAnErrorAndErrorOfAValueAssert) {
  auto error = [] { return Parsed<int>(ParseError(host::Span{}, MessageKind::UnexpectedToken)); };
  EXPECT_DEATH((void)error().value(), "value\\(\\) of a failed parse");
  EXPECT_DEATH((void)Parsed<int>(1).error(), "error\\(\\) of a successful parse");
  EXPECT_DEATH((void)ok().error(), "error\\(\\) of a successful parse");
}
#endif

}  // namespace
}  // namespace quarvex::syntax
