// An empty invisible group (a macro fragment or `Group::new(Delimiter::None, TokenStream::new())`
// from another macro) in every position of an expression, a pattern, a type and a statement:
// the items and the parse error each gives. Shared by the parser's table on every variant and
// the same table through the Cargo glue.
#pragma once

#include <string>
#include <string_view>

namespace quarvex::syntax::testing {

struct EmptyGroupCase {
  const char* item;   // `«»` marks the empty invisible group
  const char* error;  // the message of the parse error; nullptr: the function parses
};

// The messages of the rules that find nothing in the group.
inline constexpr const char* kExpression = "unexpected end of input, expected an expression";
inline constexpr const char* kType =
    "unexpected end of input, expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, "
    "identifier, `::`, `<`, `dyn`, square brackets, `*`, `&`, `!`, `impl`, `_`, lifetime";
inline constexpr const char* kPattern =
    "expected one of: identifier, `::`, `<`, `_`, literal, `const`, `ref`, `mut`, `&`, "
    "parentheses, square brackets, `..`, `const`";

// clang-format off
inline constexpr EmptyGroupCase kEmptyGroupCases[] = {
    // Expressions.
    {"fn f() { «» }", kExpression},
    {"fn f() { let _ = «»; }", kExpression},
    {"fn f() { g(«»); }", kExpression},
    {"fn f() { g(1, «»); }", kExpression},
    {"fn f() { x.m(«»); }", kExpression},
    {"fn f() { («»); }", kExpression},
    {"fn f() { (1, «»); }", kExpression},
    {"fn f() { [«»]; }", kExpression},
    {"fn f() { [1; «»]; }", kExpression},
    {"fn f() { a[«»]; }", kExpression},
    {"fn f() { 1 + «»; }", kExpression},
    {"fn f() { «» + 1; }", kExpression},
    {"fn f() { -«»; }", kExpression},
    {"fn f() { &«»; }", kExpression},
    {"fn f() { a = «»; }", kExpression},
    {"fn f() { a += «»; }", kExpression},
    {"fn f() { 0..«»; }", nullptr},
    {"fn f() { «»..1; }", kExpression},
    {"fn f() { «» as u8; }", kExpression},
    {"fn f() { return «»; }", nullptr},
    {"fn f() { loop { break «»; } }", nullptr},
    {"fn f() { if «» {} }", kExpression},
    {"fn f() { while «» {} }", kExpression},
    {"fn f() { match «» {} }", kExpression},
    {"fn f() { match x { _ => «» } }", kExpression},
    {"fn f() { match x { _ if «» => {} } }", kExpression},
    {"fn f() { S { a: «» }; }", kExpression},
    {"fn f() { || «»; }", kExpression},
    {"fn f() { if let _ = «» {} }", kExpression},
    {"fn f() { for _ in «» {} }", kExpression},
    {"fn f() { g::<{ «» }>(); }", kExpression},
    {"fn f() -> u8 { «» 1 }", kExpression},
    // Nested in the table too, where the fuzz seeds are taken from.
    {"fn f() { («««»»»); }", kExpression},
    {"fn f() { let _ = «««»»»; }", kExpression},
    // Patterns.
    {"fn f(«»: u8) {}", kPattern},
    {"fn f() { let «» = 1; }", kPattern},
    {"fn f() { let («», a) = x; }", kPattern},
    {"fn f() { let [«»] = x; }", kPattern},
    {"fn f() { let S { a: «» } = x; }", kPattern},
    {"fn f() { let Some(«») = x; }", kPattern},
    {"fn f() { let &«» = x; }", kPattern},
    {"fn f() { let «» | a = x; }", kPattern},
    {"fn f() { match x { «» => {} } }", kPattern},
    {"fn f() { if let «» = x {} }", kPattern},
    {"fn f() { for «» in x {} }", kPattern},
    {"fn f() { |«»| 1; }", nullptr},
    // Types.
    {"fn f(x: «») {}", kType},
    {"fn f() -> «» {}", kType},
    {"fn f() { let x: «» = 1; }", kType},
    {"fn f(x: Vec<«»>) {}", nullptr},
    {"fn f(x: &«») {}", kType},
    {"fn f(x: *const «») {}", kType},
    {"fn f(x: [«»; 2]) {}", kType},
    {"fn f(x: («»,)) {}", kType},
    {"fn f(x: fn(«»)) {}", kType},
    {"fn f() { 1 as «»; }", kType},
    {"fn f<T: «»>() {}", nullptr},
    {"fn f<T = «»>() {}", kType},
    {"fn f() where «»: Copy {}", "expected curly braces"},
    // Statements and items.
    {"fn f() { «»; }", nullptr},
    {"fn f() { «» «» }", kExpression},
    {"fn f() { let x = 1; «» }", kExpression},
    {"fn f() { «» let x = 1; }", kExpression},
    {"fn f() { «» fn g() {} }", nullptr},
    {"«» fn f() {}", nullptr},
};
// clang-format on

// The same item with each empty group nested three deep: `«««»»»`.
inline std::string nested(std::string_view item) {
  std::string out;
  for (std::size_t at = 0; at < item.size();) {
    if (item.substr(at).starts_with("«»")) {
      out += "«««»»»";
      at += std::string_view("«»").size();
    } else {
      out += item[at++];
    }
  }
  return out;
}

}  // namespace quarvex::syntax::testing
