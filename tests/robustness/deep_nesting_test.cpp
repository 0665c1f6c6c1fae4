// Deeply nested input never crashes the compiler: on a thread with an 8 MiB stack (the
// compiler's own) or a 256 KiB one (a host's worker thread), an expansion of 100 000 levels
// either succeeds or ends with the parse error "nesting too deep" at the opening token of the
// construct where the stack ran short. Chains that the grammar reads in loops (prefix
// operators, method calls, `else if`) expand whatever the stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "tests/expected_doc_line.h"
#include "tests/robustness/bounded_stack.h"
#include "tests/robustness/nesting_inputs.h"

namespace quarvex::robustness {
namespace {

using simhost::Expansion;

constexpr int kLevels = 100'000;
// The simulated compiler lexes, prints and frees the whole input recursively on the thread
// that runs the test; only the library runs on the bounded stack.
constexpr std::size_t kHostStack = 1024 * kMiB;

// The text of the token that starts at byte `lo` of `source`.
std::string token_at(const std::string& source, std::size_t lo) {
  std::size_t end = source.find_first_of(" \n", lo);
  return source.substr(lo, end == std::string::npos ? std::string::npos : end - lo);
}

bool is_one_of(const std::string& token, std::string_view tokens) {
  for (std::size_t at = 0; at < tokens.size();) {
    std::size_t end = std::min(tokens.find(' ', at), tokens.size());
    if (tokens.substr(at, end - at) == token) return true;
    at = end + 1;
  }
  return false;
}

class DeepNesting : public testing::TestWithParam<std::tuple<host::Family, std::size_t>> {};

TEST_P(DeepNesting, ExpandsOrEndsWithNestingTooDeepAtTheOpeningToken) {
  // Plain variables: the lambda below captures them, which clang before 16 refuses for
  // structured bindings.
  const host::Family family = std::get<0>(GetParam());
  const std::size_t stack = std::get<1>(GetParam());
  for (const Construct& c : kConstructs) {
    SCOPED_TRACE(c.name);
    std::string item = "fn f() {\n" + c.body(kLevels) + "}\n";
    run_on_stack(kHostStack, [&] {
      simhost::SimHost host(family, simhost::Options{.invisible_groups = c.invisible_groups});
      Expansion e = expand_on_stack(host, stack, "xq_open", item);
      ASSERT_EQ(e.reply, Expansion::Reply::Ok) << e.panic_text;
      EXPECT_TRUE(e.faults.empty()) << testing::PrintToString(e.faults);
      EXPECT_EQ(e.live_streams_at_end, 0u);
      if (e.errors.empty()) {
        EXPECT_EQ(e.output.rfind(expected::printed_attributes("xq_open"), 0), 0u)
            << e.output.substr(0, 200);
        return;
      }
      ASSERT_EQ(c.outcome, Outcome::MayBeTooDeep) << e.errors[0].message;
      ASSERT_EQ(e.errors.size(), 1u);
      EXPECT_EQ(e.errors[0].message, "nesting too deep");
      std::string token = token_at(item, e.errors[0].first.lo);
      EXPECT_TRUE(is_one_of(token, c.openings))
          << token << " at line " << e.errors[0].first.start.line;
    });
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stacks, DeepNesting,
    testing::Combine(testing::Values(host::Family::Grouped, host::Family::Flat),
                     testing::Values(8 * kMiB, 256 * kKiB)),
    [](const auto& param) {
      return std::string(std::get<0>(param.param) == host::Family::Grouped ? "Grouped" : "Flat") +
             (std::get<1>(param.param) == 8 * kMiB ? "_8MiB" : "_256KiB");
    });

}  // namespace
}  // namespace quarvex::robustness
