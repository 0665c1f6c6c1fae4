// Taking a token that a rule has just peeked for: a step of the cursor, without the checks,
// the error and the value of the rule that reads the token. The rule itself still reads it
// wherever the peek did not decide. (Required and optional keywords and punctuation are
// decided at the call by `parse_keyword`, `parse_punct` and `try_keyword` themselves.)
#pragma once

#include "syntax/always_inline.h"
#include "syntax/grammar.h"
#include "syntax/input.h"
#include "syntax/tokens.h"

namespace quarvex::syntax {

// Past the token at the position (looking through invisible groups), which must hold one.
QUARVEX_ALWAYS_INLINE inline void take_token(Input& in) {
  in.advance(in.cursor().next());
}

// Past punctuation `text`, which a peek has found at the position.
QUARVEX_ALWAYS_INLINE inline void take_punct(Input& in, const PunctText& text) {
  Cursor at = in.cursor();
  for (std::uint8_t i = 0; i < text.length; ++i) at = at.next();
  in.advance(at);
}

// IDENTIFIER (no reserved word): taken when the code says so, else the identifier rule gives
// its error.
QUARVEX_ALWAYS_INLINE inline Status take_ident(Input& in) {
  if (codes::kIdent.contains(in.cursor().code())) {
    take_token(in);
    return ok();
  }
  QUARVEX_TRY(parse_ident(in));
  return ok();
}

// Optional punctuation of one character, as `try_punct` reads it, decided and taken inline: for
// one character the code comparison that `try_punct` makes first decides alone, and nothing
// goes out of line (which would keep the text in memory around the call).
QUARVEX_ALWAYS_INLINE inline bool try_punct_char(Input& in, const PunctText& text) {
  if (text.length != 1 || alone(in.cursor().code()) != text.codes[0]) {
    return text.length != 1 && try_punct(in, text);
  }
  take_token(in);
  return true;
}

}  // namespace quarvex::syntax
