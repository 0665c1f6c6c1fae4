// The glue double against what the Cargo package's Rust glue does over proc_macro: groups
// kept or rebuilt, failures reported as statuses, and what the real glue would refuse listed
// as faults. The expansion tables run through it with every other way (tests/variants.h).
#include <gtest/gtest.h>

#include "glue/glue_entry.h"
#include "host/backend.h"
#include "simhost/glue_double.h"
#include "simhost/lexer.h"
#include "simhost/sim_host.h"

namespace quarvex::simhost {
namespace {

TEST(GlueDouble, AGroupSentBackUnchangedKeepsItsSpansAndARebuiltOneTakesOneSpanForAll) {
  LexResult lexed = lex("(a) [b]", 1);
  ASSERT_TRUE(lexed.ok());
  const SpanData call_site{1, 0, 0, SyntaxContext::CallSite};
  GlueDouble glue(call_site);
  std::uint32_t item = glue.add_stream(lexed.trees);
  quarvex_glue_result reply =
      run_glue_macro(glue.table(), 0, item, [](host::TokenStream, host::TokenStream input) {
        std::vector<host::TokenTree> trees = std::move(input).into_trees();
        // The bracket group with its content read and put back: a new stream, though with
        // the same spans (a clone would still be the group's own stream).
        host::Group& bracket = trees[1].group();
        std::vector<host::TokenTree> inside = bracket.stream().clone().into_trees();
        host::TokenStream content = host::TokenStream::from_trees(inside);
        trees[1] = host::Group(bracket.delimiter(), std::move(content), bracket.delim_span());
        return host::TokenStream::from_trees(trees);
      });
  ASSERT_EQ(reply.failed, 0);
  std::string error;
  std::optional<Stream> out = glue.take_result(reply.stream, error);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 2u);
  const Tree& kept = (*out)[0];
  EXPECT_EQ(kept.open, lexed.trees[0].open);
  EXPECT_EQ(kept.close, lexed.trees[0].close);
  EXPECT_EQ(kept.span, lexed.trees[0].span);
  // `Group::set_span` of proc_macro: the whole span stands for both delimiters.
  const Tree& rebuilt = (*out)[1];
  EXPECT_EQ(rebuilt.span, lexed.trees[1].span);
  EXPECT_EQ(rebuilt.open, lexed.trees[1].span);
  EXPECT_EQ(rebuilt.close, lexed.trees[1].span);
  EXPECT_TRUE(glue.faults().empty()) << testing::PrintToString(glue.faults());
  quarvex_glue_release_result(&reply);
}

TEST(GlueDouble, AHandleTheGlueWouldRefuseIsAFailureWithItsTextAndAFault) {
  struct Case {
    const char* name;
    SimHost::MacroBody body;
    const char* panic;
    const char* fault;
  } cases[] = {
      {"a consumed stream",
       [](host::TokenStream, host::TokenStream item) {
         std::uint32_t handle = item.release();
         host::backend().drop(handle);
         return host::TokenStream(host::backend().clone(handle));
       },
       "stream handle 2 used after it was consumed",
       "glue clone: stream handle 2 used after it was consumed"},
      {"an unknown span",
       [](host::TokenStream, host::TokenStream) {
         host::Span::call_site().resolved_at(host::Span{999});
         return host::TokenStream();
       },
       "unknown span handle 999", "glue resolved_at: unknown span handle 999"},
      {"a result the glue never gave out",
       [](host::TokenStream, host::TokenStream) { return host::TokenStream(4321); },
       "unknown stream handle 4321", "glue result: unknown stream handle 4321"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimHost host(Way::glue());
    Expansion e = host.with_call("", "fn f() {}", c.body);
    EXPECT_EQ(e.reply, Expansion::Reply::PanicWithText);
    EXPECT_EQ(e.panic_text, c.panic);
    ASSERT_EQ(e.faults.size(), 1u) << testing::PrintToString(e.faults);
    EXPECT_EQ(e.faults[0], c.fault);
  }
}

// A text that does not lex is the compiler's answer, no fault: the failure's text comes back
// as the bridge's does from a compiler whose parse failures carry text.
TEST(GlueDouble, UnlexableTextFailsWithTheCompilersMessage) {
  auto body = [](host::TokenStream, host::TokenStream) {
    return host::TokenStream::from_str("f(");
  };
  Expansion glue = SimHost(Way::glue()).with_call("", "", body);
  Expansion bridge = SimHost(host::Variant::Rustc1_95).with_call("", "", body);
  EXPECT_TRUE(glue.faults.empty()) << testing::PrintToString(glue.faults);
  EXPECT_EQ(glue.reply, Expansion::Reply::PanicWithText);
  EXPECT_FALSE(glue.panic_text.empty());
  EXPECT_EQ(glue.panic_text, bridge.panic_text);
}

TEST(GlueDouble, BridgeOnlySettingsAreRefusedAsFaults) {
  SimHost host(Way::glue(), {.fail_request = Options::FailRequest{Method::TsIntoTrees, 1}});
  Expansion e = host.expand("#[corresponds(x)] fn f() {}");
  EXPECT_EQ(e.reply, Expansion::Reply::PanicWithoutText);
  EXPECT_EQ(e.faults.size(), 1u);
}

}  // namespace
}  // namespace quarvex::simhost
