// Literals read back from the text the compiler prints for them, as the glue backend gets
// them: every kind, raw `#` counts, escapes that look like the closing quote, and suffixes
// that only the lexer's rules tell from the digits.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "glue/literal_text.h"

namespace quarvex::host {
namespace {

struct Case {
  const char* text;
  LitKind kind;
  int hashes;
  const char* symbol;
  const char* suffix;  // null: none
};

const Case kCases[] = {
    {R"("s\"q")", LitKind::Str, 0, R"(s\"q)", nullptr},
    {R"("a\\")", LitKind::Str, 0, R"(a\\)", nullptr},
    {R"("x"_tag)", LitKind::Str, 0, "x", "_tag"},
    {"\"\"", LitKind::Str, 0, "", nullptr},
    {R"(r"a")", LitKind::StrRaw, 0, "a", nullptr},
    {R"(r##"a"#b"##)", LitKind::StrRaw, 2, R"(a"#b)", nullptr},
    {R"(b'c')", LitKind::Byte, 0, "c", nullptr},
    {R"(b'\'')", LitKind::Byte, 0, R"(\')", nullptr},
    {R"('\u{1F600}')", LitKind::Char, 0, R"(\u{1F600})", nullptr},
    {"'é'", LitKind::Char, 0, "é", nullptr},
    {R"(b"by")", LitKind::ByteStr, 0, "by", nullptr},
    {R"(br#"raw"#)", LitKind::ByteStrRaw, 1, "raw", nullptr},
    {R"(c"c")", LitKind::CStr, 0, "c", nullptr},
    {R"(cr"c")", LitKind::CStrRaw, 0, "c", nullptr},
    {"1", LitKind::Integer, 0, "1", nullptr},
    {"-7", LitKind::Integer, 0, "-7", nullptr},
    {"1_000u64", LitKind::Integer, 0, "1_000", "u64"},
    {"1f32", LitKind::Integer, 0, "1", "f32"},
    {"0x_ff_u64", LitKind::Integer, 0, "0x_ff_", "u64"},
    {"0x1f32", LitKind::Integer, 0, "0x1f32", nullptr},
    {"0b1010i8", LitKind::Integer, 0, "0b1010", "i8"},
    {"1.5f32", LitKind::Float, 0, "1.5", "f32"},
    {"1.", LitKind::Float, 0, "1.", nullptr},
    {"2.5e-3", LitKind::Float, 0, "2.5e-3", nullptr},
    {"1E10f64", LitKind::Float, 0, "1E10", "f64"},
};

TEST(LiteralText, SplitsEveryKindAsTheLexerDoes) {
  for (const Case& c : kCases) {
    TextArena arena;
    std::optional<Literal> lit = literal_from_text(c.text, Span{7}, arena);
    ASSERT_TRUE(lit.has_value()) << c.text;
    EXPECT_EQ(lit->kind(), c.kind) << c.text;
    EXPECT_EQ(lit->hashes(), c.hashes) << c.text;
    EXPECT_EQ(lit->symbol(), c.symbol) << c.text;
    EXPECT_EQ(lit->has_suffix(), c.suffix != nullptr) << c.text;
    if (c.suffix != nullptr) {
      EXPECT_EQ(lit->suffix(), c.suffix) << c.text;
    }
    EXPECT_EQ(lit->span(), Span{7});
    // Printing it gives the text back: the engine sends literals on as text.
    EXPECT_EQ(lit->to_string(), c.text);
  }
}

TEST(LiteralText, RefusesWhatIsNoLiteral) {
  for (const char* text : {"", "x", "\"open", "r#\"a\"", "'", "1e", "1.5 x", "\"a\"-b", "-"}) {
    TextArena arena;
    EXPECT_FALSE(literal_from_text(text, Span{1}, arena).has_value()) << text;
  }
}

}  // namespace
}  // namespace quarvex::host
