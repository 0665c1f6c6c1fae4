// Failures inside the function: generics, parameters, types, patterns, the statements and
// expressions of the body and nested items, with the standard syntax-tree crate's messages,
// and leftovers inside groups anywhere in the function.
#include <gtest/gtest.h>

#include <string>

#include "simhost/sim_host.h"
#include "tests/syntax/message_rows.h"

namespace quarvex::syntax {
namespace {

struct Marker {
  const char* text;
  int occurrence = 0;  // which occurrence of `text` in the item, from 0
};

struct GrammarCase {
  const char* item;
  const char* message;
  Marker first;  // where the first span starts
  Marker last;   // where the last span ends (same as first when empty)
};

// The column (1-based, characters = bytes here) where the marker starts or ends.
int column_of(std::string_view item, Marker m, bool end) {
  std::size_t at = item.find(m.text);
  for (int i = 0; i < m.occurrence && at != std::string_view::npos; ++i) {
    at = item.find(m.text, at + 1);
  }
  EXPECT_NE(at, std::string_view::npos) << m.text;
  return static_cast<int>(at + (end ? std::string_view(m.text).size() : 0)) + 1;
}

const GrammarCase kCases[] = {
    // Generics and parameters.
    {"fn f<1>() {}", "expected one of: lifetime, identifier, `const`", {"1"}, {}},
    {"fn f<T U>() {}", "expected `,`", {"U"}, {}},
    {"fn f(x: Vec<u8) {}", "expected `,`", {")"}, {}},
    {"fn f(self, self) {}", "unexpected second method receiver", {"self", 1}, {}},
    {"fn f(x: u8, &self) {}", "unexpected method receiver", {"self"}, {}},
    {"fn f(&self, &mut self) {}", "unexpected second method receiver", {"self", 1}, {}},
    {"fn f(&mut self u8) {}", "expected `,`", {"u8"}, {}},
    {"fn f(x u8) {}", "expected `:`", {"u8"}, {}},
    // A name and `:` are taken at once; what follows is still the parameter's to read.
    {"fn f(x: ..., y: u8) {}", "unexpected token, expected `)`", {"y"}, {}},
    {"fn f(x:: y) {}", "expected `:`", {")"}, {}},
    // `self::` begins the path of a pattern, not a receiver.
    {"fn f(&mut self::, x: u8) {}", "expected identifier", {","}, {}},
    {"fn f() where T {}", "expected `:`", {"{"}, {}},
    {"fn f<'a: b>() {}", "expected lifetime", {"b"}, {}},
    {"fn f() where 'a: 'b + c {}", "expected lifetime", {"c"}, {}},
    {"fn f<T: use<'a>>() {}",
     "`use<...>` precise capturing syntax is not allowed here",
     {"use"},
     {">"}},

    // Qualifiers in their order only, and an Abi's string before `fn`.
    {"extern \"C\" unsafe fn f() {}", "expected `fn`", {"unsafe"}, {}},
    {"async const fn f() {}", "expected `fn`", {"const"}, {}},
    {"extern 1 fn f() {}", "expected `fn`", {"1"}, {}},

    // A restriction is one of its words alone in the group; any other group stays for the item.
    {"pub(crate,) fn f() {}", "expected `fn`", {"("}, {}},
    {"pub(Self) fn f() {}", "expected `fn`", {"("}, {}},

    // Attributes.
    {"#[a = #[b]] fn f() {}", "unexpected attribute inside of attribute", {"#", 1}, {}},
    {"#[a::1] fn f() {}", "expected path segment after `::`", {"1"}, {}},
    // An attribute's commonest forms, each with a token after it: left over, or (after a
    // literal) read on as an expression first.
    {"#[a(b) c] fn f() {}", "unexpected token, expected `]`", {"c"}, {}},
    {"#[a = \"x\" y] fn f() {}", "unexpected token, expected `]`", {"y"}, {}},
    {"fn f() { # x; }", "expected square brackets", {"x"}, {}},

    // Types.
    // A name's arguments begin with `<`, not with `<=`; an argument is followed by `,` or `>`.
    {"fn f(x: Vec<= u8) {}", "expected `,`", {"<"}, {}},
    {"fn f(x: Vec<u8 u16>) {}", "expected `,`", {"u16"}, {}},
    // `()` takes neither a binding nor bounds, nor more bounds after it.
    {"fn f(a: A<() = u8>) {}", "expected `,`", {"="}, {}},
    {"fn f(a: A<() + Send>) {}", "expected `,`", {"+"}, {}},
    {"fn f(x: 1) {}",
     "expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, identifier, `::`, `<`, "
     "`dyn`, square brackets, `*`, `&`, `!`, `impl`, `_`, lifetime",
     {"1"},
     {}},
    {"fn f(x: ) {}",
     "unexpected end of input, expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, "
     "identifier, `::`, `<`, `dyn`, square brackets, `*`, `&`, `!`, `impl`, `_`, lifetime",
     {")"},
     {}},
    {"fn f() -> {}",
     "expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, identifier, `::`, `<`, "
     "`dyn`, square brackets, `*`, `&`, `!`, `impl`, `_`, lifetime",
     {"{"},
     {}},
    {"fn f(x: *u8) {}", "expected `const` or `mut`", {"u8"}, {}},
    {"fn f(x: &dyn 'a) {}", "at least one trait is required for an object type", {"dyn"}, {"'a"}},
    {"fn f() -> impl 'a {}", "at least one trait must be specified", {"impl"}, {"'a"}},

    // Trait bounds as the crate reads them: `[const]` and `const` only where a const bound may
    // stand, no `~const`, no `for<..>` with `?`, and parenthesised arguments only on the path of
    // a trait bound, never on a type path.
    {"fn f(x: &dyn const Tr) {}", "`const` is not allowed here", {"const"}, {}},
    {"fn f(x: &dyn [const] Tr) {}", "`[const]` is not allowed here", {"[const]"}, {"[const]"}},
    {"fn f(x: &dyn for<'a> [const] Tr<'a>) {}",
     "`[const]` is not allowed here",
     {"[const]"},
     {"[const]"}},
    {"fn f<T: [mut] Tr>() {}", "expected `const`", {"mut"}, {}},
    {"fn f<T: [const x] Tr>() {}", "unexpected token, expected `]`", {"x"}, {}},
    {"fn f<T: ~const Tr>() {}", "expected identifier", {"~"}, {}},
    {"fn f<T: for<'a> ?Sized>() {}",
     "`for<...>` binder not allowed with `?` trait polarity modifier",
     {"?"},
     {}},
    {"fn f<T: ?for<> Sized>() {}",
     "`for<...>` binder not allowed with `?` trait polarity modifier",
     {"?"},
     {}},
    {"fn f(x: Foo(u8)) {}", "expected `,`", {"(", 1}, {}},
    {"fn f(x: &Fn(u8) -> u8) {}", "expected `,`", {"(", 1}, {}},
    {"fn f(x: default(u8)) {}", "expected `,`", {"(", 1}, {}},
    {"fn f() where T::method(..): Send {}", "expected `:`", {"(", 1}, {}},
    // Only the first parameter of a function pointer may be `self` in some form.
    {"fn f(x: fn(u8, self: u8)) {}", "expected `,`", {":", 1}, {}},
    // The `:` of a bound on an argument also matches the first of a `::` left behind.
    {"fn f(x: Vec<a::(), b>) {}", "expected identifier", {":", 2}, {}},
    {"fn f() where <> T: Tr {}",
     "generic parameters on `where` clauses are reserved for future use",
     {"<"},
     {}},

    // Statements and expressions.
    {"fn f() { builtin # {}(); }", "expected identifier", {"{", 1}, {}},
    {"fn f() { builtin # fn(); }", "expected identifier, found keyword `fn`", {"fn", 1}, {}},
    {"fn f(x: builtin # {}()) {}", "expected identifier", {"{"}, {}},
    // `return` takes a whole expression, a struct literal even in a condition.
    {"fn f() { if return a != b { &mut c } else { d } }",
     "expected identifier or integer",
     {"&"},
     {}},
    {"fn f() { s.1e0; }", "expected integer literal", {"1e0"}, {"1e0"}},
    // Tuple indices are read as u32, a negative literal `- 1` included.
    {"fn f() { x.4294967296; }",
     "number too large to fit in target type",
     {"4294967296"},
     {"4294967296"}},
    {"fn f() { x.1.4294967296; }",
     "number too large to fit in target type",
     {"1.4294967296"},
     {"1.4294967296"}},
    {"fn f() { x. - 1; }", "invalid digit found in string", {"-"}, {}},
    {"fn f() { x.-1.5; }", "invalid digit found in string", {"-"}, {}},
    {"fn f() { S { -1: a }; }", "invalid digit found in string", {"-"}, {}},
    {"fn f() { x.1u8; }", "expected unsuffixed integer", {"1u8"}, {"1u8"}},
    {"fn f() { s.0.5e3; }", "expected integer literal", {"0.5e3"}, {"0.5e3"}},
    {"fn f() { s.1.0f32; }", "expected unsuffixed integer", {"1.0f32"}, {"1.0f32"}},
    {"fn f() { let x = #[a] ..; }",
     "attributes are not allowed on range expressions starting with `..`",
     {".."},
     {".."}},
    {"fn f() { g(- #[a] ..=5); }",
     "attributes are not allowed on range expressions starting with `..`",
     {"..="},
     {"..="}},
    {"fn f() { for <T>::C in x {} }", "expected `|`", {":"}, {}},
    {"fn f() { let x = ; }", "expected an expression", {";"}, {}},
    {"fn f() { a + }", "unexpected end of input, expected an expression", {"}"}, {}},
    {"fn f() { 1 2 }", "unexpected token, expected `;`", {"2"}, {}},
    {"fn f() { let x }", "expected `;`", {"}"}, {}},
    {"fn f() { if x {} else y }", "expected `if` or curly braces", {"y"}, {}},
    {"fn f() { (a b) }", "expected `,`", {"b"}, {}},
    {"fn f() { [a b] }", "expected `,` or `;`", {"b"}, {}},
    {"fn f() { g(a b) }", "expected `,`", {"b"}, {}},
    {"fn f() { a < b < c }", "comparison operators cannot be chained", {"<", 1}, {}},
    {"fn f() { x as u8.y }", "casts cannot be followed by a field access", {"."}, {}},
    {"fn f() { x as u8[0] }", "casts cannot be followed by indexing", {"[0]"}, {"["}},
    {"fn f() { x as u8.await }", "casts cannot be followed by `.await`", {"."}, {}},
    {"fn f() { x as u8.g() }", "casts cannot be followed by a method call", {"."}, {}},
    {"fn f() { x as u8? }", "casts cannot be followed by `?`", {"?"}, {}},
    {"fn f() { x as [u8; 1](1) }",
     "casts cannot be followed by a function call",
     {"(1)"},
     {"(", 1}},
    {"fn f() { loop { break 'a: loop {} } }", "parentheses required", {"'a"}, {"{}"}},
    {"fn f() { builtin # 1 }", "expected identifier", {"1"}, {}},
    {"fn f() { builtin # fn(x) }", "expected identifier, found keyword `fn`", {"fn", 1}, {}},
    {"fn f() { 'a: x }", "expected loop or block expression", {"x"}, {}},
    {"fn f() { 'a loop {} }", "expected `:`", {"loop"}, {}},
    {"fn f() { match x { 1 2 } }", "expected `=>`", {"2"}, {}},
    {"fn f() { x.0u8 }", "expected unsuffixed integer", {"0u8"}, {}},
    {"fn f() { x.? }", "expected identifier or integer", {"?"}, {}},
    {"fn f() { S { 0u8: x } }", "expected unsuffixed integer", {"0u8"}, {}},
    {"fn f() { S { ?: x } }", "expected identifier or integer", {"?"}, {}},
    {"fn f() { let S { 0u8: x } = y; }", "expected unsuffixed integer", {"0u8"}, {}},
    {"fn f() { let S { ? } = y; }", "expected identifier or integer", {"?"}, {}},
    {"fn f() { match x { 1 => 2 3 => 4 } }", "expected `,`", {"3"}, {}},
    {"fn f() { struct S }",
     "unexpected end of input, expected one of: `where`, parentheses, curly braces, `;`",
     {"}"},
     {}},
    {"fn f() { use a::; }",
     "expected one of: identifier, `self`, `super`, `crate`, `try`, `*`, curly braces",
     {";"},
     {}},
    {"fn f() { let [a, 1..] = x; }",
     "range pattern is not allowed unparenthesized inside slice pattern",
     {".."},
     {}},
    {"fn f() { let [a, ..=] = x; }",
     "unexpected end of input, expected range upper bound",
     {"]"},
     {}},

    // A group of one token holds a lone element only when the element's rule reads that token.
    {"fn f(q: [u8 u8]) {}", "unexpected token, expected `]`", {"u8", 1}, {}},
    {"fn f() { match x { Some(ref) => {} } }",
     "unexpected end of input, expected identifier",
     {")", 1},
     {}},
    // `_` is the whole pattern, alone or among alternatives: what follows is the arm's.
    {"fn f() { match x { _ @ y => {} } }", "expected `=>`", {"@"}, {}},
    {"fn f() { match x { 1 | _ y => {} } }", "expected `=>`", {"y"}, {}},

    // Leftovers inside groups: the first group left with tokens unread wins.
    {"fn f() { x[a b] }", "unexpected token, expected `]`", {"b"}, {}},
    {"fn f() { T { ..x 1 } }", "unexpected token, expected `}`", {"1"}, {}},
    {"fn f(x: [u8; 4 5]) {}", "unexpected token, expected `]`", {"5"}, {}},
    {"fn f() -> (u8 u16) {}", "unexpected token, expected `)`", {"u16"}, {}},
    {"fn f() { #[a b] x; }", "unexpected token, expected `]`", {"b"}, {}},
    // The parameter group is left only after the return type is read.
    {"unsafe extern \"C\" fn f(x: u8, ..., y) -> [u8; 1 2] {}",
     "unexpected token, expected `]`",
     {"2"},
     {}},
};

const char kAttribute[] = "#[corresponds(x)]\n";

TEST(GrammarMessages, EachFailureGivesTheCratesMessageAtItsSpan) {
  for (const GrammarCase& c : kCases) {
    SCOPED_TRACE(c.item);
    simhost::Expansion e =
        simhost::SimHost(host::Family::Flat).expand(kAttribute + std::string(c.item));
    ASSERT_EQ(e.errors.size(), 1u) << e.output;
    EXPECT_EQ(e.errors[0].message, c.message);
    EXPECT_EQ(e.errors[0].first.start.line, 2);
    EXPECT_EQ(e.errors[0].first.start.column, column_of(c.item, c.first, false));
    Marker last = c.last.text != nullptr ? c.last : c.first;
    EXPECT_EQ(e.errors[0].last.end.column, column_of(c.item, last, true));
  }
}

}  // namespace

std::vector<testing::MessageRow> testing::grammar_message_rows() {
  std::vector<MessageRow> rows;
  for (const GrammarCase& c : kCases) {
    rows.push_back({.source = kAttribute + std::string(c.item), .message = c.message});
  }
  return rows;
}

}  // namespace quarvex::syntax
