// The attribute's expansion over the previous parser (fuzz build only).
#pragma once

#include "host/token_model.h"

namespace quarvex::previous_syntax {

host::TokenStream corresponds(host::TokenStream args, host::TokenStream item);

}  // namespace quarvex::previous_syntax
