// The client's protocol table against the simulated compiler's own release table: for every
// variant, each method the client sends carries the tag the compiler reads as that method,
// and the switches agree. A wrong row on either side shows here by name.
#include <gtest/gtest.h>

#include <string>

#include "bridge/protocol.h"
#include "simhost/bridge_release.h"
#include "simhost/methods.h"
#include "simhost/sim_host.h"
#include "bridge/run.h"
#include "tests/variants.h"

namespace quarvex::simhost {
namespace {

struct Pair {
  host::Method client;
  Method compiler;
};

constexpr Pair kPairs[] = {
    {host::Method::LiteralFromStr, Method::LiteralFromStr},
    {host::Method::TokenStreamDrop, Method::TsDrop},
    {host::Method::TokenStreamClone, Method::TsClone},
    {host::Method::TokenStreamIsEmpty, Method::TsIsEmpty},
    {host::Method::TokenStreamFromStr, Method::TsFromStr},
    {host::Method::TokenStreamToString, Method::TsToString},
    {host::Method::TokenStreamFromTokenTree, Method::TsFromTokenTree},
    {host::Method::TokenStreamConcatTrees, Method::TsConcatTrees},
    {host::Method::TokenStreamConcatStreams, Method::TsConcatStreams},
    {host::Method::TokenStreamIntoTrees, Method::TsIntoTrees},
    {host::Method::SymbolNormalizeAndValidateIdent, Method::SymbolNormalizeAndValidateIdent},
    {host::Method::SpanResolvedAt, Method::SpanResolvedAt},
};
static_assert(std::size(kPairs) == host::kMethodCount);

TEST(VariantAgreement, EveryVariantsTagsAndSwitchesMatchTheCompilersRelease) {
  for (int i = 0; i < host::kVariantCount; ++i) {
    auto variant = static_cast<host::Variant>(i);
    const host::Protocol& client = host::protocol_for(variant);
    const BridgeRelease& compiler = bridge_release(variant);
    SCOPED_TRACE(client.name);
    EXPECT_EQ(client.variant, variant);
    EXPECT_EQ(client.family, family_of(compiler.layout));
    EXPECT_EQ(client.reversed_arguments, compiler.reversed_arguments);
    EXPECT_EQ(client.parse_errors_carry_text, compiler.parse_errors_carry_text);
    EXPECT_EQ(client.handle_counters, compiler.handle_counters);
    EXPECT_EQ(client.client_record == host::ClientRecord::CountersGetter, compiler.counters_getter);
    for (const Pair& p : kPairs) {
      const host::MethodTag& tag = client.tag(p.client);
      std::string bytes(reinterpret_cast<const char*>(tag.bytes), tag.len);
      EXPECT_EQ(bytes, method_tag(compiler.layout, p.compiler)) << method_name(p.compiler);
    }
  }
}

TEST(VariantAgreement, TheSymbolGroupMovesWithSourceFile) {
  // The tags the bridge documents for normalize_and_validate_ident.
  const std::string expected[] = {std::string("\x04\x00", 2),
                                  std::string("\x04\x00", 2),
                                  std::string("\x03\x00", 2),
                                  std::string("\x03\x00", 2),
                                  "\x1f",
                                  "\x1f"};
  for (int i = 0; i < host::kVariantCount; ++i) {
    const host::MethodTag& tag = host::protocol_for(static_cast<host::Variant>(i))
                                     .tag(host::Method::SymbolNormalizeAndValidateIdent);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tag.bytes), tag.len), expected[i]) << i;
  }
}

// Uses a method whose form differs in each step from one variant to the next: parsing text
// (the parse-failure form), a non-ASCII identifier (the Symbol group), appending a stream
// (argument order).
host::TokenStream exercise_the_differences(host::TokenStream, host::TokenStream) {
  host::TokenStream stream = host::TokenStream::from_str("a + (b)");
  host::TokenTree name[] = {host::Ident("\u00f1ame", host::Span::call_site())};
  host::TokenStream tail = host::TokenStream::from_trees(name);
  stream.append(std::move(tail));
  return stream;
}

TEST(VariantAgreement, APlugInForOneVariantFailsOnEveryOther) {
  for (host::Variant served : testing_support::kWireVariants) {
    for (host::Variant built : testing_support::kWireVariants) {
      SCOPED_TRACE(testing_support::variant_test_name(built) + " on " +
                   testing_support::variant_test_name(served));
      SimHost host(served);
      Expansion e = host.call_raw("", "", [built](abi::BridgeConfig config) {
        return run_macro(built, config, &exercise_the_differences);
      });
      bool served_right =
          e.faults.empty() && e.reply == Expansion::Reply::Ok && e.output == "a + (b) \u00f1ame";
      EXPECT_EQ(served_right, built == served) << e.output;
    }
  }
}

}  // namespace
}  // namespace quarvex::simhost
