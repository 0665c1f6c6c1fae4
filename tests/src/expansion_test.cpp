// The shapes of a successful expansion: the item comes back token for token with the three
// generated attributes after its outer attributes.
#include <gtest/gtest.h>

#include <string>

#include "simhost/sim_host.h"
#include "tests/expected_doc_line.h"
#include "tests/variants.h"

namespace quarvex {
namespace {

using simhost::SimHost;

// Pass false for `with_alias` when the argument names the function itself, with `r#` ignored on
// either side: `r#foo` on `foo` gets no alias, while `r#match` on `r#type` keeps one. The result
// has no trailing space, so each row adds its own before the item's first token.
std::string generated(const std::string& n, bool with_alias = true) {
  return expected::printed_attributes(n, with_alias);
}

// `source` and `expected` are owned strings because some rows are put together at run time from
// the long name or from `generated`.
struct Shape {
  const char* name;
  std::string source;
  // Compared as a whole string, so it must follow the host's printed spacing, such as `f ()` for
  // `f()`.
  std::string expected;
};

// The parameter is the way the host is set up; each test body hands it to `SimHost`.
class ExpansionShapes : public testing::TestWithParam<simhost::Way> {};

TEST_P(ExpansionShapes, ItemComesBackWithGeneratedAttributesAfterItsOuterAttributes) {
  // 3 + 200 = 203 characters, used by the last row as both argument and expected name.
  const std::string kLongName = "xq_" + std::string(200, 'n');
  const Shape shapes[] = {
      {"plain function", "#[corresponds(xq_open)] fn f() {}", generated("xq_open") + " fn f () {}"},
      {"doc comments first", "/// Opens.\n/// Twice.\n#[corresponds(xq_open)] pub fn f() {}",
       "# [doc = \" Opens.\"] # [doc = \" Twice.\"] " + generated("xq_open") + " pub fn f () {}"},
      {"attributes before and after",
       "#[inline]\n/// Doc.\n#[corresponds(xq_open)]\n#[allow(unused)]\nfn f() {}",
       "# [inline] # [doc = \" Doc.\"] # [allow (unused)] " + generated("xq_open") + " fn f () {}"},
      {"inner attributes stay in the body",
       "#[corresponds(xq_open)] fn f() { #![allow(unused)] //! Inner.\n let x = 1; }",
       generated("xq_open") +
           " fn f () { #! [allow (unused)] # ! [doc = \" Inner.\"] let x = 1 ; }"},
      {"raw identifier argument: the name without r# in link and alias",
       "#[corresponds(r#type)] fn f() {}", generated("type") + " fn f () {}"},
      {"qualifiers, generics, return type, where clause",
       "#[corresponds(xq_read)] pub(crate) const unsafe extern \"C\" fn read<'a, T: Copy>(p: &'a "
       "T) "
       "-> Option<T> where T: Default { None }",
       generated("xq_read") +
           " pub (crate) const unsafe extern \"C\" fn read < 'a , T : Copy > (p : & 'a T) -> "
           "Option < T > where T : Default { None }"},
      {"async function", "#[corresponds(xq_wait)] pub async fn wait() {}",
       generated("xq_wait") + " pub async fn wait () {}"},
      {"method with receiver", "#[corresponds(xq_len)] pub fn len(&self) -> usize { self.0 }",
       generated("xq_len") + " pub fn len (& self) -> usize { self . 0 }"},
      {"alias equal to the name is left out", "#[corresponds(foo)] fn foo() {}",
       generated("foo", false) + " fn foo () {}"},
      {"raw argument on a raw name: the alias is left out", "#[corresponds(r#foo)] fn r#foo() {}",
       generated("foo", false) + " fn r#foo () {}"},
      {"plain argument on a raw name: the alias is left out", "#[corresponds(foo)] fn r#foo() {}",
       generated("foo", false) + " fn r#foo () {}"},
      {"raw argument on a plain name: the alias is left out", "#[corresponds(r#foo)] fn foo() {}",
       generated("foo", false) + " fn foo () {}"},
      {"raw argument on another name keeps the alias", "#[corresponds(r#match)] fn r#type() {}",
       generated("match") + " fn r#type () {}"},
      {"a non-ASCII name goes into the link as it is", "#[corresponds(xq_café)] fn f() {}",
       generated("xq_café") + " fn f () {}"},
      {"a name with a combining mark: escaped in the link and in the alias",
       "#[corresponds(xq_q\u0301)] fn f() {}",
       "# [doc = \"\"] # [doc = \"" + expected::doc_line("xq_q\\u{301}") +
           "\"] # [doc (alias = \"xq_q\\u{301}\")] fn f () {}"},
      {"a name longer than the doc line's usual room",
       "#[corresponds(" + kLongName + ")] fn f() {}", generated(kLongName) + " fn f () {}"},
  };
  // One host serves all rows, so each later row also runs after the expansions before it.
  SimHost host(GetParam());
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    auto expansion = host.expand(shape.source);
    // Checked ahead of the reply so that faults are still reported when the assertion below ends
    // the test.
    EXPECT_TRUE(expansion.faults.empty()) << testing::PrintToString(expansion.faults);
    EXPECT_EQ(expansion.stats.repeated_group_fetches, 0);
    // A failure here leaves the test and skips the remaining rows; a mere mismatch in the output
    // below lets them run.
    ASSERT_EQ(expansion.reply, simhost::Expansion::Reply::Ok) << expansion.panic_text;
    EXPECT_EQ(expansion.output, shape.expected);
  }
}

TEST_P(ExpansionShapes, GeneratedTokensCarryTheCallSiteAndTakenOverTokensTheirSourceSpans) {
  SimHost host(GetParam());
  auto expansion = host.expand("#[corresponds(xq_open)]\nfn f() {}");
  ASSERT_EQ(expansion.reply, simhost::Expansion::Reply::Ok);
  // The attribute spans 1:1-1:24; `fn` stands at 2:1.
  EXPECT_NE(expansion.output_dump.find("Punct '#' Alone @1:1-1:24"), std::string::npos)
      << expansion.output_dump;
  EXPECT_NE(expansion.output_dump.find("Ident fn @2:1-2:3"), std::string::npos)
      << expansion.output_dump;
}

TEST_P(ExpansionShapes, TwoUsesWithTheSameArgumentGetTheSameGeneratedTokens) {
  SimHost host(GetParam());
  // Neither `a` nor `b` equals the argument, so both expansions carry the alias and can be
  // compared.
  auto first = host.expand("#[corresponds(xq_open)] fn a() {}");
  auto second = host.expand("#[corresponds(xq_open)] fn b() {}");
  ASSERT_EQ(first.reply, simhost::Expansion::Reply::Ok);
  ASSERT_EQ(second.reply, simhost::Expansion::Reply::Ok);
  // Only the text before the first ` fn ` is compared, which leaves out the differing function
  // names.
  EXPECT_EQ(first.output.substr(0, first.output.find(" fn ")),
            second.output.substr(0, second.output.find(" fn ")));
}

// The `TEST_P` bodies run only through this instantiation, once for each entry of `kWays`.
INSTANTIATE_TEST_SUITE_P(Variants, ExpansionShapes, testing::ValuesIn(testing_support::kWays),
                         testing_support::WayName());

}  // namespace
}  // namespace quarvex
