// The token layer under the grammar: codes computed when a level is filled, peeks on them, and
// the step guard that ends a loop standing still.
#include <gtest/gtest.h>

#include <string>

#include "simhost/sim_host.h"
#include "syntax/grammar.h"
#include "syntax/token_buffer.h"

namespace quarvex::syntax {
namespace {

// Runs `body` on the top level of the item `source` (`«...»` are invisible groups).
template <class Body>
void with_input(std::string_view source, Body body) {
  simhost::SimHost host(host::Family::Flat, {.invisible_groups = true});
  simhost::Expansion e =
      host.with_call("x", source, [&](host::TokenStream, host::TokenStream item) {
        TokenBuffer buffer(std::move(item));
        Read read(buffer);
        Input in = Input::top_level(read);
        body(in);
        buffer.release_held();
        return host::TokenStream();
      });
  EXPECT_TRUE(e.faults.empty()) << e.faults.front();
  EXPECT_EQ(e.live_streams_at_end, 0u);
}

TEST(TokenCodes, WordsPunctuationAndLiteralsPeekByTheirCodes) {
  struct Case {
    const char* source;
    TokenKind kind;
    bool found;
  } cases[] = {
      {"fn", keyword("fn"), true},
      {"r#fn", keyword("fn"), false},  // a raw identifier is never a keyword
      {"r#fn", kIdent, true},
      {"fn", kIdent, false},
      {"fn", kAnyIdent, true},
      {"union", kIdent, true},  // weak words are identifiers
      {"union", keyword("union"), true},
      {"self", kIdent, false},
      {"::", punct("::"), true},
      {": :", punct("::"), false},  // the first `:` is not joined to the second
      {":", punct("::"), false},
      {"::", punct(":"), true},  // a single character matches whatever follows
      {"..=", punct("..="), true},
      {"..=", punct(".."), true},
      {"«::»", punct("::"), true},   // peeks look through invisible groups
      {"«:»:", punct("::"), false},  // a group boundary is not a joint
      {"&=", punct("&&"), false},
      {"...", punct("..="), false},
      {"..", punct("..="), false},     // the level ends after the second character
      {"..«=»", punct("..="), false},  // a character before a group is not joined to it
      {"«..=»", punct("..="), true},
      {"::«»", punct("::"), true},
      {"«» «fn»", keyword("fn"), true},
      {"'a", kLifetime, true},
      {"'a'", kLifetime, false},
      {"-1", kLiteral, true},
      {"- x", kLiteral, false},
      {"true", kLiteral, true},
      {"r\"s\"", kLitStr, true},
      {"b\"s\"", kLitStr, false},
      {"1u8", kLitInt, true},
      {"1.0", kLitInt, false},
      {"«(a)»", kParen, true},
      {"«(a)»", kNoneGroup, true},
      {"(a)", kNoneGroup, false},
  };
  for (const Case& c : cases) {
    with_input(c.source, [&](Input& in) { EXPECT_EQ(peek(in, c.kind), c.found) << c.source; });
  }
}

TEST(TokenCodes, EveryWordHasItsCodeAndNearMissesAreIdentifiers) {
  auto code_of = [](std::string_view text, bool raw = false) {
    return ident_code(host::Ident::from_host(text, raw, host::Span{1}));
  };
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    EXPECT_EQ(code_of(kWords[i]), code::kFirstWord + i) << kWords[i];
    EXPECT_EQ(code_of(kWords[i], true), code::kIdent) << "r#" << kWords[i];
  }
  // Same length, first, middle or last byte as a word, or a word's prefix or extension.
  for (std::string_view text :
       {"", "x", "__", "selfs", "sel", "self_", "SELF", "Selfish", "whele", "whila", "tyue", "trpe",
        "macro_rulez", "macro_rules_", "unionx", "a", "yiel", "\xc3\xa9",
        // Names of eight bytes and more, told by their first eight and by the rest.
        "macro_r", "macro_ru", "macro_rul", "macro_rule", "macro_ruled", "continuE", "continues",
        "overrid", "overridee", "mod_rules", "bu", "ue"}) {
    EXPECT_EQ(code_of(text), code::kIdent) << text;
  }
}

TEST(TokenCodes, EveryPunctuationCharacterHasTwoCodes) {
  for (char ch : code::kPunctChars) {
    for (bool joint : {false, true}) {
      const TokenCode c = punct_code(ch, joint);
      EXPECT_TRUE(is_punct_code(c)) << ch;
      EXPECT_EQ(punct_char(c), ch);
      EXPECT_EQ(is_joint(c), joint) << ch;
    }
  }
}

TEST(TokenCodes, AMissedAlternativeIsNamedAsWritten) {
  with_input("x", [](Input& in) {
    Lookahead look(in);
    EXPECT_FALSE(look.peek(keyword("fn")));
    EXPECT_FALSE(look.peek(punct("::")));
    EXPECT_FALSE(look.peek(kBrace));
    EXPECT_EQ(in.read().report(look.error()).first().message,
              "expected one of: `fn`, `::`, curly braces");
  });
}

TEST(StepGuard, ALoopWhoseElementReadsNothingEnds) {
  if (!kStepGuard) GTEST_SKIP() << "the step guard is part of debug builds only";
  with_input("{ a }", [](Input& in) {
    Status s = parse_braced_sequence(in, [](Input&) { return ok(); });
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message().text(), "the parser is stuck");
  });
}

}  // namespace
}  // namespace quarvex::syntax
