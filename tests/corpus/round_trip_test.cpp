// The per-function check: what it expects, and how it reports a refusal in the function's own
// file coordinates.
#include <gtest/gtest.h>

#include <string>

#include "simhost/lexer.h"
#include "tests/corpus/function_scanner.h"
#include "tests/corpus/round_trip.h"
#include "tests/expected_doc_line.h"
#include "tests/variants.h"

namespace quarvex::corpus {
namespace {

using host::Family;

// The fixture is built anew for each test, and so is its RoundTrip. The base URL must be the one
// the library was built with, or the accepted function below would come back as a difference.
class CorpusRoundTrip : public testing::TestWithParam<host::Variant> {
 protected:
  RoundTrip round_trip{"xq_corpus", expected::kDocsBaseUrl};
};

TEST_P(CorpusRoundTrip, ExpectsTheGeneratedAttributesAfterTheOuterAttributes) {
  std::string text = "/// Doc.\n#[inline]\npub fn f() -> u8 { 1 }";
  simhost::Stream trees = simhost::lex(text, 0).trees;
  std::vector<FoundFunction> found = find_functions(trees);
  ASSERT_EQ(found.size(), 1u);
  // Two outer attributes are counted, the doc comment and inline, so the generated text stands
  // between them and pub. The alias is expected because xq_corpus differs from the name f.
  EXPECT_EQ(round_trip.expected_output(found[0].trees, found[0].outer_attribute_trees),
            "# [doc = \" Doc.\"] # [inline] " +
                expected::printed_attributes("xq_corpus", true, expected::kDocsBaseUrl) +
                " pub fn f () -> u8 { 1 }");

  simhost::SimHost host(GetParam());
  EXPECT_EQ(round_trip.check(host, text, found[0].trees, found[0].outer_attribute_trees, {1, 1}),
            std::nullopt);
}

TEST_P(CorpusRoundTrip, ReportsARefusalWithItsPositionInTheFile) {
  // As if the item stood on line 10 at column 5 of its file.
  std::string text = "default fn f() {\n}";
  simhost::Stream trees = simhost::lex(text, 0).trees;
  simhost::SimHost host(GetParam());
  std::optional<RoundTripFailure> failure = round_trip.check(host, text, trees, 0, {10, 5});
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, "expected `fn`");
  // The position is moved by the origin: default fills columns 1 to 7 of the text, so with the
  // item at column 5 the range runs from 5 to 12, end excluded.
  EXPECT_EQ(failure->detail, "expected `fn` @10:5-10:12");

  // The same refusal is the wanted result here and gives no failure, while a function that expands
  // does give one.
  EXPECT_EQ(round_trip.check_refused(host, text), std::nullopt);
  std::optional<RoundTripFailure> accepted = round_trip.check_refused(host, "fn f() {}");
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->kind, "left out but accepted");
}

TEST_P(CorpusRoundTrip, ReportsWhereTheOutputDiffers) {
  // Tokens lexed from another text stand for an expansion that changed the item.
  std::string text = "fn f() { 1 }";
  // Only the expectation is built from these trees; the host still expands the text. A body of 1
  // meets an expected 2, and the detail must show both.
  simhost::Stream other = simhost::lex("fn f() { 2 }", 0).trees;
  simhost::SimHost host(GetParam());
  std::optional<RoundTripFailure> failure = round_trip.check(host, text, other, 0, {1, 1});
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, "output differs");
  EXPECT_NE(failure->detail.find("fn f () { 2 }"), std::string::npos) << failure->detail;
  EXPECT_NE(failure->detail.find("fn f () { 1 }"), std::string::npos) << failure->detail;
}

INSTANTIATE_TEST_SUITE_P(Variants, CorpusRoundTrip,
                         testing::ValuesIn(testing_support::kWireVariants),
                         [](const testing::TestParamInfo<host::Variant>& param) {
                           return testing_support::variant_test_name(param.param);
                         });

}  // namespace
}  // namespace quarvex::corpus
