// The token model inside a real call: every operation goes over the simulated compiler's
// byte protocol, in both bridge families.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/backend.h"
#include "host/token_model.h"
#include "host/tree_records.h"
#include "simhost/sim_host.h"
#include "tests/variants.h"

namespace quarvex::host {
namespace {

using simhost::Expansion;
using simhost::SimHost;

// Short text for one tree, for comparison with a list written by hand. What is no group,
// punctuation or identifier is taken to be a literal.
std::string describe(const TokenTree& tree) {
  if (tree.is_group()) {
    // Indexed by the enumerator's number, so the names must stay in the order of `Delimiter`'s
    // values, which must run from 0 to 3.
    const char* names[] = {"Paren", "Brace", "Bracket", "None"};
    return std::string("Group ") + names[static_cast<int>(tree.group().delimiter())];
  }
  if (tree.is_punct()) {
    return std::string("Punct ") + tree.punct().as_char() +
           (tree.punct().spacing() == Spacing::Joint ? " Joint" : " Alone");
  }
  if (tree.is_ident()) return "Ident " + tree.ident().to_string();
  return "Literal " + tree.literal().to_string();
}

class TokenModel : public testing::TestWithParam<simhost::Way> {
 protected:
  // For calls that should succeed: no protocol faults and neither form of panic. It accepts a
  // reply with or without output, and a failure here does not stop the test.
  void expect_clean(const Expansion& e) {
    EXPECT_TRUE(e.faults.empty()) << testing::PrintToString(e.faults);
    EXPECT_NE(e.reply, Expansion::Reply::PanicWithText) << e.panic_text;
    EXPECT_NE(e.reply, Expansion::Reply::PanicWithoutText);
  }
  // Round trips of a call that does nothing (dropping its unused input streams).
  int idle_round_trips() {
    // The baseline for tests that count requests: they compare their own call with this one, so
    // the cost of the call itself cancels out and `idle_round_trips() + 1` means one extra
    // request.
    return host_.with_call([] {}).stats.round_trips;
  }
  // Built anew for each test from its parameter. Within a test several calls share it, as when the
  // idle call is measured after the one under test.
  SimHost host_{GetParam()};
};

TEST_P(TokenModel, IntoTreesDecodesEveryKindOfTree) {
  std::vector<std::string> seen;
  auto e =
      host_.with_call("", R"(r#fn 'a x->y "s\"q" b'c' 1.5f32 0x_ff_u64 br#"raw"# c"c" (a) [] {})",
                      [&](TokenStream, TokenStream item) {
                        for (const TokenTree& t : std::move(item).into_trees()) {
                          seen.push_back(describe(t));
                        }
                        // Returning an empty stream is what makes the reply `OkNone` below; the
                        // trees are checked through `seen` after the call.
                        return TokenStream();
                      });
  EXPECT_EQ(e.reply, Expansion::Reply::OkNone) << e.panic_text;
  EXPECT_TRUE(e.faults.empty()) << testing::PrintToString(e.faults);
  // A lifetime arrives as two trees, a joint `'` and the identifier `a`. Likewise `->` is a joint
  // `-` followed by `>`, which is alone because an identifier comes next. Literals keep their
  // prefix, `#` marks and suffix.
  std::vector<std::string> expected = {
      "Ident r#fn",     "Punct ' Joint",  "Ident a",           "Ident x",
      "Punct - Joint",  "Punct > Alone",  "Ident y",           "Literal \"s\\\"q\"",
      "Literal b'c'",   "Literal 1.5f32", "Literal 0x_ff_u64", "Literal br#\"raw\"#",
      "Literal c\"c\"", "Group Paren",    "Group Bracket",     "Group Brace"};
  EXPECT_EQ(seen, expected);
}

// Every tree's fields as records keep them, with its group's or literal's entry.
std::vector<std::string> describe(const TreeRecords& records) {
  // Kinds and details are printed as bare numbers, which is enough because the result is only
  // compared with another description made the same way.
  std::vector<std::string> out;
  for (const TreeRecord& t : records.trees) {
    std::string d = std::to_string(static_cast<int>(t.kind)) + " " + std::to_string(t.detail) +
                    " " + std::to_string(t.flag) + " span " + std::to_string(t.span.handle);
    if (t.kind == TreeRecord::Kind::Ident) d += " " + std::string(t.name());
    // `link` is an index whose table depends on the kind: `literals` here, `groups` below. An
    // index that is off shows up as the wrong text or delimiter.
    if (t.kind == TreeRecord::Kind::Literal) d += " " + records.literals[t.link].to_string();
    if (t.kind == TreeRecord::Kind::Group) {
      const GroupRecord& g = records.groups[t.link];
      d += " delimiter " + std::to_string(static_cast<int>(g.delimiter)) + " spans " +
           std::to_string(g.spans.open.handle) + "," + std::to_string(g.spans.close.handle) + "," +
           std::to_string(g.spans.entire.handle) + (g.stream != 0 ? " stream" : " empty");
    }
    out.push_back(d);
  }
  return out;
}

// The bridge decodes records straight from the reply; the default (the Cargo glue's) builds
// them from into_trees. Both give the same tables, appended after what they hold.
TEST_P(TokenModel, RecordsFromTheReplyMatchRecordsFromTrees) {
  if (GetParam().is_glue()) {
    // Both halves would take the default path, and the glue hands out a new span handle per
    // tree where the bridge interns equal spans: only the bridge has a decoder to compare.
    GTEST_SKIP() << "the glue reads records only through into_trees";
  }
  std::vector<std::string> direct, from_trees;
  auto e = host_.with_call("", R"(r#fn 'a x->y "s" 1.5f32 br#"raw"# (a) [] {b})",
                           [&](TokenStream, TokenStream item) {
                             // Cloned first because `into_records` consumes the item. Both
                             // decodings run within the same call, so that their span handles can
                             // be compared.
                             TokenStream copy = item.clone();
                             TreeRecords first, second;
                             // An entry made beforehand shows that decoding appends: a decoder
                             // that cleared the table or started at its front would lose `before`.
                             first.ident("before", false, Span{7});
                             second.ident("before", false, Span{7});
                             std::move(item).into_records(first);
                             // The qualified name bypasses virtual dispatch, so the base class's
                             // version runs even where the active backend overrides it.
                             backend().Backend::into_records(copy.release(), second);
                             direct = describe(first);
                             from_trees = describe(second);
                             return TokenStream();
                           });
  expect_clean(e);
  // The `before` entry and 13 trees: seven from `r#fn` to `y`, three literals and three groups.
  // `b` is not counted, as it stays inside its group's stream. The number also rules out two equal
  // but empty lists.
  EXPECT_EQ(direct.size(), 14u);
  EXPECT_EQ(direct, from_trees);
}

TEST_P(TokenModel, StreamsKeepOrderWhenBuiltAppendedAndCloned) {
  auto e = host_.with_call("b c", "a", [](TokenStream args, TokenStream item) {
    // Cloned before `args` is moved into `item`; the copy must still hold `b c` when it becomes
    // the content of the bracket group.
    TokenStream copy = args.clone();
    EXPECT_EQ(copy.to_string(), args.to_string());
    item.append(std::move(args));
    std::vector<TokenTree> more;
    more.emplace_back(Punct(';', Spacing::Alone));
    more.emplace_back(Literal::i64_unsuffixed(-7));
    more.emplace_back(Group(Delimiter::Bracket, std::move(copy)));
    item.append(more);
    return item;
  });
  expect_clean(e);
  // The compiler splits a negative literal into `-` and the number.
  EXPECT_EQ(e.output, "a b c ; - 7 [b c]");
}

TEST_P(TokenModel, EmptyStreamsCostNoRoundTrip) {
  auto e = host_.with_call([] {
    TokenStream empty;
    EXPECT_TRUE(empty.is_empty());
    EXPECT_TRUE(std::move(empty).into_trees().empty());
    EXPECT_TRUE(TokenStream::from_trees({}).is_empty());
    empty.append(TokenStream());
  });
  // Equal to the idle call, so creating, testing, splitting and joining empty streams sent no
  // requests of their own.
  EXPECT_EQ(e.stats.round_trips, idle_round_trips());
}

TEST_P(TokenModel, IdentifiersAreCheckedLocallyWhenAsciiAndByTheCompilerOtherwise) {
  auto e = host_.with_call([] {
    Span site = Span::call_site();
    EXPECT_EQ(Ident("fn", site).to_string(), "fn");
    EXPECT_EQ(Ident("_", site).to_string(), "_");
    EXPECT_EQ(Ident::new_raw("type", site).to_string(), "r#type");
    // Comparison with text includes the `r#` prefix, so a raw `type` is not equal to plain `type`.
    EXPECT_TRUE(Ident::new_raw("type", site) == "r#type");
    EXPECT_FALSE(Ident::new_raw("type", site) == "type");
    // `cafe` + combining acute comes back NFC-normalised.
    EXPECT_EQ(Ident("cafe\xcc\x81", site).to_string(), "caf\xc3\xa9");
  });
  expect_clean(e);
  EXPECT_EQ(e.stats.round_trips, idle_round_trips() + 1);  // only the non-ASCII one
}

TEST_P(TokenModel, InvalidTokensPanicInTheClientBeforeReachingTheCompiler) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* message;
  } cases[] = {
      {"punct", [] { Punct('a', Spacing::Alone); }, "unsupported character `a`"},
      {"ascii ident", [] { Ident("a-b", Span::call_site()); }, "`a-b` is not a valid identifier"},
      {"raw self", [] { Ident::new_raw("self", Span::call_site()); },
       "`self` cannot be a raw identifier"},
      {"raw underscore", [] { Ident::new_raw("_", Span::call_site()); },
       "`_` cannot be a raw identifier"},
  };
  // All cases run on the same host, so a panic in one call must also leave it fit for the next.
  // `expect_clean` cannot be used here, as it rejects the panic that is wanted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = host_.with_call(c.make);
    // No faults means that the invalid token did not reach the compiler's side as a bad request;
    // the panic text comes from the client's own check.
    EXPECT_TRUE(e.faults.empty()) << testing::PrintToString(e.faults);
    EXPECT_EQ(e.reply, Expansion::Reply::PanicWithText);
    EXPECT_EQ(e.panic_text, c.message);
  }
}

TEST_P(TokenModel, ParsingTextGivesTokensAtTheCallSite) {
  auto e = host_.with_call("", "", [](TokenStream, TokenStream) {
    // An empty string literal still has a kind and a symbol; the symbol is the text between the
    // quotes, here nothing.
    Literal empty = Literal::from_str("\"\"");
    EXPECT_EQ(empty.kind(), LitKind::Str);
    EXPECT_EQ(empty.symbol(), "");
    EXPECT_EQ(empty.span(), Span::call_site());
    return TokenStream::from_str("#[doc = \"\"] fn f() {}");
  });
  expect_clean(e);
  // The printer puts its own spaces between tokens, so `#[doc` comes back as `# [doc` and `f()` as
  // `f ()`.
  EXPECT_EQ(e.output, "# [doc = \"\"] fn f () {}");
}

// Runs each test above once for each entry of `kWays`, with `WayName` supplying the readable
// suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Variants, TokenModel, testing::ValuesIn(testing_support::kWays),
                         testing_support::WayName());

}  // namespace
}  // namespace quarvex::host
