// The client's protocol table against the simulated compiler's own release table: for every
// variant, each method the client sends carries the tag the compiler reads as that method,
// and the switches agree. A wrong row on either side shows here by name.
#include <gtest/gtest.h>

#include <string>

#include "host/protocol.h"
#include "simhost/bridge_release.h"
#include "simhost/methods.h"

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

}  // namespace
}  // namespace quarvex::simhost
