// Hands taken-over tokens back: a stretch of one level of the buffer, as it came in.
#pragma once

#include <vector>

#include "host/token_model.h"
#include "fuzz/previous_syntax/cursor.h"

namespace quarvex::previous_syntax {

// Moves the trees from `from` up to `to` (both cursors of one scope) to the end of `out`. An
// invisible group that holds `to` is opened up, since part of it belongs to what follows.
void print_between(Cursor from, Cursor to, std::vector<host::TokenTree>& out);

}  // namespace quarvex::previous_syntax
