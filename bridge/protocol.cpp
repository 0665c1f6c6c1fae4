#include "bridge/protocol.h"

#include <array>
#include <cstddef>

namespace quarvex::host {
namespace {

// The groups of the grouped bridge. FreeFunctions and TokenStream keep their index; SourceFile
// (2) went in 1.88, which moved Span and Symbol one down.
enum class Group : std::uint8_t { FreeFunctions, TokenStream, Span, Symbol };

// Where one method sits in each layout: its group with the index inside the group while
// SourceFile is a group (to 1.87) and after (from 1.88), and its one-byte flat tag.
struct MethodRow {
  Method method;
  Group group;
  std::uint8_t index_with_source_file;
  std::uint8_t index_without_source_file;
  std::uint8_t flat;
};

// One row per method the client sends, in the order of `Method`.
// clang-format off
constexpr MethodRow kMethods[] = {
    // method                                 group                 to 1.87  from 1.88  flat
    {Method::LiteralFromStr,                  Group::FreeFunctions, 4,       4,         3},
    {Method::TokenStreamDrop,                 Group::TokenStream,   0,       0,         5},
    {Method::TokenStreamClone,                Group::TokenStream,   1,       1,         6},
    {Method::TokenStreamIsEmpty,              Group::TokenStream,   2,       2,         7},
    {Method::TokenStreamFromStr,              Group::TokenStream,   4,       4,         9},
    {Method::TokenStreamToString,             Group::TokenStream,   5,       5,         10},
    {Method::TokenStreamFromTokenTree,        Group::TokenStream,   6,       6,         11},
    {Method::TokenStreamConcatTrees,          Group::TokenStream,   7,       7,         12},
    {Method::TokenStreamConcatStreams,        Group::TokenStream,   8,       8,         13},
    {Method::TokenStreamIntoTrees,            Group::TokenStream,   9,       9,         14},
    {Method::SymbolNormalizeAndValidateIdent, Group::Symbol,        0,       0,         31},
    {Method::SpanResolvedAt,                  Group::Span,          11,      12,        27},
};
// clang-format on
static_assert(std::size(kMethods) == kMethodCount);

constexpr std::uint8_t group_index(Group group, std::uint8_t symbol_group) {
  switch (group) {
    case Group::FreeFunctions:
      return 0;
    case Group::TokenStream:
      return 1;
    case Group::Span:
      return symbol_group - 1;
    case Group::Symbol:
      return symbol_group;
  }
  return 0xff;
}

// The switches of one variant; the tags follow from them.
struct Switches {
  Variant variant;
  const char* name;
  Family family;
  std::uint8_t symbol_group;
  bool reversed_arguments;
  ClientRecord client_record;
  std::uint8_t handle_counters;
  bool parse_errors_carry_text;
  std::uint8_t metadata_version;
};

constexpr Protocol make_protocol(const Switches& s) {
  Protocol p{s.variant,
             s.name,
             s.family,
             s.symbol_group,
             s.reversed_arguments,
             s.client_record,
             s.handle_counters,
             s.parse_errors_carry_text,
             s.metadata_version,
             {}};
  for (std::size_t i = 0; i < std::size(kMethods); ++i) {
    const MethodRow& row = kMethods[i];
    if (s.family == Family::Flat) {
      p.tags[i] = MethodTag{{row.flat, 0}, 1};
    } else {
      std::uint8_t index =
          s.symbol_group == 4 ? row.index_with_source_file : row.index_without_source_file;
      p.tags[i] = MethodTag{{group_index(row.group, s.symbol_group), index}, 2};
    }
  }
  return p;
}

// The table's words for the switches.
constexpr Family Grouped = Family::Grouped;
constexpr Family Flat = Family::Flat;
constexpr bool Reversed = true;
constexpr bool Ordered = false;
constexpr ClientRecord CountersGetter = ClientRecord::CountersGetter;
constexpr ClientRecord CountersAddress = ClientRecord::CountersAddress;
constexpr bool Text = true;
constexpr bool Bare = false;

// One row per variant, in the order of `Variant`.
constexpr Switches kSwitches[] = {
#define QUARVEX_VARIANT(enumerator, name, first, last, family, symbol_group, arguments, record, \
                        counters, parse_failures, metadata, ...)                                \
  {Variant::enumerator, name,    family, symbol_group, arguments, record, counters,             \
   parse_failures,      metadata},
#define QUARVEX_UNSUPPORTED_FROM(...)
#include "bridge/variants.def"
#undef QUARVEX_VARIANT
#undef QUARVEX_UNSUPPORTED_FROM
};
static_assert(std::size(kSwitches) == kVariantCount);

constexpr std::array<Protocol, kVariantCount> make_protocols() {
  std::array<Protocol, kVariantCount> all{};
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = make_protocol(kSwitches[i]);
  return all;
}

constexpr std::array<Protocol, kVariantCount> kProtocols = make_protocols();

// The tags of the methods as the bridge documents them, checked at compile time.
static_assert(kProtocols[0].tags[10].bytes[0] == 4 && kProtocols[2].tags[10].bytes[0] == 3);
static_assert(kProtocols[5].tags[0].bytes[0] == 3 && kProtocols[5].tags[0].len == 1);
static_assert(kProtocols[0].tags[11].bytes[0] == 3 && kProtocols[0].tags[11].bytes[1] == 11 &&
              kProtocols[2].tags[11].bytes[0] == 2 && kProtocols[2].tags[11].bytes[1] == 12 &&
              kProtocols[5].tags[11].bytes[0] == 27);

}  // namespace

const Protocol& protocol_for(Variant variant) {
  return kProtocols[static_cast<std::size_t>(variant)];
}

const Protocol& protocol_for(Family family) {
  return protocol_for(default_variant(family));
}

}  // namespace quarvex::host
