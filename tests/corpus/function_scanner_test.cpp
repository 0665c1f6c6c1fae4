// The scanner must find every function with a body where items stand, and nothing inside
// macros, attributes or declarations without a body.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simhost/lexer.h"
#include "tests/corpus/function_scanner.h"

namespace quarvex::corpus {
namespace {

// The functions hold spans into `trees`, so both are kept together.
struct Scanned {
  simhost::Stream trees;
  std::vector<FoundFunction> functions;
};

Scanned scan(const std::string& source) {
  Scanned scanned;
  simhost::LexResult lexed = simhost::lex(source, 0);
  // A non-fatal check, because the fatal `ASSERT` macros cannot be used in a function that returns
  // a value.
  EXPECT_TRUE(lexed.ok()) << source;
  // The trees move to their final place before the scan, since the spans must point into the
  // stream that the result keeps.
  scanned.trees = std::move(lexed.trees);
  scanned.functions = find_functions(scanned.trees);
  return scanned;
}

std::vector<std::string> names(const std::string& source) {
  std::vector<std::string> out;
  // The loop binds a member of the temporary, which keeps the whole `Scanned` alive until the loop
  // ends.
  for (const FoundFunction& function : scan(source).functions) out.push_back(function.name);
  return out;
}

struct NamesCase {
  const char* what;
  const char* source;
  std::vector<std::string> expected;
};

TEST(FunctionScanner, FindsFunctionsWhereItemsStandAndNowhereElse) {
  // `fn` counts only when an identifier follows, so the type `fn(u8)` adds nothing, and `fn
  // decl(x: u8);` drops out because its signature ends in `;`.
  const NamesCase cases[] = {
      {"free function and method",
       "fn a() {} struct S; impl S { pub fn b(&self) -> u8 { 1 } }",
       {"a", "b"}},
      {"provided trait method, not the required one",
       "trait T { fn required(&self); fn provided(&self) {} }",
       {"provided"}},
      {"nested before and after its statements, outer first",
       "fn outer() { let x = 1; fn inner() { fn innermost() {} } }",
       {"outer", "inner", "innermost"}},
      {"modules, closures and const blocks",
       "mod m { mod n { fn a() {} } } fn b() { let c = || { fn d() {} }; } "
       "const _: () = { fn e() {} };",
       {"a", "b", "d", "e"}},
      {"declarations without a body",
       "extern \"C\" { fn decl(x: u8); } fn ptr(f: fn(u8)) {}",
       {"ptr"}},
      {"macro definitions and invocations hold no items",
       "macro_rules! m { ($n:ident) => { fn $n() {} }; } m! { fn x() {} } "
       "std::thread_local!(static K: u8 = { fn y() {} 0 }); vec![{ fn z() {} }]; "
       "macro m($x:expr) { fn k() {} } macro n { () => { fn l() {} } }",
       {}},
      {"attribute content holds no items",
       "#[doc = r#\"fn hidden() {}\"#] #[x(fn y() {})] fn a() {}",
       {"a"}},
      {"negation before a group is no macro",
       "fn a() -> bool { return !{ fn b() {} true }; }",
       {"a", "b"}},
      {"raw function name", "fn r#match() {}", {"r#match"}},
      {"function pointer return type is no function", "fn a() -> fn() -> u8 { b }", {"a"}},
  };
  // Comparing whole vectors also checks the order and catches extra names.
  for (const NamesCase& c : cases) EXPECT_EQ(names(c.source), c.expected) << c.what;
}

struct ExtentCase {
  const char* what;
  const char* source;
  const char* item;  // from the first outer attribute to the closing brace
  std::size_t outer_attribute_trees;
};

TEST(FunctionScanner, ItemRunsFromTheFirstOuterAttributeToTheBody) {
  // A doc comment lexes to two trees, `#` and a bracket group, just like a written attribute, so
  // `/// Doc.` with `#[inline]` makes 4. The `!` in `#![allow(x)]` stops the walk back. In `Foo<{
  // N + 1 }>` the brace group stands at angle depth 1 and is passed over; the next one, at depth
  // 0, is the body.
  const ExtentCase cases[] = {
      {"doc comments and attributes, inner attribute of the module left out",
       "mod m {\n  #![allow(x)]\n  /// Doc.\n  #[inline] /* note */\n  pub fn f() {}\n}",
       "/// Doc.\n  #[inline] /* note */\n  pub fn f() {}", 4},
      {"block doc comment", "/** Doc. */ fn f() {}", "/** Doc. */ fn f() {}", 2},
      {"qualifiers and restricted visibility",
       "struct S; #[cold] pub(crate) const unsafe extern \"C\" fn f() {} ",
       "#[cold] pub(crate) const unsafe extern \"C\" fn f() {}", 2},
      {"async method", "impl S { pub async fn f(&self) {} }", "pub async fn f(&self) {}", 0},
      {"const argument in the return type is not the body",
       "fn f<const N: usize>() -> Foo<{ N + 1 }> { Foo }",
       "fn f<const N: usize>() -> Foo<{ N + 1 }> { Foo }", 0},
      {"arrows and nested generics in the signature",
       "fn f<T: Iterator<Item = u8>>(t: T) -> impl Fn() -> u8 where T: Clone { || 1 } fn g() {}",
       "fn f<T: Iterator<Item = u8>>(t: T) -> impl Fn() -> u8 where T: Clone { || 1 }", 0},
  };
  for (const ExtentCase& c : cases) {
    Scanned scanned = scan(c.source);
    // Must be fatal, as `front()` on an empty vector is undefined.
    ASSERT_FALSE(scanned.functions.empty()) << c.what;
    const FoundFunction& f = scanned.functions.front();
    EXPECT_EQ(std::string(c.source).substr(f.lo, f.hi - f.lo), c.item) << c.what;
    EXPECT_EQ(f.outer_attribute_trees, c.outer_attribute_trees) << c.what;
    // The byte range and the tree span must describe the same item: the round trip expands the
    // text but builds its expected output from the trees.
    EXPECT_EQ(f.trees.front().span.lo, f.lo) << c.what;
    EXPECT_EQ(f.trees.back().span.hi, f.hi) << c.what;
  }
}

}  // namespace
}  // namespace quarvex::corpus
