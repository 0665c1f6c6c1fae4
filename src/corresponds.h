// The `corresponds` attribute: a function annotated with the name of the native function it
// wraps comes back with an empty doc line, a doc line linking the native manual page, and a
// doc search alias, inserted after its outer attributes.
#pragma once

#include "host/token_model.h"

namespace quarvex {

// An attribute macro's body as both backends call it: the argument stream, then the item.
using AttributeMacro = host::TokenStream (*)(host::TokenStream args, host::TokenStream item);

host::TokenStream corresponds(host::TokenStream args, host::TokenStream item);

}  // namespace quarvex
