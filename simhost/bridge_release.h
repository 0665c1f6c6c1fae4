// What each compiler release's bridge looks like from the compiler's side: the group layout
// of its method tags, the order it decodes two-argument methods in, its handle counters and
// the form of its parse failures. Written from the compiler's sources and history, apart
// from the client's protocol table, so that a wrong row there shows up as a fault here.
#pragma once

#include <cstdint>

#include "bridge/protocol.h"

namespace quarvex::simhost {

enum class TagLayout : std::uint8_t {
  GroupedWithSourceFile,     // FreeFunctions, TokenStream, SourceFile, Span, Symbol (to 1.87)
  GroupedWithoutSourceFile,  // FreeFunctions, TokenStream, Span, Symbol (1.88 to 1.94)
  Flat,                      // one list, tags 0..31 (1.95 and later)
};

struct BridgeRelease {
  host::Variant variant;  // the client's name for the same releases
  const char* name;
  TagLayout layout;
  bool reversed_arguments;
  // 4: FreeFunctions, TokenStream, SourceFile, Span; 3: without SourceFile; 2: TokenStream, Span.
  int handle_counters;
  bool parse_errors_carry_text;
  bool counters_getter;  // the Client record's first word is a function (1.82, 1.83)
};

const BridgeRelease& bridge_release(host::Variant variant);

inline host::Family family_of(TagLayout layout) {
  return layout == TagLayout::Flat ? host::Family::Flat : host::Family::Grouped;
}

}  // namespace quarvex::simhost
