/*
 * Feeds short Rust texts to the lexer and compares the token trees, their spans or their printed
 * form with written-out expectations. Most tests start from lex_text, which puts the text into a
 * fresh SourceMap and lexes it. dump and printed build on that and expect success, so the tests
 * for failing input call lex_text themselves and look at the error value. Larger sets of inputs
 * sit in tables, and each failure message names the source text. The printer is tested on the
 * lexer's output, so a wrong spacing flag in a Punct shows in the printed text too.
 */
#include "simhost/lexer.h"

#include <gtest/gtest.h>

#include <functional>

#include "simhost/printer.h"

namespace quarvex::simhost {
namespace {

// The map travels with the result because a span in the trees becomes a line and column only
// through the map that holds its file.
struct Lexed {
  SourceMap sources;
  LexResult result;
};

Lexed lex_text(std::string_view text, LexOptions options = {}) {
  Lexed l;
  std::uint32_t file = l.sources.add_file("t.rs", std::string(text));
  // The lexer scans the text as the map holds it, so its byte offsets fit the text that later
  // turns them into lines and columns.
  l.result = lex(l.sources.text(file), file, options);
  return l;
}

std::string dump(std::string_view text, LexOptions options = {}) {
  Lexed l = lex_text(text, options);
  // The message after << is evaluated only when the expectation fails, which is when there is an
  // error to read.
  EXPECT_TRUE(l.result.ok()) << text << ": " << l.result.error->message;
  return dump_stream(l.result.trees, l.sources);
}

std::string printed(std::string_view text, LexOptions options = {}) {
  Lexed l = lex_text(text, options);
  EXPECT_TRUE(l.result.ok()) << text << ": " << l.result.error->message;
  return print_stream(l.result.trees);
}

// Visits a group before its children, so the order is that of the source. Delimiters are not
// visited on their own, since they belong to the Group tree.
void for_each_tree(const Stream& stream, const std::function<void(const Tree&)>& f) {
  for (const Tree& t : stream) {
    f(t);
    if (t.kind == Tree::Kind::Group) for_each_tree(t.children, f);
  }
}

TEST(Lexer, SpansOfAFunction) {
  // End columns are exclusive, and a group's span takes in both delimiters: `()` at columns 9 and
  // 10 gives 1:9-1:11. The arrow is two Puncts, the first Joint because `>` follows directly.
  EXPECT_EQ(dump("pub fn f() -> u8 { 7 }"),
            "Ident pub @1:1-1:4\n"
            "Ident fn @1:5-1:7\n"
            "Ident f @1:8-1:9\n"
            "Group Parenthesis @1:9-1:11\n"
            "Punct '-' Joint @1:12-1:13\n"
            "Punct '>' Alone @1:13-1:14\n"
            "Ident u8 @1:15-1:17\n"
            "Group Brace @1:18-1:23\n"
            "  Literal Integer 7 @1:20-1:21\n");
}

TEST(Lexer, ColumnsCountCharactersAndBytesStayBytes) {
  // "// café\n" is 9 bytes but the second line's columns count characters.
  Lexed l = lex_text("// café\nlet é = 'ü';");
  ASSERT_TRUE(l.result.ok());
  const Stream& t = l.result.trees;
  // An assertion, because the lines below index up to t[4]. The five trees are `let`, the
  // identifier, `=`, the character literal and `;`.
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(l.sources.info(t[0].span), (SpanInfo{{2, 1}, {2, 4}, 9, 12}));
  EXPECT_EQ(l.sources.info(t[1].span), (SpanInfo{{2, 5}, {2, 6}, 13, 15}));
  // The literal is three characters but four bytes, as `ü` takes two: columns 9 to 12 stand beside
  // bytes 18 to 22.
  EXPECT_EQ(l.sources.info(t[3].span), (SpanInfo{{2, 9}, {2, 12}, 18, 22}));
  EXPECT_EQ(l.sources.info(t[4].span), (SpanInfo{{2, 12}, {2, 13}, 22, 23}));
}

TEST(Lexer, GroupSpansOpenCloseEntire) {
  Lexed l = lex_text("f(\n  a\n)");
  ASSERT_TRUE(l.result.ok());
  const Tree& g = l.result.trees[1];
  EXPECT_EQ(l.sources.info(g.open), (SpanInfo{{1, 2}, {1, 3}, 1, 2}));
  EXPECT_EQ(l.sources.info(g.close), (SpanInfo{{3, 1}, {3, 2}, 7, 8}));
  // The whole span runs from the start of open to the end of close. The closing parenthesis is
  // byte 7, after the two line breaks, the indent and `a`, so the range ends at 8.
  EXPECT_EQ(l.sources.info(g.span), (SpanInfo{{1, 2}, {3, 2}, 1, 8}));
}

TEST(Lexer, PunctSpacingAsTheCompilerGivesIt) {
  struct Case {
    const char* source;
    const char* spacing;  // J or A per Punct, in order
  };
  // A Punct is J when another punctuation character follows directly: `+=` gives JA, `+ =` gives
  // AA. Opening and closing delimiters do not count, so the `!` in `#![a]` is A. Nor does a
  // lifetime: in `&'a T` the `&` is A, while the quote is J because it belongs to the name after
  // it. A doc comment does not count either, although it turns into a `#`.
  const Case cases[] = {
      {"a::b", "JA"},
      {"x += 1", "JA"},
      {"x + = 1", "AA"},
      {"a..=b", "JJA"},
      {"-> =>", "JAJA"},
      {"+-", "JA"},
      {"&'a T", "AJ"},
      {"&&'a", "JAJ"},
      {"#[a]", "A"},
      {"#![a]", "JA"},
      {"(a,)", "A"},
      {"a , b,c", "AA"},
      {"x.0", "A"},
      {"a /* c */+ b", "A"},
      {"< <", "AA"},
      {"!/// d\n",
       "AA"
       "A"},
      {"$x", "A"},
      {"'a:", "JA"},
  };
  for (const Case& c : cases) {
    Lexed l = lex_text(c.source);
    ASSERT_TRUE(l.result.ok()) << c.source;
    std::string spacing;
    // The walk goes into groups, as the comma of `(a,)` would otherwise be missed.
    for_each_tree(l.result.trees, [&](const Tree& t) {
      if (t.kind == Tree::Kind::Punct) spacing += t.joint ? 'J' : 'A';
    });
    EXPECT_EQ(spacing, c.spacing) << c.source;
  }
}

TEST(Lexer, LiteralForms) {
  struct Case {
    const char* source;
    LitKind kind;
    const char* symbol;
    const char* suffix;  // null: none
    int hashes;
  };
  // The symbol keeps the source spelling, with escapes undecoded and underscores in place:
  // `0x_ff_u64` splits into `0x_ff_` and `u64`. The kind follows the digits and not the suffix, so
  // `1f32` is an Integer. A raw string ends only at a quote with the full number of hashes: in
  // `r##"x"#y"##` the quote before the single hash is content.
  const Case cases[] = {
      {"7", LitKind::Integer, "7", nullptr, 0},
      {"0x_ff_u64", LitKind::Integer, "0x_ff_", "u64", 0},
      {"0b1010", LitKind::Integer, "0b1010", nullptr, 0},
      {"0o17u8", LitKind::Integer, "0o17", "u8", 0},
      {"123_456i64", LitKind::Integer, "123_456", "i64", 0},
      {"1f32", LitKind::Integer, "1", "f32", 0},
      {"1.5e3f32", LitKind::Float, "1.5e3", "f32", 0},
      {"1.", LitKind::Float, "1.", nullptr, 0},
      {"2.5", LitKind::Float, "2.5", nullptr, 0},
      {"1e10", LitKind::Float, "1e10", nullptr, 0},
      {"2E-3_f64", LitKind::Float, "2E-3_", "f64", 0},
      {"'x'", LitKind::Char, "x", nullptr, 0},
      {"'\\n'", LitKind::Char, "\\n", nullptr, 0},
      {"'\\''", LitKind::Char, "\\'", nullptr, 0},
      {"'\\u{1F600}'", LitKind::Char, "\\u{1F600}", nullptr, 0},
      {"'é'", LitKind::Char, "é", nullptr, 0},
      {"b'x'", LitKind::Byte, "x", nullptr, 0},
      {"b'\\\\'", LitKind::Byte, "\\\\", nullptr, 0},
      {"\"a\\\"b\"", LitKind::Str, "a\\\"b", nullptr, 0},
      {"\"two\nlines\"", LitKind::Str, "two\nlines", nullptr, 0},
      {"\"s\"suffix", LitKind::Str, "s", "suffix", 0},
      {"b\"ab\\\"c\"", LitKind::ByteStr, "ab\\\"c", nullptr, 0},
      {"r\"x\\n\"", LitKind::StrRaw, "x\\n", nullptr, 0},
      {"r#\"a\"b\"#", LitKind::StrRaw, "a\"b", nullptr, 1},
      {"r##\"x\"#y\"##", LitKind::StrRaw, "x\"#y", nullptr, 2},
      {"br#\"x\"#", LitKind::ByteStrRaw, "x", nullptr, 1},
      {"br\"y\"", LitKind::ByteStrRaw, "y", nullptr, 0},
      {"c\"cstr\"", LitKind::CStr, "cstr", nullptr, 0},
      {"cr\"x\"", LitKind::CStrRaw, "x", nullptr, 0},
      {"cr#\"x\"#", LitKind::CStrRaw, "x", nullptr, 1},
  };
  for (const Case& c : cases) {
    Lexed l = lex_text(c.source);
    ASSERT_TRUE(l.result.ok()) << c.source << ": " << l.result.error->message;
    // Exactly one tree, so that a suffix or prefix lexed as a token of its own fails here.
    ASSERT_EQ(l.result.trees.size(), 1u) << c.source;
    const Tree& t = l.result.trees[0];
    ASSERT_EQ(t.kind, Tree::Kind::Literal) << c.source;
    EXPECT_EQ(t.lit_kind, c.kind) << c.source;
    EXPECT_EQ(t.text, c.symbol) << c.source;
    // Whether there is a suffix is checked first, because the expected text is null when there is
    // none and cannot be compared.
    EXPECT_EQ(t.has_suffix, c.suffix != nullptr) << c.source;
    if (c.suffix != nullptr) {
      EXPECT_EQ(t.suffix, c.suffix) << c.source;
    }
    EXPECT_EQ(t.hashes, c.hashes) << c.source;
    // Kind, symbol, suffix and hashes together must be enough to write the literal back byte for
    // byte.
    EXPECT_EQ(print_literal(t), c.source) << "printed back";
  }
}

TEST(Lexer, NumbersNextToDots) {
  // A dot joins the number only if neither a second dot nor a name follows: `1..2` is a range and
  // `1.max` a method call, while `1.` alone is a Float.
  EXPECT_EQ(printed("1..2"), "1 .. 2");
  EXPECT_EQ(printed("1.max(2)"), "1 . max (2)");
  // After the first dot the lexer reads `0.1` as one Float, so a parser that wants two tuple
  // indexes has to split it.
  EXPECT_EQ(printed("t.0.1"), "t . 0.1");
}

TEST(Lexer, DocCommentsBecomeDocAttributes) {
  // One comment becomes five trees, and each carries the span of the whole comment. The text keeps
  // the space after the slashes.
  EXPECT_EQ(dump("/// hello"),
            "Punct '#' Alone @1:1-1:10\n"
            "Group Bracket @1:1-1:10\n"
            "  Ident doc @1:1-1:10\n"
            "  Punct '=' Alone @1:1-1:10\n"
            "  Literal Str \" hello\" @1:1-1:10\n");
  // An inner doc comment prints as `# !` with a space because its `#` is Alone, unlike the Joint
  // `#` of a written `#![a]`.
  EXPECT_EQ(printed("//! inner\nfn f() {}"), "# ! [doc = \" inner\"] fn f () {}");
  EXPECT_EQ(printed("/** block */"), "# [doc = \" block \"]");
  EXPECT_EQ(printed("/*! in\nner */"), "# ! [doc = \" in\\nner \"]");
  // The text is escaped with `char::escape_debug`, quotes of both kinds included.
  EXPECT_EQ(printed("/// say \"hi\" \\ it's\t."), "# [doc = \" say \\\"hi\\\" \\\\ it\\'s\\t.\"]");
  EXPECT_EQ(printed("///\n"), "# [doc = \"\"]");
}

TEST(Lexer, CommentsThatAreNotDocComments) {
  EXPECT_EQ(printed("//// four\n/***/ /**/ /* a /* nested */ b */ x // end"), "x");
}

TEST(Lexer, IdentifiersRawIdentifiersAndLifetimes) {
  // A lifetime is a Joint quote and an identifier, both with the span of the whole lifetime. A raw
  // identifier keeps its `r#` and stays one token.
  EXPECT_EQ(dump("r#fn 'a 'static _ r#type"),
            "Ident r#fn @1:1-1:5\n"
            "Punct ''' Joint @1:6-1:8\n"
            "Ident a @1:6-1:8\n"
            "Punct ''' Joint @1:9-1:16\n"
            "Ident static @1:9-1:16\n"
            "Ident _ @1:17-1:18\n"
            "Ident r#type @1:19-1:25\n");
  EXPECT_EQ(printed("fn f<'a>(x: &'a u8)"), "fn f < 'a > (x : & 'a u8)");
  // Identifiers are NFC-normalised: `e` + U+0301 is `é`.
  EXPECT_EQ(printed("cafe\xCC\x81"), "caf\xC3\xA9");
}

TEST(Lexer, InvisibleGroupsOnRequest) {
  LexOptions options;
  options.invisible_groups = true;
  EXPECT_EQ(dump("«name»", options),
            "Group None @1:1-1:7\n"
            "  Ident name @1:2-1:6\n");
  // A None group prints without delimiters, so the text no longer shows that the sum was grouped
  // before the multiplication.
  EXPECT_EQ(printed("«a + b» * 2", options), "a + b * 2");
  Lexed without = lex_text("«name»");
  ASSERT_FALSE(without.result.ok());
  EXPECT_EQ(without.result.error->message, "unknown start of token: «");
}

TEST(Lexer, ErrorsAreValuesWithSpans) {
  struct Case {
    const char* source;
    const char* message;
    Position at;
  };
  // The position is the start of the error's span. For an unclosed delimiter that is the opener,
  // column 5 in `fn f(`, and for a mismatch it is the closer, column 4 in `{ (] }`.
  const Case cases[] = {
      {"fn f(", "this file contains an unclosed delimiter", {1, 5}},
      {"a )", "unexpected closing delimiter: `)`", {1, 3}},
      {"{ (] }", "mismatched closing delimiter: `]`", {1, 4}},
      {"x \"abc", "unterminated double quote string", {1, 3}},
      {"b\"abc", "unterminated double quote byte string", {1, 1}},
      {"/* x /* y */", "unterminated block comment", {1, 1}},
      {"/** x", "unterminated block doc-comment", {1, 1}},
      {"'", "unterminated character literal", {1, 1}},
      {"b'", "unterminated byte constant", {1, 1}},
      {"r#\"x\"", "unterminated raw string", {1, 1}},
      {"r##x", "found invalid character; only `#` is allowed in raw string delimitation", {1, 1}},
      {"\n  €", "unknown start of token: €", {2, 3}},
      {"r#_", "`_` cannot be a raw identifier", {1, 1}},
      {"r#crate", "`crate` cannot be a raw identifier", {1, 1}},
      {"0x", "no valid digits found for number", {1, 1}},
      {"1e", "expected at least one digit in exponent", {1, 1}},
      {"'1a", "lifetimes cannot start with a number", {1, 1}},
      {"k#x", "prefix `k` is unknown", {1, 1}},
      {"a\xff", "stream did not contain valid UTF-8", {1, 2}},
  };
  for (const Case& c : cases) {
    Lexed l = lex_text(c.source);
    // Must stop here on success, since the next lines read the error.
    ASSERT_FALSE(l.result.ok()) << c.source;
    EXPECT_EQ(l.result.error->message, c.message) << c.source;
    EXPECT_EQ(l.sources.info(l.result.error->span).start, c.at) << c.source;
  }
}

TEST(Lexer, OverrideSpanGivesEveryTokenTheSameSpan) {
  LexOptions options;
  SpanData call_site{3, 10, 20, SyntaxContext::CallSite};
  options.override_span = call_site;
  // No SourceMap is needed: the file number 7 is not resolved, because the override replaces the
  // spans that would name it.
  LexResult r = lex("a(b) /// d", 7, options);
  ASSERT_TRUE(r.ok());
  int count = 0;
  for_each_tree(r.trees, [&](const Tree& t) {
    ++count;
    EXPECT_EQ(t.span, call_site);
    if (t.kind == Tree::Kind::Group) {
      EXPECT_EQ(t.open, call_site);
      EXPECT_EQ(t.close, call_site);
    }
  });
  // Three trees come from `a(b)`, namely `a`, the group and `b`, and five from the doc comment:
  // `#`, the bracket group, `doc`, `=` and the literal.
  EXPECT_EQ(count, 8);
}

TEST(Printer, TokensAsTheCompilerPrintsThem) {
  EXPECT_EQ(printed("#[doc = \"x\"] pub fn f() -> u8 { 7 }"),
            "# [doc = \"x\"] pub fn f () -> u8 { 7 }");
  // `::<` is three joint-glued Puncts: the second `:` is followed by a Punct.
  EXPECT_EQ(printed("a::b::<T>(){}[]"), "a :: b ::< T > () {} []");
  // The minus before a digit is Alone, so `-1` prints as `- 1`, while the Joint plus keeps `+=`
  // together.
  EXPECT_EQ(printed("x += -1; r#fn"), "x += - 1 ; r#fn");
  EXPECT_EQ(printed("f(a, b)"), "f (a , b)");
}

}  // namespace
}  // namespace quarvex::simhost
