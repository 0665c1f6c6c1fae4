// Every situation of the two reads' message table: the message and where it points, as the
// standard syntax-tree crate reports it.
#include <gtest/gtest.h>

#include <string>

#include "simhost/sim_host.h"
#include "tests/syntax/message_rows.h"
#include "tests/variants.h"

namespace quarvex::syntax {
namespace {

// Expands whole sources whose argument, item or trailing tokens are wrong, and checks the text and
// the position of the one error each gives. Every row of the table goes through a host of its own,
// and `range_of` turns the error's span into the same notation as the table uses. The table is
// also handed to the message catalogue test, which needs the sources and messages but not the
// ranges.
struct MessageCase {
  const char* what;
  const char* source;
  // The full text, compared for equality, including any "unexpected end of input, " prefix.
  const char* message;
  // first span's start to last span's end, as "line:column-line:column"
  const char* range;
  // Set for sources written with « and » as the delimiters of an invisible group; the host is told
  // through its options.
  bool invisible_groups = false;
};

// Gives the span in the notation of the table, with columns counted from 1 and the end one past
// the last character. The literal in `#[corresponds("name")]` starts in column 15 and is six
// characters long with its quotes, which gives "1:15-1:21".
std::string range_of(const simhost::CompileError& e) {
  auto pos = [](const simhost::Position& p) {
    return std::to_string(p.line) + ":" + std::to_string(p.column);
  };
  // An error can reach over several tokens, so the start comes from its first part and the end
  // from its last.
  return pos(e.first.start) + "-" + pos(e.last.end);
}

// The argument is read before the item, so `#[corresponds(fn)] struct S;` reports the `fn`. Input
// that ends at the top level has no token to point at, and the error covers the attribute:
// "1:1-1:21" for `#[corresponds(name)]`, which is 20 characters long. A group met instead of an
// expected token is reported at its opening delimiter, but a leftover group over its full width,
// as "1:19-1:22" for the `(x)` in `name(x)`. Leftovers inside an attribute are reported only if
// the rest parses: `#[inline foo] fn f();` gives the missing body at column 42, not `foo` at 31.
const MessageCase kCases[] = {
    // The argument.
    {"no parentheses", "#[corresponds] fn f() {}", "unexpected end of input, expected identifier",
     "1:1-1:15"},
    {"empty parentheses", "#[corresponds()] fn f() {}",
     "unexpected end of input, expected identifier", "1:1-1:17"},
    {"string literal", "#[corresponds(\"name\")] fn f() {}", "expected identifier", "1:15-1:21"},
    {"integer literal", "#[corresponds(1)] fn f() {}", "expected identifier", "1:15-1:16"},
    {"punctuation", "#[corresponds(-x)] fn f() {}", "expected identifier", "1:15-1:16"},
    {"lifetime: the apostrophe carries its span", "#[corresponds('a)] fn f() {}",
     "expected identifier", "1:15-1:17"},
    {"group: its opening delimiter", "#[corresponds((name))] fn f() {}", "expected identifier",
     "1:15-1:16"},
    {"bracket group", "#[corresponds([name])] fn f() {}", "expected identifier", "1:15-1:16"},
    {"keyword fn", "#[corresponds(fn)] fn f() {}", "expected identifier, found keyword `fn`",
     "1:15-1:17"},
    {"keyword self", "#[corresponds(self)] fn f() {}", "expected identifier, found keyword `self`",
     "1:15-1:19"},
    {"keyword Self", "#[corresponds(Self)] fn f() {}", "expected identifier, found keyword `Self`",
     "1:15-1:19"},
    {"underscore", "#[corresponds(_)] fn f() {}", "expected identifier, found keyword `_`",
     "1:15-1:16"},
    {"reserved for the future", "#[corresponds(yield)] fn f() {}",
     "expected identifier, found keyword `yield`", "1:15-1:20"},
    {"comma after the name", "#[corresponds(name, other)] fn f() {}", "unexpected token",
     "1:19-1:20"},
    {"second identifier", "#[corresponds(name other)] fn f() {}", "unexpected token", "1:20-1:25"},
    {"assignment", "#[corresponds(name = 1)] fn f() {}", "unexpected token", "1:20-1:21"},
    {"path: its first colon", "#[corresponds(name::other)] fn f() {}", "unexpected token",
     "1:19-1:20"},
    {"group after the name: the whole group", "#[corresponds(name(x))] fn f() {}",
     "unexpected token", "1:19-1:22"},
    {"argument before item", "#[corresponds(fn)] struct S;",
     "expected identifier, found keyword `fn`", "1:15-1:17"},
    {"keyword inside an invisible group", "#[corresponds(«fn»)] fn f() {}",
     "expected identifier, found keyword `fn`", "1:15-1:16", true},
    {"token after an invisible group", "#[corresponds(«name» x)] fn f() {}", "unexpected token",
     "1:22-1:23", true},

    // Items that are not a function.
    {"struct", "#[corresponds(name)] struct S;", "expected `fn`", "1:22-1:28"},
    {"struct after attributes and visibility",
     "#[corresponds(name)]\n#[derive(Debug)]\npub(crate) struct S { a: u8 }", "expected `fn`",
     "3:12-3:18"},
    {"enum", "#[corresponds(name)] enum E { A }", "expected `fn`", "1:22-1:26"},
    {"union", "#[corresponds(name)] union U { a: u8 }", "expected `fn`", "1:22-1:27"},
    {"static", "#[corresponds(name)] static S: u8 = 1;", "expected `fn`", "1:22-1:28"},
    {"trait", "#[corresponds(name)] pub trait T {}", "expected `fn`", "1:26-1:31"},
    {"impl", "#[corresponds(name)] impl S {}", "expected `fn`", "1:22-1:26"},
    {"module", "#[corresponds(name)] mod m {}", "expected `fn`", "1:22-1:25"},
    {"use", "#[corresponds(name)] use std::io;", "expected `fn`", "1:22-1:25"},
    {"type alias", "#[corresponds(name)] type T = u8;", "expected `fn`", "1:22-1:26"},
    {"macro_rules", "#[corresponds(name)] macro_rules! m { () => {} }", "expected `fn`",
     "1:22-1:33"},
    {"unsafe impl", "#[corresponds(name)] unsafe impl Send for S {}", "expected `fn`", "1:29-1:33"},
    {"unsafe trait", "#[corresponds(name)] unsafe trait T {}", "expected `fn`", "1:29-1:34"},
    {"constant: the name after `const`", "#[corresponds(name)] pub const N: u8 = 1;",
     "expected `fn`", "1:32-1:33"},
    {"extern crate", "#[corresponds(name)] extern crate c;", "expected `fn`", "1:29-1:34"},
    {"foreign block: its opening brace", "#[corresponds(name)] extern \"C\" { fn g(); }",
     "expected `fn`", "1:33-1:34"},
    {"macro invocation with braces", "#[corresponds(name)] m! {}", "expected `fn`", "1:22-1:23"},
    {"macro invocation with parentheses", "#[corresponds(name)] m!(x);", "expected `fn`",
     "1:22-1:23"},
    {"macro path with leading colons", "#[corresponds(name)] ::m!();", "expected `fn`",
     "1:22-1:23"},
    {"expression", "#[corresponds(name)] 1 + 1", "expected `fn`", "1:22-1:23"},
    {"expression in parentheses", "#[corresponds(name)] (a, b)", "expected `fn`", "1:22-1:23"},
    {"`pub` before a group that is no restriction", "#[corresponds(name)] pub (crate::A) fn f() {}",
     "expected `fn`", "1:26-1:27"},
    {"async block", "#[corresponds(name)] async {}", "expected `fn`", "1:28-1:29"},
    {"empty item", "#[corresponds(name)]", "unexpected end of input, expected `fn`", "1:1-1:21"},

    // Functions that are not complete.
    {"no body", "#[corresponds(name)] fn f();", "expected curly braces", "1:28-1:29"},
    {"no parameters", "#[corresponds(name)] fn f {}", "expected parentheses", "1:27-1:28"},
    {"no name", "#[corresponds(name)] fn () {}", "expected identifier", "1:25-1:26"},
    {"keyword as name", "#[corresponds(name)] fn match() {}",
     "expected identifier, found keyword `match`", "1:25-1:30"},
    {"nothing after fn", "#[corresponds(name)] fn", "unexpected end of input, expected identifier",
     "1:1-1:21"},
    {"punctuation at the end of a group: no end-of-input prefix", "#[corresponds(name)] fn f(x) {}",
     "expected `:`", "1:28-1:29"},
    {"body missing at the end", "#[corresponds(name)] fn f() -> u8",
     "unexpected end of input, expected curly braces", "1:1-1:21"},

    // Leftovers.
    {"attribute with tokens after its content", "#[corresponds(name)] #[inline foo] fn f() {}",
     "unexpected token, expected `]`", "1:31-1:34"},
    {"attribute leftover before the corresponds attribute",
     "#[inline foo]\n#[corresponds(name)]\nfn f() {}", "unexpected token, expected `]`",
     "1:10-1:13"},
    {"a later failure wins over a leftover", "#[corresponds(name)] #[inline foo] fn f();",
     "expected curly braces", "1:42-1:43"},
    {"tokens after the function", "#[corresponds(name)] fn f() {} x", "unexpected token",
     "1:32-1:33"},
    {"a group after the function: its whole span", "#[corresponds(name)] fn f() {} (a b)",
     "unexpected token", "1:32-1:37"},
    {"a second function", "#[corresponds(name)] fn f() {} fn g() {}", "unexpected token",
     "1:32-1:34"},
    {"token in an invisible group after the function", "#[corresponds(name)] fn f() {} «» «x»",
     "unexpected token", "1:36-1:37", true},
};

// GoogleTest's namespace is written with a leading `::` because `testing` alone means
// `quarvex::syntax::testing` here.
class Messages : public ::testing::TestWithParam<simhost::Way> {};

TEST_P(Messages, EachSituationGivesItsMessageAtItsSpan) {
  for (const MessageCase& c : kCases) {
    SCOPED_TRACE(c.what);
    // The host is built anew for each row, with the row's own option for invisible groups, so the
    // faults and counts below belong to this source alone.
    simhost::SimHost host(GetParam(), {.invisible_groups = c.invisible_groups});
    // The source goes in whole, attribute included, so the ranges count from its very first
    // character. That lets a row place the error in front of the `corresponds` attribute, as the
    // one with `#[inline foo]` on the first line does.
    simhost::Expansion e = host.expand(c.source);
    EXPECT_TRUE(e.faults.empty()) << ::testing::PrintToString(e.faults);
    EXPECT_EQ(e.stats.repeated_group_fetches, 0);
    // Fatal because `errors[0]` is read next. It also ends the test for this way, so rows after
    // the failing one are not checked in that run.
    ASSERT_EQ(e.errors.size(), 1u) << e.output;
    EXPECT_EQ(e.errors[0].message, c.message);
    // Comparing strings shows both ends of the span in one failure message, in a form that can be
    // held against the table directly.
    EXPECT_EQ(range_of(e.errors[0]), c.range);
  }
}

// Each entry of `kWays` runs the full table, so a message or span that differs between the ways
// shows up under the name of the way concerned.
INSTANTIATE_TEST_SUITE_P(Variants, Messages, ::testing::ValuesIn(testing_support::kWays),
                         testing_support::WayName());

}  // namespace

// Has to stay outside the unnamed namespace to match the declaration in message_rows.h. The return
// type needs its `testing::` qualifier, while `MessageRow` inside the body is found without one
// because the function belongs to that namespace.
std::vector<testing::MessageRow> testing::argument_and_item_message_rows() {
  std::vector<MessageRow> rows;
  for (const MessageCase& c : kCases) {
    // The sources already hold their attribute and are passed on as they are; the catalogue test
    // takes them apart itself. `small_stack` keeps its default of false, since none of these rows
    // depends on nesting depth.
    rows.push_back(
        {.source = c.source, .message = c.message, .invisible_groups = c.invisible_groups});
  }
  return rows;
}
}  // namespace quarvex::syntax
