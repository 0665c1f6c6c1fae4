// Taking a token that a rule has just peeked for: a step of the cursor, without the checks,
// the error and the value of the rule that reads the token. The rule itself still reads it
// wherever the peek did not decide.
#pragma once

#include "syntax/grammar.h"
#include "syntax/input.h"
#include "syntax/tokens.h"

namespace quarvex::syntax {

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

// Required punctuation: taken when it is there, else the punctuation rule gives its error.
[[gnu::always_inline]] inline Status expect_punct(Input& in, const PunctText& text) {
  if (peek_punct(in.cursor(), text)) {
    take_punct(in, text);
    return ok();
  }
  QUARVEX_TRY(parse_punct(in, text));
  return ok();
}

// A required keyword, likewise.
[[gnu::always_inline]] inline Status expect_keyword(Input& in, Word word) {
  if (peek_keyword(in.cursor(), word)) {
    take_token(in);
    return ok();
  }
  QUARVEX_TRY(parse_keyword(in, word));
  return ok();
}

// An optional keyword: taken when it is there.
[[gnu::always_inline]] inline bool accept_keyword(Input& in, Word word) {
  if (!peek_keyword(in.cursor(), word)) return false;
  take_token(in);
  return true;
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

// Any identifier, reserved words included.
[[gnu::always_inline]] inline Status take_any_ident(Input& in) {
  if (codes::kAnyIdent.contains(in.cursor().code())) {
    take_token(in);
    return ok();
  }
  QUARVEX_TRY(parse_any_ident(in));
  return ok();
}

}  // namespace quarvex::syntax
