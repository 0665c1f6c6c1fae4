// Reading a literal from its text as the compiler prints it: kind, `#` count, symbol and
// suffix, split as the compiler's lexer splits them. The glue backend hands literals over as
// text, since the stable proc_macro API shows nothing else of them.
#pragma once

#include <optional>
#include <string_view>

#include "host/text_arena.h"
#include "host/token_model.h"

namespace quarvex::host {

// Nothing when the text is not one well-formed literal; the parts are copied into the arena.
std::optional<Literal> literal_from_text(std::string_view text, Span span, TextArena& arena);

}  // namespace quarvex::host
