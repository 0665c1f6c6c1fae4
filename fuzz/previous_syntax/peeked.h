// Taking a token that a rule has just peeked for: a step of the cursor, without the checks,
// the error and the value of the rule that reads the token. The rule itself still reads it
// wherever the peek did not decide. (Required and optional keywords and punctuation are
// decided at the call by `parse_keyword`, `parse_punct` and `try_keyword` themselves.)
#pragma once

#include "fuzz/previous_syntax/grammar.h"
#include "fuzz/previous_syntax/input.h"
#include "fuzz/previous_syntax/tokens.h"

namespace quarvex::previous_syntax {

// Past the token at the position (looking through invisible groups), which must hold one.
[[gnu::always_inline]] inline void take_token(Input& in) {
  in.advance(in.cursor().next());
}

// Past punctuation `text`, which a peek has found at the position.
[[gnu::always_inline]] inline void take_punct(Input& in, const PunctText& text) {
  Cursor at = in.cursor();
  for (std::uint8_t i = 0; i < text.length; ++i) at = at.next();
  in.advance(at);
}

// OuterAttribute*: most places have none, which one comparison tells.
[[gnu::always_inline]] inline Status outer_attributes(Input& in) {
  if (!peek_punct(in.cursor(), "#")) return ok();
  return parse_outer_attributes(in);
}

// IDENTIFIER (no reserved word): taken when the code says so, else the identifier rule gives
// its error.
[[gnu::always_inline]] inline Status take_ident(Input& in) {
  if (codes::kIdent.contains(in.cursor().code())) {
    take_token(in);
    return ok();
  }
  QUARVEX_TRY(parse_ident(in));
  return ok();
}

}  // namespace quarvex::previous_syntax
