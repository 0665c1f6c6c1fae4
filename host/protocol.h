// The methods the plug-in can ask the compiler for, and how each bridge family numbers and
// encodes them. A family is a table of tags plus a few encoding switches; the client code is
// the same for every compiler.
#pragma once

#include <cstdint>

namespace quarvex::host {

enum class Family : std::uint8_t {
  Grouped,  // rustc 1.82, 1.85: two-byte (group, method) tags, arguments in reverse order
  Flat,     // rustc 1.95, 1.96, nightly: one-byte tags, arguments in declaration order
};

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
};
inline constexpr int kMethodCount = 11;

struct MethodTag {
  std::uint8_t bytes[2];
  std::uint8_t len;
};

struct Protocol {
  Family family;
  bool reversed_arguments;
  // Grouped: `from_str` answers a bare stream and `literal_from_str` fails with `()`.
  // Flat: both answer `Result<_, String>`.
  bool parse_errors_carry_text;
  MethodTag tags[kMethodCount];

  const MethodTag& tag(Method m) const { return tags[static_cast<int>(m)]; }
};

const Protocol& protocol_for(Family family);

}  // namespace quarvex::host
