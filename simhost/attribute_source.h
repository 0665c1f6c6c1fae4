// Taking a test source apart the way the compiler does for an attribute macro: the
// `#[corresponds(...)]` attribute is removed, its argument tokens become the first stream and
// everything else (the item with its other attributes) the second.
#pragma once

#include <string>
#include <variant>

#include "simhost/tokens.h"

namespace quarvex::simhost {

struct AttributeInvocation {
  Stream args;
  Stream item;
  SpanData attribute;  // `#` to `]`: the call site
};

// The first outer attribute whose path is `corresponds` (or `quarvex_macros::corresponds`);
// an error text when there is none or its arguments are not delimited.
std::variant<AttributeInvocation, std::string> split_attribute(Stream trees);

}  // namespace quarvex::simhost
