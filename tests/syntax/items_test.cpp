// Items inside function bodies: bodies with nested items of every kind come back token for
// token (and rustc's own parser accepts them), and a malformed nested item gives the syntax-tree
// crate's first message at its span.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/syntax/message_rows.h"
#include "tests/syntax/parser_harness.h"
#include "tests/syntax/rustc_accepts.h"
#include "tests/syntax/small_stack.h"
#include "tests/variants.h"

namespace quarvex::syntax {
namespace {

// Sends function bodies full of nested items through the simulated host and checks that their
// tokens come back unchanged, or that a single error with the expected text and span comes out.
// The accepted bodies are wrapped by `function_with` and judged by `expect_unchanged`; those in
// the first table also go to rustc. Malformed items carry their error span as marks in the text,
// which `unmark` turns into columns before the expansion. The same malformed rows are handed to
// the message catalogue test through `nested_item_message_rows`. A separate test nests items
// thousands deep on a small stack and expects an error there.
struct Body {
  const char* what;
  const char* body;  // the statements of `fn f() { ... }`
  // Set for bodies written with « and », which stand for the delimiters of an invisible group. The
  // flag travels beside the text, so whoever builds a host for the body has to pass it on.
  bool invisible_groups = false;
};

std::string function_with(const Body& b) {
  return std::string("fn f() {\n") + b.body + "\n}";
}

// rustc's parser accepts every one of these too (checked below).
const Body kAccepted[] = {
    {"functions",
     "fn g() {} async fn h() {} const unsafe extern \"C\" fn i(x: i32, ...) {} fn j();"},
    {"function inside a function", "fn g<T: Copy>(x: T) -> T where T: Clone { fn h() {} x }"},
    {"structs", "struct A; struct B(u8, pub(crate) u16,); struct C<T>(T) where T: Copy;"},
    {"struct with named fields",
     "pub(crate) struct S<'a, T: ?Sized, const N: usize = 1> where T: 'a {\n"
     "    #[cfg(x)] pub a: &'a T,\n    pub(in crate::m) b: [u8; N],\n    c: u8,\n}"},
    {"enums",
     "enum A {} enum B { X, Y(u8, #[a] u16), Z { f: u8 }, } enum C<T> where T: Copy { X(T) }"},
    {"enum discriminants and variant attributes",
     "#[repr(u8)] enum E { #[default] A = 1, B = 1 << 2, C(u8) = { 3 }, D { f: u8 } = -1, E = S::C "
     "as u8 }"},
    {"unions", "union U<'a> { a: &'a u8, pub b: u16, } union V where Self: Sized { c: u8 }"},
    {"traits",
     "unsafe trait A {} auto trait B {} unsafe auto trait C {} trait D: {} pub trait E<'a, T: "
     "?Sized>: "
     "for<'b> Fn(&'b T) + Send + 'a where T: Copy {}"},
    {"trait items",
     "trait T {\n    #![allow(unused)]\n    const A: u8;\n    const B: u8 = 1;\n    type X;\n"
     "    type Y<'a>: Iterator<Item = &'a u8> + Clone where Self: 'a;\n    type Z: Copy = u8;\n"
     "    fn f(&self) -> u8;\n    fn g(self: Box<Self>) { }\n    async fn h();\n"
     "    const unsafe extern \"C\" fn i();\n    fn j<U>(&mut self, u: U) where U: Copy {}\n"
     "    m!();\n    n! {}\n    ::o![];\n    pub fn k();\n    default fn l() {}\n}"},
    {"trait aliases", "trait A = B + C where Self: Sized; trait D<T> = E<T>; trait F = ;"},
    {"impls",
     "impl S {} impl<'a> S<'a> {} impl<T> Tr for Vec<T> where T: Tr {} impl<const N: usize> S<N> "
     "{} "
     "impl<> S {} impl !Send for S {} unsafe impl<T: Send> Send for S<T> {} impl dyn Tr {} "
     "impl [u8] {} impl (u8,) {} impl fn() {} impl ! {} impl<F: Fn()> Tr for F {} pub impl S {}"},
    {"impl items",
     "impl Tr<u8> for S {\n    #![allow(unused)]\n    const C: u8 = 1;\n    pub const D: u8 = 2;\n"
     "    const _: () = ();\n    type X = u8;\n    type Y<'a> = &'a u8 where Self: 'a;\n"
     "    default type Z = u8;\n    fn f(&self) {}\n    pub(crate) default fn g() -> u8 { 0 }\n"
     "    const fn h() {}\n    unsafe extern \"C\" fn i() {}\n    fn j();\n    m!();\n"
     "    n! {}\n    crate::o![];\n}"},
    {"modules",
     "mod a; pub(crate) mod b {} unsafe mod c {} mod d {\n    #![allow(unused)]\n    //! Docs.\n"
     "    use super::*;\n    pub mod e { fn f() {} }\n}"},
    {"use trees",
     "use a; use a::b::c; use ::a; use crate::a; use self::a as b; use super::a as _; use a::*; "
     "use a::{}; use a::{b, c,}; use a::b::{self, c as d, e::*, f::{g, h}}; pub use {::a, b}; "
     "use r#try; use a::{b::{c::{d::{e, f as _}}}, self as g};"},
    {"constants and statics",
     "const A: u8 = 1; pub const B: &str = \"b\"; const _: () = (); const C: u8; "
     "static D: u8 = 1; static mut E: &str = \"\"; pub static F: [u8; 2] = [1, 2]; static G: u8;"},
    {"type aliases",
     "type A = u8; type B<T> = Vec<T>; pub type C<'a, T: 'a> where T: Copy = &'a T; type D: Copy = "
     "u8; "
     "type E;"},
    {"extern crates",
     "extern crate alloc; extern crate std as s; pub extern crate core as _; extern crate self as "
     "me; "
     "extern crate self;"},
    {"foreign blocks",
     "extern { fn f(); } extern \"C\" {\n    #![allow(unused)]\n    fn g(x: i32, ...) -> i32;\n"
     "    pub static X: u8;\n    static mut Y: *mut u8;\n    type T;\n    m!();\n    n! {}\n"
     "    const fn h();\n    fn i() {}\n    static Z: u8 = 1;\n}"},
    {"unsafe foreign block with safe and unsafe items",
     "unsafe extern \"C\" { pub safe fn f(); unsafe fn g(); safe static X: u8; unsafe static mut "
     "Y: u8; "
     "safe static Z: u8 = 1; }"},
    {"declarative macros",
     "macro_rules! m { ($x:expr) => { $x }; } macro_rules! n (() => {}); macro_rules! o []; "
     "macro p() {} pub macro q { () => {} }"},
    {"macro invocations in item position",
     "m!(1); m![2]; m!{3} ::std::println!(\"x\"); self::m!(); crate::m!{} super::m![]; m! {} "
     "struct S;"},
    {"attributes on items",
     "#[inline] fn g() {} #[derive(Clone)]\n/// Doc.\nstruct S; #[cfg(x)] pub(crate) mod m {}"},
    {"items among statements",
     "let x = 1; struct S; x + 1; enum E { A } if x > 0 { fn g() {} } let c = || { trait T {} }; "
     "x"},
    {"items in nested bodies",
     "impl S { fn f() { struct I; impl I { fn g() { mod m { fn h() { use a::b; } } } } } }"},
    {"items in initialisers and array lengths",
     "const C: u8 = { struct S; 1 }; let a: [u8; { const N: usize = 2; N }] = [0; 2]; "
     "enum E { A = { fn g() {} 1 } }"},
    {"invisible groups around parts",
     "«pub» struct S; struct T(«u8»); mod m { «» m!{} «pub(crate)» fn f() {} } "
     "trait Tr { «» fn f(); «» m!(); } impl S { «» m!(); «pub» fn f() {} } extern \"C\" { «» m!(); "
     "}",
     true},
};

// The syntax-tree crate takes these as verbatim items, though rustc's parser refuses them.
const Body kAcceptedBeyondRustc[] = {
    {"static without a type", "static S = 1;"},
    {"`default impl` as a statement",
     "default impl<T> Tr for T {} default unsafe impl Tr for S {}"},
    {"const impl", "impl const Tr for S {} impl<T> const Tr for T {}"},
    {"unnamed struct and union fields", "struct S { _: struct { a: u8 }, _: union { b: u16 } }"},
    {"generic constants", "const C<T>: u8 = 1; trait T { const D<U>: u8 where U: Copy; }"},
    {"`try` as the name of a module or macro", "mod try {} macro_rules! try {}"},
};

// The leading `::` is needed: inside `quarvex::syntax` a plain `testing` finds the project's own
// nested namespace, not GoogleTest's. The fixture holds no state; its parameter is the way in
// which the host is built.
class NestedItems : public ::testing::TestWithParam<simhost::Way> {};

// Expands one body and compares the result with the item as it was given. A failed `ASSERT_TRUE`
// returns from this helper only, so the calling loop still goes on to the remaining bodies of its
// table, and the trace tells which body failed.
void expect_unchanged(simhost::Way way, const Body& b) {
  SCOPED_TRACE(b.what);
  // A new host for each body keeps the counters checked below from mixing with those of an earlier
  // row.
  simhost::SimHost host(way, {.invisible_groups = b.invisible_groups});
  const std::string item = function_with(b);
  simhost::Expansion parsed = testing::parse_in_call(host, "x", item);
  EXPECT_TRUE(parsed.faults.empty()) << ::testing::PrintToString(parsed.faults);
  // `errors[0]` is evaluated only when the assertion fails, and then the list has at least one
  // element. The assertion is fatal because comparing the output of a failed parse would only add
  // noise.
  ASSERT_TRUE(parsed.errors.empty())
      << parsed.errors[0].message << " at " << parsed.errors[0].first.start.line << ":"
      << parsed.errors[0].first.start.column;
  // Both sides are dumps made with the same host from the same text. Comparing dumps instead of
  // source strings keeps layout, such as the line breaks added by `function_with`, from being
  // written into the expectation.
  EXPECT_EQ(parsed.output_dump, testing::item_as_given(host, item).output_dump);
  // Equal output alone would not show a stream still held after the expansion or a group fetched a
  // second time, so both counts must be zero as well.
  EXPECT_EQ(parsed.live_streams_at_end, 0u);
  EXPECT_EQ(parsed.stats.repeated_group_fetches, 0);
}

TEST_P(NestedItems, BodiesWithItemsComeBackExactlyAsTheyCameIn) {
  for (const Body& b : kAccepted) expect_unchanged(GetParam(), b);
}

// These bodies are kept out of the rustc test at the end. A new body goes into `kAccepted` if
// rustc's parser takes it too, and into this table otherwise; a row in the wrong one makes the
// rustc test fail or leaves the body unchecked by the compiler.
TEST_P(NestedItems, VerbatimItemsComeBackExactlyAsTheyCameIn) {
  for (const Body& b : kAcceptedBeyondRustc) expect_unchanged(GetParam(), b);
}

// A nested item that does not parse. `item` is the annotated function; the span that the error
// must cover is marked with ⟦ ⟧ (the markers are removed before it is expanded).
struct BadItem {
  const char* what;
  // Needs one pair of markers and has to stay on a single line: the columns are counted from the
  // start of the text, and the test expects the whole span on one line.
  const char* item;
  // Compared as a whole, so an "unexpected end of input, " prefix is part of the expectation and
  // its absence is too.
  const char* message;
  bool invisible_groups = false;
};

// Where a group ends too early, the marked token is the closing brace of the enclosing group, as
// in `struct S ⟦}⟧`. The end-of-input prefix appears there for alternatives or for a group, but
// not for a single punctuation token: `struct S { x ⟦}⟧` gives just "expected `:`". When an
// opening delimiter is the wrong token, only that delimiter is marked. A leading `::` inside a use
// group is refused once a path or another `::` came before it, so `use a::{::b}` fails while `use
// {::a, b}` is in the accepted table.
const BadItem kBadItems[] = {
    // Structs, enums, unions.
    {"tuple struct with a brace body", "fn f() { struct S(u8) ⟦{⟧} }", "expected `where` or `;`"},
    {"struct at the end of the body", "fn f() { struct S ⟦}⟧",
     "unexpected end of input, expected one of: `where`, parentheses, curly braces, `;`"},
    {"struct after a where clause", "fn f() { struct S<T> where T: Copy ⟦}⟧",
     "unexpected end of input, expected curly braces or `;`"},
    {"field without a type", "fn f() { struct S { x ⟦}⟧ }", "expected `:`"},
    {"fields without a comma", "fn f() { struct S { x: u8 ⟦y⟧: u8 } }", "expected `,`"},
    {"field named by a number", "fn f() { struct S { pub(crate) ⟦1⟧: u8 } }",
     "expected identifier"},
    {"enum without braces", "fn f() { enum E ⟦;⟧ }", "expected curly braces"},
    {"variants without a comma", "fn f() { enum E { A(u8) ⟦B⟧ } }", "expected `,`"},
    {"discriminant followed by a token", "fn f() { enum E { A = 1 ⟦2⟧ } }", "expected `,`"},
    {"keyword as a variant", "fn f() { enum E { ⟦fn⟧ } }",
     "expected identifier, found keyword `fn`"},
    {"tuple union", "fn f() { union U ⟦(⟧u8); }", "expected curly braces"},

    // Traits and their items.
    {"trait method without body or semicolon", "fn f() { trait T { fn g() ⟦}⟧ }",
     "unexpected end of input, expected curly braces or `;`"},
    {"visibility before a trait macro", "fn f() { trait T { pub ⟦m⟧!(); } }",
     "expected one of: `fn`, `const`, `type`"},
    {"trait constant named by a number", "fn f() { trait T { const ⟦1⟧: u8; } }",
     "expected one of: identifier, `_`, `async`, `unsafe`, `extern`, `fn`"},
    {"path in a trait that is no macro", "fn f() { trait T { x ⟦y⟧ } }", "expected `!`"},
    {"trait without body or alias", "fn f() { trait T ⟦;⟧ }",
     "expected one of: curly braces, `:`, `where`, `=`"},
    {"unsafe trait alias", "fn f() { unsafe trait T ⟦=⟧ U; }", "expected curly braces"},

    // Impls and their items.
    {"negative inherent impl", "fn f() { impl ⟦!⟧S {} }", "inherent impls cannot be negative"},
    {"path in an impl that is no macro", "fn f() { impl S { x ⟦}⟧ }", "expected `!`"},
    {"`default` before an impl macro", "fn f() { impl S { default ⟦m⟧!(); } }",
     "expected one of: `fn`, `const`, `type`"},
    {"visibility before nothing in an impl", "fn f() { impl S { pub ⟦1⟧ } }",
     "expected one of: `default`, `fn`, `const`, `type`"},
    {"impl method without body", "fn f() { impl S { fn g() ⟦}⟧ }",
     "unexpected end of input, expected curly braces"},

    // Modules and use declarations.
    {"module at the end of the body", "fn f() { mod m ⟦}⟧",
     "unexpected end of input, expected `;` or curly braces"},
    {"module named by a number", "fn f() { mod ⟦1⟧ {} }", "expected identifier"},
    {"no item inside a module", "fn f() { mod m { ⟦1⟧ } }",
     "expected one of: `fn`, `extern`, `use`, `static`, `const`, `unsafe`, `mod`, `type`, "
     "`struct`, `enum`, `union`, `trait`, `auto`, `impl`, `default`, `macro`, identifier, "
     "`self`, `super`, `crate`, `::`"},
    {"empty visibility before `pub`", "fn f() { mod m { «» ⟦pub⟧ struct S; } }",
     "expected one of: `fn`, `extern`, `use`, `static`, `const`, `unsafe`, `mod`, `type`, "
     "`struct`, `enum`, `union`, `trait`, `auto`, `impl`, `default`, `macro`, identifier, "
     "`self`, `super`, `crate`, `::`",
     true},
    {"use path ending in `::`", "fn f() { use a::⟦;⟧ }",
     "expected one of: identifier, `self`, `super`, `crate`, `try`, `*`, curly braces"},
    {"rename to a number", "fn f() { use a as ⟦1⟧; }", "expected identifier or underscore"},
    {"crate root inside a nested group", "fn f() { use a::{⟦:⟧:b}; }",
     "expected one of: identifier, `self`, `super`, `crate`, `try`, `*`, curly braces"},
    {"crate root twice", "fn f() { use ::{⟦:⟧:b}; }",
     "expected one of: identifier, `self`, `super`, `crate`, `try`, `*`, curly braces"},
    {"two names in a use", "fn f() { use a ⟦b⟧; }", "expected `;`"},
    {"use group without commas", "fn f() { use a::{b ⟦c⟧}; }", "expected `,`"},

    // Constants, statics, type aliases, extern crates.
    {"constant without a type", "fn f() { const C ⟦=⟧ 1; }", "expected `:`"},
    {"constant named by a number", "fn f() { const ⟦1⟧: u8 = 1; }", "expected identifier or `_`"},
    {"static without type or value", "fn f() { static S ⟦;⟧ }", "expected `:`"},
    {"static named by a number", "fn f() { static mut ⟦1⟧: u8 = 0; }", "expected identifier"},
    {"static type followed by a value without `=`", "fn f() { static S: u8 ⟦1⟧; }", "expected `=`"},
    {"type alias named by a number", "fn f() { type ⟦1⟧ = u8; }", "expected identifier"},
    {"type alias at the end of the body", "fn f() { type T = u8 ⟦}⟧", "expected `;`"},
    {"extern crate named by a number", "fn f() { extern crate ⟦1⟧; }", "expected identifier"},
    {"extern crate with an empty rename", "fn f() { extern crate a as⟦;⟧ }", "expected identifier"},

    // Foreign blocks.
    {"extern before nothing", "fn f() { extern ⟦1⟧; }",
     "expected one of: `crate`, curly braces, string literal"},
    {"ABI without a block", "fn f() { extern \"C\" ⟦1⟧ }", "expected curly braces"},
    {"visibility on a foreign block", "fn f() { ⟦pub⟧ extern \"C\" {} }", "expected `extern`"},
    {"foreign function without `;`", "fn f() { extern \"C\" { fn g() ⟦}⟧ }", "expected `;`"},
    {"visibility before a foreign macro", "fn f() { extern \"C\" { pub ⟦m⟧!(); } }",
     "expected one of: `fn`, `static`, `type`"},
    {"foreign static without a type", "fn f() { extern { static X ⟦;⟧ } }", "expected `:`"},
    {"no foreign item", "fn f() { extern { ⟦1⟧ } }",
     "expected one of: `fn`, `static`, `type`, identifier, `self`, `super`, `crate`, `::`"},

    // What may follow `unsafe`, `pub` and `fn`; macros.
    {"unsafe struct", "fn f() { unsafe ⟦struct⟧ S; }",
     "expected one of: `trait`, `auto`, `impl`, `extern`, `mod`"},
    {"visibility before nothing", "fn f() { pub ⟦1⟧ }",
     "expected one of: `fn`, `extern`, `use`, `static`, `const`, `unsafe`, `mod`, `type`, "
     "`struct`, `enum`, `union`, `trait`, `auto`, `impl`, `default`, `macro`"},
    {"nested function without a body", "fn f() { fn g() ⟦x⟧ }", "expected curly braces"},
    {"nested function without parameters", "fn f() { fn g ⟦{⟧} }", "expected parentheses"},
    {"macro_rules without a body", "fn f() { macro_rules! m ⟦;⟧ }", "expected delimiter"},
    {"named macro followed by a token", "fn f() { m! x ⟦y⟧ }", "expected delimiter"},
    {"parenthesised macro_rules without `;`", "fn f() { macro_rules! m () ⟦}⟧", "expected `;`"},
    {"macro 2.0 without a body", "fn f() { macro m ⟦;⟧ }", "expected parentheses or curly braces"},
    {"macro 2.0 with parameters only", "fn f() { macro m() ⟦;⟧ }", "expected curly braces"},
};

// Removes the markers; gives the columns (1-based, in characters) where the marked span starts
// and ends.
std::string unmark(std::string text, int& start, int& end) {
  // Captures `text` by reference, so each call sees the string as it is after the markers erased
  // so far. `at` is a byte offset, while the result is a column in characters.
  auto column_of = [&](std::size_t at) {
    int column = 1;
    // Adds one for each byte that is not a UTF-8 continuation byte (binary 10xxxxxx). In `fn f() {
    // mod m { «» pub struct S; } }` the word `pub` starts at byte offset 22, but « and » take two
    // bytes each, so its column is 21.
    for (std::size_t i = 0; i < at; ++i) column += (text[i] & 0xC0) != 0x80;
    return column;
  };
  const std::string open = "⟦", close = "⟧";
  std::size_t o = text.find(open);
  // The opening marker has to go before the closing one is measured, or the end column would be
  // one too high. For `fn f() { struct S(u8) ⟦{⟧} }` this gives start 23 and end 24, the end being
  // one past the last marked character. A text without a marker makes `erase` throw, since `find`
  // then returns `npos`.
  text.erase(o, open.size());
  start = column_of(o);
  std::size_t c = text.find(close);
  text.erase(c, close.size());
  end = column_of(c);
  return text;
}

const char kAttribute[] = "#[corresponds(x)]\n";

// Unlike the accepted bodies, the rows are checked in the test itself, so a failed `ASSERT_EQ`
// ends the run for this way and leaves the later rows unchecked.
TEST_P(NestedItems, MalformedItemsGiveTheFirstMessageAtItsSpan) {
  for (const BadItem& c : kBadItems) {
    SCOPED_TRACE(c.what);
    int start = 0, end = 0;
    const std::string item = unmark(c.item, start, end);
    simhost::SimHost host(GetParam(), {.invisible_groups = c.invisible_groups});
    simhost::Expansion e = host.expand(kAttribute + item);
    EXPECT_TRUE(e.faults.empty()) << ::testing::PrintToString(e.faults);
    EXPECT_EQ(e.stats.repeated_group_fetches, 0);
    // Exactly one error is required: the parse stops at the first problem. The assertion is fatal
    // because the lines below index `errors[0]`.
    ASSERT_EQ(e.errors.size(), 1u) << e.output;
    EXPECT_EQ(e.errors[0].message, c.message);
    // The span runs from the start of the error's first part to the end of its last. For the
    // keyword in `enum E { ⟦fn⟧ }` that is 2:19 to 2:21.
    EXPECT_EQ(e.errors[0].first.start, (simhost::Position{2, start}));
    EXPECT_EQ(e.errors[0].last.end, (simhost::Position{2, end}));
  }
}

// Runs both tests of the fixture once for each entry of `kWays`, with the way's name in the test
// name.
INSTANTIATE_TEST_SUITE_P(Variants, NestedItems, ::testing::ValuesIn(testing_support::kWays),
                         testing_support::WayName());

// Items that hold items, nested deeper than a small thread stack allows: the parse ends with an
// error instead of overflowing.
TEST(NestedItemsOnASmallStack, DeepNestingIsAnErrorNotACrash) {
  using testing::repeat;
  // Counts repetitions, not braces: the bodies that put a function inside an impl, trait or
  // foreign block open two braces per repetition, 20000 in all.
  const int depth = 10000;
  // Each text is balanced and uses a form that the tables above accept at small depth, so depth is
  // the only thing left to complain about. With a depth of 2 the use declaration would read `use
  // a::{b::{b::c}};` and the struct `struct S { _: struct { _: struct { a: u8 } } }`.
  const std::string bodies[] = {
      repeat("mod m { ", depth) + repeat("}", depth),
      repeat("impl S { fn f() { ", depth) + repeat("} }", depth),
      repeat("trait T { fn f() { ", depth) + repeat("} }", depth),
      repeat("extern { fn f() { ", depth) + repeat("} }", depth),
      "use a::" + repeat("{b::", depth) + "c" + repeat("}", depth) + ";",
      "struct S { " + repeat("_: struct { ", depth) + "a: u8" + repeat(" }", depth) + " }",
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.substr(0, 40));
    const std::string source = "#[corresponds(x)] fn f() { " + body + " }";
    simhost::Expansion e;
    // Only the expansion runs on the small stack, 512 KiB. The result is written to `e` outside
    // the callback, so the assertions run after it on the ordinary stack.
    testing::on_small_stack(512, [&] { e = simhost::SimHost(host::Family::Flat).expand(source); });
    // The output is cut to 200 characters because a body that wrongly came through would print the
    // whole nested text.
    ASSERT_EQ(e.errors.size(), 1u) << e.output.substr(0, 200);
    EXPECT_EQ(e.errors[0].message, "nesting too deep");
  }
}

// The accepted bodies compiled by rustc, each function switched off by `#[cfg(any())]` so that
// only the compiler's parser judges it.
TEST(NestedItemsByRustc, EveryAcceptedBodyParsesWithTheCompiler) {
  // Skipping returns from the test, so a machine without rustc reports it as skipped and not as
  // passed.
  if (!testing::rustc_installed()) GTEST_SKIP() << "rustc is not installed";
  std::vector<testing::ItemForRustc> items;
  // The body's description goes along as the label, next to the same wrapped text that the
  // round-trip test expands.
  for (const Body& b : kAccepted) items.push_back({.label = b.what, .text = function_with(b)});
  EXPECT_TRUE(testing::rustc_parses("nested_items", items));
}

}  // namespace

// Defined outside the unnamed namespace, since the catalogue test links to it through its
// declaration in message_rows.h. Removing the last row that produces some message makes that test
// fail, unless the entry is on its list of unproduced ones.
std::vector<testing::MessageRow> testing::nested_item_message_rows() {
  std::vector<MessageRow> rows;
  for (const BadItem& c : kBadItems) {
    // `unmark` needs somewhere to put the columns, but they are dropped here: a `MessageRow` has
    // no span, and the test above already checks it.
    int start = 0, end = 0;
    rows.push_back({.source = kAttribute + unmark(c.item, start, end),
                    .message = c.message,
                    .invisible_groups = c.invisible_groups});
  }
  return rows;
}

}  // namespace quarvex::syntax
