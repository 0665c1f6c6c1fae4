// The methods the plug-in can ask the compiler for, and how each release of the bridge numbers
// and encodes them. A variant is a handful of independent switches (family, group layout,
// argument order, Client record, parse-failure form, counters) plus the tags they imply; the
// client code is the same for every compiler.
#pragma once

#include <cstdint>

namespace quarvex::host {

enum class Family : std::uint8_t {
  Grouped,  // rustc 1.82 to 1.94: two-byte (group, method) tags
  Flat,     // rustc 1.95 and later: one-byte tags
};

// The wire variants, named by the first release of each (bridge/variants.def). Nightlies between
// two releases take the variant of the PRs their commit date includes.
enum class Variant : std::uint8_t {
#define QUARVEX_VARIANT(enumerator, ...) enumerator,
#define QUARVEX_UNSUPPORTED_FROM(...)
#include "bridge/variants.def"
#undef QUARVEX_VARIANT
#undef QUARVEX_UNSUPPORTED_FROM
};
inline constexpr int kVariantCount = 0
#define QUARVEX_VARIANT(...) +1
#define QUARVEX_UNSUPPORTED_FROM(...)
#include "bridge/variants.def"
#undef QUARVEX_VARIANT
#undef QUARVEX_UNSUPPORTED_FROM
    ;

// Every method of the bridge that this client may send.
enum class Method : std::uint8_t {
  LiteralFromStr,
  TokenStreamDrop,
  TokenStreamClone,
  TokenStreamIsEmpty,
  TokenStreamFromStr,
  TokenStreamToString,
  TokenStreamFromTokenTree,
  TokenStreamConcatTrees,
  TokenStreamConcatStreams,
  TokenStreamIntoTrees,
  SymbolNormalizeAndValidateIdent,
  SpanResolvedAt,
};
inline constexpr int kMethodCount = 12;

struct MethodTag {
  std::uint8_t bytes[2];
  std::uint8_t len;
};

// How the first word of a declaration entry's Client record is read by the compiler.
enum class ClientRecord : std::uint8_t {
  CountersGetter,   // a function returning the counters' address (1.82, 1.83)
  CountersAddress,  // the counters' address itself (1.84 and later)
};

struct Protocol {
  Variant variant;
  const char* name;  // "1.82-1.83": the releases it serves
  Family family;
  // Grouped: the Symbol group's index, 4 while SourceFile is a group of its own, 3 after.
  std::uint8_t symbol_group;
  // Two-argument methods written last argument first (the client's reversed decode order).
  bool reversed_arguments;
  ClientRecord client_record;
  // u32 counters the compiler keeps in the Client's record: 4, 3 or 2.
  std::uint8_t handle_counters;
  // `ts_from_str` and `literal_from_str` answer `Result<_, String>`; without text the stream
  // comes bare and a literal fails with `()`.
  bool parse_errors_carry_text;
  // The crate metadata version the compiler writes (the declaration stub supplies it).
  std::uint8_t metadata_version;
  MethodTag tags[kMethodCount];

  const MethodTag& tag(Method m) const { return tags[static_cast<int>(m)]; }
};

const Protocol& protocol_for(Variant variant);
// The family's variant used where only the family matters (tools, older tests): 1.84 for
// grouped, 1.95 for flat.
const Protocol& protocol_for(Family family);
constexpr Variant default_variant(Family family) {
  return family == Family::Grouped ? Variant::Rustc1_84 : Variant::Rustc1_95;
}

}  // namespace quarvex::host
