// The whole road through the declarations table, the way the compiler takes it: entry 0's
// Client record gives the counters (the 1.82 and 1.83 getter called at the start of every
// expansion, or the address read directly) and the run function. Success and failure cases expand
// the same in every variant.
#include <gtest/gtest.h>

#include <string>

#include "bridge/abi.h"
#include "simhost/sim_host.h"
#include "tests/expected_doc_line.h"
#include "tests/link/variant_tables.h"

using quarvex::abi::ProcMacroSlice;

namespace {

using quarvex::simhost::Expansion;
using quarvex::simhost::SimHost;

std::string generated(const std::string& n, bool with_alias = true) {
  return quarvex::expected::printed_attributes(n, with_alias);
}

TEST(DeclarationsExpand, EveryVariantExpandsAndReportsAlike) {
  struct Success {
    const char* source;
    std::string output;
  } successes[] = {
      {"/// Opens.\n#[corresponds(xq_open)] pub fn open() -> i32 { 1 }",
       "# [doc = \" Opens.\"] " + generated("xq_open") + " pub fn open () -> i32 { 1 }"},
      {"#[corresponds(xq_len)] pub fn len(&self) -> usize { self.0 }",
       generated("xq_len") + " pub fn len (& self) -> usize { self . 0 }"},
      {"#[corresponds(foo)] fn foo() {}", generated("foo", false) + " fn foo () {}"},
  };
  struct Failure {
    const char* source;
    const char* message;
    int line, column;
  } failures[] = {
      {"#[corresponds]\nfn f() {}", "unexpected end of input, expected identifier", 1, 1},
      {"#[corresponds(a, b)]\nfn f() {}", "unexpected token", 1, 16},
      {"#[corresponds(x)]\nstruct S;", "expected `fn`", 2, 1},
      {"#[corresponds(x)]\nfn f();", "expected curly braces", 2, 7},
  };
  for (int i = 0; i < quarvex::host::kVariantCount; ++i) {
    auto variant = static_cast<quarvex::host::Variant>(i);
    SCOPED_TRACE(quarvex::host::protocol_for(variant).name);
    // The simulated compiler reads the Client record as its release does.
    SimHost host(variant);
    host.use_declarations(kVariantTables[i]);
    // Twice each: the counters keep counting across expansions.
    for (int round = 0; round < 2; ++round) {
      for (const Success& s : successes) {
        Expansion e = host.expand(s.source);
        EXPECT_TRUE(e.faults.empty()) << testing::PrintToString(e.faults);
        EXPECT_EQ(e.reply, Expansion::Reply::Ok) << e.panic_text;
        EXPECT_EQ(e.output, s.output);
      }
      for (const Failure& f : failures) {
        Expansion e = host.expand(f.source);
        EXPECT_TRUE(e.faults.empty()) << testing::PrintToString(e.faults);
        ASSERT_EQ(e.errors.size(), 1u) << f.source << " gave " << e.output;
        EXPECT_EQ(e.errors[0].message, f.message);
        EXPECT_EQ(e.errors[0].first.start.line, f.line);
        EXPECT_EQ(e.errors[0].first.start.column, f.column);
      }
    }
  }
}

}  // namespace
