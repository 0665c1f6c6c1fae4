// A reported parse error as the tokens of `::core::compile_error!{"message"}`, one invocation per
// entry, so that the compiler reports it at the entry's source range.
#pragma once

#include "host/token_model.h"
#include "syntax/parse_error.h"

namespace quarvex {

host::TokenStream error_tokens(const syntax::ErrorReport& error);

}  // namespace quarvex
