// Finds every use of the attribute in a lexed file, as the compiler would hand it over: the
// argument tokens, and the item with its other outer attributes. Written as `corresponds`,
// `quarvex_macros::corresponds` (with or without a leading `::`) or inside `cfg_attr` (whose
// condition is taken as true), on items at any depth and inside macro invocations, but not in
// macro definitions, whose tokens are not yet items.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simhost/tokens.h"

namespace quarvex::coverage_tool {

struct AttributeUse {
  simhost::Stream args;         // between the delimiters; empty when there are none
  simhost::Stream item;         // the annotated item, its other outer attributes included
  simhost::SpanData call_site;  // the attribute: `#` to `]`, or its part inside `cfg_attr`
  // The compiler's own refusal of the attribute's form (`corresponds = ...`): the attribute
  // is not called.
  std::optional<std::string> form_error;
};

std::vector<AttributeUse> find_attribute_uses(const simhost::Stream& file);

}  // namespace quarvex::coverage_tool
