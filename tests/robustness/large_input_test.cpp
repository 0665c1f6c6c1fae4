// A function of a million tokens expands in time and memory linear in its size: ten times the
// input costs at most ten times the round trips, allocations and peak heap of the library
// (counted, not timed), and the peak per input token stays small.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "simhost/lexer.h"
#include "tests/robustness/allocation_count.h"
#include "tests/variants.h"

namespace quarvex::robustness {
namespace {

using simhost::Expansion;

// Statements of fourteen trees each, two of them groups; one per line, since the simulated
// compiler works out columns by scanning a line.
std::string function_of(int statements) {
  std::string text = "fn f(a: u8, b: u8, c: u8, d: &[u8]) -> u8 {\n";
  for (int i = 0; i < statements; ++i) {
    text += "let v" + std::to_string(i) + " = a + b * (c - d[" + std::to_string(i % 7) + "]);\n";
  }
  return text + "a\n}\n";
}

// Every token tree, groups and their contents alike.
std::size_t count_trees(const simhost::Stream& stream) {
  std::size_t n = 0;
  std::vector<const simhost::Stream*> pending{&stream};
  while (!pending.empty()) {
    const simhost::Stream* s = pending.back();
    pending.pop_back();
    n += s->size();
    for (const simhost::Tree& t : *s) {
      if (t.kind == simhost::Tree::Kind::Group) pending.push_back(&t.children.trees());
    }
  }
  return n;
}

struct Measure {
  std::size_t tokens;
  int round_trips;
  std::size_t request_bytes;
  AllocationCount heap;
};

Measure expand_function(host::Variant variant, int statements) {
  std::string item = function_of(statements);
  simhost::SimHost host(variant);
  AllocationCount heap;
  Expansion e = expand_counting(host, "xq_large", item, heap);
  EXPECT_EQ(e.reply, Expansion::Reply::Ok) << e.panic_text;
  EXPECT_TRUE(e.errors.empty()) << e.errors[0].message;
  EXPECT_TRUE(e.faults.empty()) << testing::PrintToString(e.faults);
  EXPECT_EQ(e.live_streams_at_end, 0u);
  return Measure{count_trees(simhost::lex(item, 0).trees), e.stats.round_trips,
                 e.stats.request_bytes, heap};
}

class LargeInput : public testing::TestWithParam<host::Variant> {};

TEST_P(LargeInput, AMillionTokensCostTenTimesAHundredThousand) {
  constexpr int kStatements = 71'500;  // a million trees
  Measure small = expand_function(GetParam(), kStatements / 10);
  Measure large = expand_function(GetParam(), kStatements);
  ASSERT_GE(large.tokens, 1'000'000u);
  // Ten times the statements, plus the fixed part of one expansion.
  auto at_most_tenfold = [](std::size_t small_count, std::size_t large_count) {
    return large_count <= 10 * small_count + 64;
  };
  EXPECT_TRUE(at_most_tenfold(small.round_trips, large.round_trips))
      << small.round_trips << " then " << large.round_trips;
  EXPECT_TRUE(at_most_tenfold(small.request_bytes, large.request_bytes))
      << small.request_bytes << " then " << large.request_bytes;
  EXPECT_TRUE(at_most_tenfold(small.heap.allocations, large.heap.allocations))
      << small.heap.allocations << " then " << large.heap.allocations;
  // The peak may round up to the next vector growth: twice the tenfold at most.
  EXPECT_LE(large.heap.peak_bytes, 20 * small.heap.peak_bytes)
      << small.heap.peak_bytes << " then " << large.heap.peak_bytes;
  double per_token = static_cast<double>(large.heap.peak_bytes) / large.tokens;
  EXPECT_LT(per_token, 512.0);
  std::printf("%zu tokens: %d round trips, %zu allocations, peak %zu bytes (%.1f per token)\n",
              large.tokens, large.round_trips, large.heap.allocations, large.heap.peak_bytes,
              per_token);
}

INSTANTIATE_TEST_SUITE_P(Variants, LargeInput, testing::ValuesIn(testing_support::kWireVariants),
                         testing_support::VariantName());

}  // namespace
}  // namespace quarvex::robustness
