// The test API end to end: sources taken apart as the compiler does for an attribute, the
// library's own run function in both families, and the reading of the result.
#include <gtest/gtest.h>

#include "host/token_model.h"
#include "simhost/compile_errors.h"
#include "simhost/lexer.h"
#include "simhost/sim_host.h"
#include "tests/expected_doc_line.h"
#include "tests/simhost/raw_client.h"
#include "tests/variants.h"

namespace quarvex::simhost {
namespace {

using testing::RawClient;
using testing::str_hex;
using testing::u32_hex;

// Runs each test below once for every listed wire variant, so a failure names the variant that
// broke.
class EveryVariant : public ::testing::TestWithParam<host::Variant> {};
INSTANTIATE_TEST_SUITE_P(Variants, EveryVariant,
                         ::testing::ValuesIn(testing_support::kWireVariants),
                         testing_support::VariantName());

TEST_P(EveryVariant, TheLibraryExpandsAFunction) {
  SimHost host(GetParam());
  Expansion e = host.expand("#[corresponds(xq_open)] pub fn f() {}");
  // The message after the assertion is evaluated only on failure, so reading the first fault does
  // not touch an empty list when all is well.
  EXPECT_TRUE(e.faults.empty()) << e.faults[0];
  EXPECT_EQ(e.reply, Expansion::Reply::Ok);
  EXPECT_TRUE(e.errors.empty());
  EXPECT_EQ(e.output, expected::printed_attributes("xq_open") + " pub fn f () {}");
  // The library has to consume or drop every stream it received or made; a leak would show here
  // even when the output is right.
  EXPECT_EQ(e.live_streams_at_end, 0u);
  EXPECT_GT(e.stats.round_trips, 0);
}

TEST_P(EveryVariant, TheLibrarysParseErrorsReadAsCompileErrors) {
  SimHost host(GetParam());
  Expansion e = host.expand("#[corresponds]\nfn f() {}");
  // A parse error is a normal result: the library returns tokens that invoke `compile_error`, and
  // these are read back into `errors`. Faults are kept for broken protocol use.
  EXPECT_TRUE(e.faults.empty());
  ASSERT_EQ(e.errors.size(), 1u) << e.output;
  EXPECT_EQ(e.errors[0].message, "unexpected end of input, expected identifier");
  // At the call site: the whole attribute.
  EXPECT_EQ(e.errors[0].first.start, (Position{1, 1}));
  // The attribute is 14 characters long and columns count from 1, so its excluded end is column
  // 15.
  EXPECT_EQ(e.errors[0].last.end, (Position{1, 15}));
}

// What the client sees of a source: the argument and item streams printed, the call site's
// text and position. Recorded by a run function, which can carry no context but a static.
struct Seen {
  std::string args, item, call_site_text;
  std::uint64_t line = 0, column = 0;
};
// Must point to a live `Seen` before `expand` is called, because the run function writes through
// it without a check.
Seen* seen_slot = nullptr;

// Returns the text of a reply as raw bytes. `skip` is what stands before it: 9 for a status byte
// and an 8-byte length, 10 when an Option tag comes between them.
std::string reply_string(RawClient& client, const std::string& request, std::size_t skip) {
  std::vector<std::uint8_t> b = testing::hex(client.send(request));
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(skip), b.end());
}

std::uint64_t reply_usize(RawClient& client, const std::string& request) {
  std::vector<std::uint8_t> b = testing::hex(client.send(request));
  std::uint64_t v = 0;
  // Byte 0 is the status. The number follows with its lowest byte first, so the loop runs from
  // byte 8 down to byte 1; 00 03 00 00 00 00 00 00 00 gives 3.
  for (std::size_t i = 8; i >= 1; --i) v = v << 8 | b[i];
  return v;
}

// Uses flat method tags, so it fits only a host of that family. Printing a stream borrows it,
// which leaves the arguments and the item valid between requests.
abi::Buffer recording_run(abi::BridgeConfig config) {
  RawClient client(config);
  std::string call_site = u32_hex(client.call_site());
  seen_slot->args = reply_string(client, "0a" + u32_hex(client.args()), 9);
  seen_slot->item = reply_string(client, "0a" + u32_hex(client.item()), 9);
  seen_slot->call_site_text = reply_string(client, "1c" + call_site, 10);  // Ok, Some, length
  seen_slot->line = reply_usize(client, "15" + call_site);
  seen_slot->column = reply_usize(client, "16" + call_site);
  // Ok with None: the expansion succeeds and yields no tokens, since only the recorded values
  // matter.
  return client.reply("00 01");
}

TEST(Expand, TheAttributeIsTakenOutOfTheItem) {
  struct Case {
    const char* source;
    const char* args;
    const char* item;
    const char* call_site;
    std::uint64_t line, column;
  };
  // Attributes before and after the removed one stay in the item in their order, and a doc comment
  // counts as an attribute. A path ending in the name also matches, but the name inside `doc(...)`
  // does not: that attribute takes 19 characters and a space follows, so the real one starts at
  // column 21.
  const Case cases[] = {
      {"#[corresponds(x)] fn f() {}", "x", "fn f () {}", "#[corresponds(x)]", 1, 1},
      {"/// doc\n#[inline]\n  #[corresponds(a, b)]\n#[cold] fn f() {}", "a , b",
       "# [doc = \" doc\"] # [inline] # [cold] fn f () {}", "#[corresponds(a, b)]", 3, 3},
      {"#[corresponds] fn f() {}", "", "fn f () {}", "#[corresponds]", 1, 1},
      {"#[corresponds()] fn f() {}", "", "fn f () {}", "#[corresponds()]", 1, 1},
      {"#[quarvex_macros::corresponds(y)] fn f() {}", "y", "fn f () {}",
       "#[quarvex_macros::corresponds(y)]", 1, 1},
      {"#[doc(corresponds)] #[corresponds(z)] struct S;", "z", "# [doc (corresponds)] struct S ;",
       "#[corresponds(z)]", 1, 21},
  };
  for (const Case& c : cases) {
    SimHost host(host::Family::Flat);
    host.use_run_function(recording_run);
    Seen seen;
    // The slot is set anew for each case, since the previous `Seen` died with its loop pass.
    seen_slot = &seen;
    Expansion e = host.expand(c.source);
    ASSERT_TRUE(e.faults.empty()) << c.source << ": " << e.faults[0];
    EXPECT_EQ(seen.args, c.args) << c.source;
    EXPECT_EQ(seen.item, c.item) << c.source;
    EXPECT_EQ(seen.call_site_text, c.call_site) << c.source;
    EXPECT_EQ(seen.line, c.line) << c.source;
    EXPECT_EQ(seen.column, c.column) << c.source;
  }
}

TEST(Expand, RepeatingASourceGivesTheSameResultWithoutLexingAgain) {
  SimHost host(host::Family::Flat);
  Expansion first = host.expand("#[corresponds(xq_open)] fn f() {}");
  std::size_t files = host.sources().file_count();
  Expansion second = host.expand("#[corresponds(xq_open)] fn f() {}");
  // An unchanged file count shows that the source was not registered again. The dump must match
  // too, as it includes the positions of the tokens.
  EXPECT_EQ(host.sources().file_count(), files);
  EXPECT_EQ(second.output, first.output);
  EXPECT_EQ(second.output_dump, first.output_dump);
  EXPECT_EQ(second.stats.round_trips, first.stats.round_trips);
  host.expand("#[corresponds(xq_close)] fn f() {}");
  EXPECT_EQ(host.sources().file_count(), files + 1);
}

TEST(Expand, SourcesThatCannotBeExpandedSaySo) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"fn f() {}", "no `#[corresponds(...)]` attribute in the source"},
      {"#![corresponds(x)] fn f() {}", "no `#[corresponds(...)]` attribute in the source"},
      {"#[corresponds = \"x\"] fn f() {}",
       "the `corresponds` attribute takes its arguments in parentheses"},
      {"#[corresponds(x)]\nfn f( {}", "source.rs:2:5: this file contains an unclosed delimiter"},
  };
  for (const Case& c : cases) {
    SimHost host(host::Family::Flat);
    Expansion e = host.expand(c.source);
    EXPECT_EQ(e.source_error, c.error) << c.source;
    ASSERT_EQ(e.faults.size(), 1u) << c.source;
    EXPECT_EQ(e.faults[0], "source: " + std::string(c.error));
    // The source is rejected before the run function starts, so no request was made. The same text
    // is also recorded as a fault, so a test that checks only `faults` still notices.
    EXPECT_EQ(e.stats.round_trips, 0);
  }
}

TEST(Expand, InvisibleGroupsReachTheClient) {
  SimHost host(host::Family::Flat, Options{.invisible_groups = true});
  // The plus sign turns the lambda into a plain function pointer, which works only because it
  // captures nothing.
  host.use_run_function(+[](abi::BridgeConfig config) {
    RawClient client(config);
    return client.reply("00 00" + u32_hex(client.args()));
  });
  Expansion e = host.expand("#[corresponds(«name»)] fn f() {}");
  EXPECT_TRUE(e.faults.empty());
  // Fourteen characters precede the opening mark, so the group starts at column 15. Each mark
  // takes two bytes in UTF-8 but one column, which puts the name at 16 to 20 and the end of the
  // group at 21.
  EXPECT_EQ(e.output_dump, "Group None @1:15-1:21\n  Ident name @1:16-1:20\n");
}

TEST(Expand, CrLfSourcesAreNormalised) {
  SimHost host(host::Family::Flat);
  Expansion e = host.expand("#[corresponds]\r\n\r\nfn f() {}");
  ASSERT_EQ(e.errors.size(), 1u);
  EXPECT_EQ(e.errors[0].last.end, (Position{1, 15}));
}

TEST(ExpandStreams, TheCallSiteIsAPseudoSpan) {
  SimHost host(host::Family::Grouped);
  Expansion e = host.expand_streams("", "fn f() {}");
  ASSERT_EQ(e.errors.size(), 1u);
  EXPECT_EQ(e.errors[0].first, (SpanInfo{{1, 1}, {1, 1}, 0, 0}));
  Expansion ok = host.expand_streams("open", "fn f() {}");
  EXPECT_TRUE(ok.faults.empty());
  EXPECT_NE(ok.output.find("alias = \"open\""), std::string::npos);
}

TEST(WithCall, TheTokenModelIsLiveInsideTheBody) {
  SimHost host(host::Family::Flat);
  // The body runs as the client, so token handles made inside it are valid only until it returns.
  // The stream it returns becomes the output.
  Expansion e = host.with_call("a", "b c", [](host::TokenStream args, host::TokenStream item) {
    EXPECT_EQ(args.to_string(), "a");
    host::TokenStream parsed = host::TokenStream::from_str("x::y");
    EXPECT_EQ(parsed.to_string(), "x :: y");
    return item;
  });
  EXPECT_TRUE(e.faults.empty());
  EXPECT_EQ(e.output, "b c");

  // The handle was never issued, so the request panics on the server. The client raises that
  // again, and it ends up as the reply of the whole expansion.
  Expansion failed = host.with_call([] { host::TokenStream(12345).clone(); });
  EXPECT_EQ(failed.reply, Expansion::Reply::PanicWithText);
  EXPECT_NE(failed.panic_text.find("use-after-free"), std::string::npos);
  // The clone fails, then the unwinding client drops the same bogus handle: two faults.
  ASSERT_EQ(failed.faults.size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix: a
  // fault begins with the name of the method that failed.
  EXPECT_EQ(failed.faults[0].rfind("ts_clone: use-after-free", 0), 0u);
  EXPECT_EQ(failed.faults[1].rfind("ts_drop: use-after-free", 0), 0u);
}

TEST(CompileErrors, ReadsEachInvocationWithItsSpans) {
  SourceMap sources;
  std::string text =
      "::core::compile_error!{\"a \\\"b\\\"\\n\"}\n::core::compile_error! { r#\"c\"# }";
  std::uint32_t file = sources.add_file("e.rs", text);
  LexResult lexed = lex(sources.text(file), file);
  ASSERT_TRUE(lexed.ok());
  std::vector<CompileError> errors = read_compile_errors(lexed.trees, sources);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].message, "a \"b\"\n");
  // `first` covers only the leading colon, one column and one byte. `last` is the whole brace
  // group: 22 characters stand before it and it is 13 long, hence columns 23 to 36.
  EXPECT_EQ(errors[0].first, (SpanInfo{{1, 1}, {1, 2}, 0, 1}));
  EXPECT_EQ(errors[0].last.start, (Position{1, 23}));
  EXPECT_EQ(errors[0].last.end, (Position{1, 36}));
  // A raw string is taken as written, and the space before the brace makes no difference.
  EXPECT_EQ(errors[1].message, "c");
  EXPECT_EQ(errors[1].first.start, (Position{2, 1}));
}

TEST(CompileErrors, OtherShapesAreNotErrors) {
  // Each text departs from the accepted form in one place: split colons, two literals, the wrong
  // delimiter, a number, another crate, a trailing token or an unknown escape. The trailing `fn`
  // shows that a single foreign token is enough for nothing to be reported.
  const char* streams[] = {
      "",
      ": :core::compile_error!{\"x\"}",
      "::core::compile_error!{\"x\" \"y\"}",
      "::core::compile_error!(\"x\")",
      "::core::compile_error!{1}",
      "::std::compile_error!{\"x\"}",
      "::core::compile_error!{\"x\"} fn",
      "::core::compile_error!{\"bad \\q\"}",
  };
  for (const char* text : streams) {
    SourceMap sources;
    std::uint32_t file = sources.add_file("e.rs", text);
    LexResult lexed = lex(sources.text(file), file);
    // All of these texts must pass the lexer, even the one with the bad escape, so that the empty
    // result comes from the reader itself.
    ASSERT_TRUE(lexed.ok()) << text;
    EXPECT_TRUE(read_compile_errors(lexed.trees, sources).empty()) << text;
  }
}

}  // namespace
}  // namespace quarvex::simhost
