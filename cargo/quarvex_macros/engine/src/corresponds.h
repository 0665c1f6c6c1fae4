// The `corresponds` attribute: a function annotated with the name of the native function it
// wraps comes back with an empty doc line, a doc line linking the native manual page, and a
// doc search alias, inserted after its outer attributes.
#pragma once

#include "host/token_model.h"

namespace quarvex {

host::TokenStream corresponds(host::TokenStream args, host::TokenStream item);

}  // namespace quarvex
