// One small integer per token, computed when its level is filled: what the grammar asks of a
// token (is it `fn`, a `:` joined to the next, a string literal, an opening brace) is then a
// comparison of codes, and a set of alternatives (everything that can begin an expression)
// is one bit test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "host/token_model.h"

namespace quarvex::syntax {

using TokenCode = std::uint8_t;

namespace code {
// The end of a level: the closing delimiter of a group, or the end of the stream.
inline constexpr TokenCode kEnd = 0;
// Groups, by delimiter in the host's order (Parenthesis, Brace, Bracket, None).
inline constexpr TokenCode kParen = 1;
inline constexpr TokenCode kBrace = 2;
inline constexpr TokenCode kBracket = 3;
inline constexpr TokenCode kNoneGroup = 4;
// An identifier that no word below names, raw identifiers included.
inline constexpr TokenCode kIdent = 5;
// Literals, in the host's order of literal kinds.
inline constexpr TokenCode kFirstLiteral = 6;
inline constexpr TokenCode kLastLiteral =
    kFirstLiteral + static_cast<TokenCode>(host::LitKind::ErrWithGuar);
// Punctuation: two codes per character, Alone then Joint.
inline constexpr std::string_view kPunctChars = "!#$%&'*+,-./:;<=>?@^|~";
inline constexpr TokenCode kFirstPunct = kLastLiteral + 1;
inline constexpr TokenCode kFirstWord =
    kFirstPunct + static_cast<TokenCode>(2 * kPunctChars.size());
}  // namespace code

// The words with codes of their own: the strict and reserved words, then the weak words the
// grammar tests. Sorted, for the lookup at fill time.
inline constexpr std::array<std::string_view, 59> kWords = {
    "Self",   "_",     "abstract", "as",       "async",    "auto",    "await",       "become",
    "box",    "break", "builtin",  "const",    "continue", "crate",   "default",     "do",
    "dyn",    "else",  "enum",     "extern",   "false",    "final",   "fn",          "for",
    "if",     "impl",  "in",       "let",      "loop",     "macro",   "macro_rules", "match",
    "mod",    "move",  "mut",      "override", "priv",     "pub",     "raw",         "ref",
    "return", "safe",  "self",     "static",   "struct",   "super",   "trait",       "true",
    "try",    "type",  "typeof",   "union",    "unsafe",   "unsized", "use",         "virtual",
    "where",  "while", "yield",
};
// A loop rather than std::is_sorted: <algorithm> would cost every grammar file its parse.
constexpr bool words_sorted() {
  for (std::size_t i = 1; i < kWords.size(); ++i) {
    if (kWords[i] < kWords[i - 1]) return false;
  }
  return true;
}
static_assert(words_sorted());
static_assert(code::kFirstWord + kWords.size() <= 128, "codes fit a 128-bit set");

constexpr TokenCode word_code(std::string_view word) {
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    if (kWords[i] == word) return static_cast<TokenCode>(code::kFirstWord + i);
  }
  return code::kIdent;
}

// Each punctuation character's place in kPunctChars, by byte: a fill computes one code per
// punctuation token, so this is a lookup, not a search. (A byte that is no punctuation, which
// no host sends, reads as the first character.)
inline constexpr std::array<std::uint8_t, 256> kPunctIndex = [] {
  std::array<std::uint8_t, 256> index{};
  for (std::size_t i = 0; i < code::kPunctChars.size(); ++i) {
    index[static_cast<unsigned char>(code::kPunctChars[i])] = static_cast<std::uint8_t>(i);
  }
  return index;
}();

constexpr TokenCode punct_code(char ch, bool joint) {
  const std::size_t i = kPunctIndex[static_cast<unsigned char>(ch)];
  return static_cast<TokenCode>(code::kFirstPunct + 2 * i + (joint ? 1 : 0));
}
constexpr bool is_punct_code(TokenCode c) {
  return c >= code::kFirstPunct && c < code::kFirstWord;
}
// The character of a punctuation code, and whether it is joined to the next token.
constexpr char punct_char(TokenCode c) {
  return code::kPunctChars[(c - code::kFirstPunct) / 2];
}
constexpr bool is_joint(TokenCode c) {
  return ((c - code::kFirstPunct) & 1) != 0;
}
// The Alone code of the same character: what a last character of punctuation compares.
constexpr TokenCode alone(TokenCode c) {
  return static_cast<TokenCode>(c - ((c - code::kFirstPunct) & 1));
}
constexpr TokenCode literal_code(host::LitKind kind) {
  return static_cast<TokenCode>(code::kFirstLiteral + static_cast<TokenCode>(kind));
}
constexpr TokenCode group_code(host::Delimiter d) {
  return static_cast<TokenCode>(code::kParen + static_cast<TokenCode>(d));
}

// The codes that several rules compare with directly, named once.
namespace code {
inline constexpr TokenCode kColon = punct_code(':', false);
inline constexpr TokenCode kColonJoint = punct_code(':', true);
inline constexpr TokenCode kComma = punct_code(',', false);
inline constexpr TokenCode kDot = punct_code('.', false);
inline constexpr TokenCode kDotJoint = punct_code('.', true);
inline constexpr TokenCode kEquals = punct_code('=', false);
inline constexpr TokenCode kGreater = punct_code('>', false);
inline constexpr TokenCode kAmpersand = punct_code('&', false);
inline constexpr TokenCode kMut = word_code("mut");
inline constexpr TokenCode kBuiltin = word_code("builtin");
}  // namespace code

// A set of codes, tested with one lookup.
class TokenSet {
 public:
  constexpr TokenSet() = default;
  constexpr TokenSet(std::initializer_list<TokenCode> codes) {
    for (TokenCode c : codes) bits_[c >> 6] |= std::uint64_t{1} << (c & 63);
  }
  // A choice between the two words, not an index: a constant set then stays in registers
  // instead of being copied to the stack (with the stack protector's check around the caller).
  constexpr bool contains(TokenCode c) const {
    return (((c < 64 ? bits_[0] : bits_[1]) >> (c & 63)) & 1) != 0;
  }
  constexpr TokenSet operator|(TokenSet other) const {
    TokenSet s;
    s.bits_ = {bits_[0] | other.bits_[0], bits_[1] | other.bits_[1]};
    return s;
  }
  constexpr TokenSet without(TokenSet other) const {
    TokenSet s;
    s.bits_ = {bits_[0] & ~other.bits_[0], bits_[1] & ~other.bits_[1]};
    return s;
  }
  // Every code in [first, last].
  static constexpr TokenSet range(TokenCode first, TokenCode last) {
    TokenSet s;
    for (unsigned c = first; c <= last; ++c) s.bits_[c >> 6] |= std::uint64_t{1} << (c & 63);
    return s;
  }

 private:
  std::array<std::uint64_t, 2> bits_{};
};

// Both codes of a punctuation character.
constexpr TokenSet punct_set(std::string_view chars) {
  TokenSet s;
  for (char ch : chars) s = s | TokenSet{punct_code(ch, false), punct_code(ch, true)};
  return s;
}

constexpr TokenSet words_set(std::initializer_list<std::string_view> words) {
  TokenSet s;
  for (std::string_view w : words) s = s | TokenSet{word_code(w)};
  return s;
}

namespace codes {
inline constexpr TokenSet kAnyIdent =
    TokenSet::range(code::kFirstWord,
                    static_cast<TokenCode>(code::kFirstWord + kWords.size() - 1)) |
    TokenSet{code::kIdent};
// The weak words: identifiers the grammar tests in some places, names everywhere else.
inline constexpr TokenSet kWeak =
    words_set({"auto", "builtin", "default", "macro_rules", "raw", "safe", "union"});
// Identifiers that the identifier rule takes: every identifier but the reserved words.
inline constexpr TokenSet kIdent = TokenSet{code::kIdent} | kWeak;
inline constexpr TokenSet kReserved = kAnyIdent.without(kIdent);
inline constexpr TokenSet kLiteral = TokenSet::range(code::kFirstLiteral, code::kLastLiteral);
inline constexpr TokenSet kStringLiteral = {literal_code(host::LitKind::Str),
                                            literal_code(host::LitKind::StrRaw)};
inline constexpr TokenSet kBoolLiteral = words_set({"true", "false"});
}  // namespace codes

namespace word_slot {
inline constexpr std::size_t kLongestWord = 11;  // macro_rules

// A perfect hash of the words: their first, middle and last bytes and their length, mixed by
// one multiplication, give each word a slot of its own among 256. An identifier then compares
// with at most one word.
inline constexpr std::uint32_t kMultiplier = 0xc703f493;

constexpr std::uint32_t key(const char* text, std::size_t size) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[size / 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[size - 1])) << 16 |
         static_cast<std::uint32_t>(size) << 24;
}
constexpr std::size_t of(const char* text, std::size_t size) {
  return (key(text, size) * kMultiplier) >> 24;
}

// Per first byte, the lengths of the words that begin with it (bit n - 1 for length n): most
// identifiers that are no word are told by these two bytes alone, before the hash.
inline constexpr std::array<std::uint16_t, 256> kLengthsByFirst = [] {
  std::array<std::uint16_t, 256> lengths{};
  for (std::string_view w : kWords) {
    lengths[static_cast<unsigned char>(w[0])] |= static_cast<std::uint16_t>(1u << (w.size() - 1));
  }
  return lengths;
}();

inline constexpr std::uint8_t kNone = 0xFF;
// The index in kWords of the word in each slot, or kNone (built and checked in token_code.cpp).
extern const std::array<std::uint8_t, 256> kWordAt;
}  // namespace word_slot

// The code of an identifier as it came from the compiler (raw ones are never words). Inline:
// the buffer computes one per identifier it fills.
inline TokenCode ident_code(std::string_view name, bool is_raw) {
  const std::size_t size = name.size();
  if (is_raw || size - 1 >= word_slot::kLongestWord) return code::kIdent;  // also the empty name
  if (((word_slot::kLengthsByFirst[static_cast<unsigned char>(name[0])] >> (size - 1)) & 1) == 0) {
    return code::kIdent;
  }
  const std::uint8_t i = word_slot::kWordAt[word_slot::of(name.data(), size)];
  if (i == word_slot::kNone) return code::kIdent;
  const std::string_view word = kWords[i];
  if (word.size() != size) return code::kIdent;
  // A few bytes at most: compared in place, cheaper than a call of memcmp.
  for (std::size_t k = 0; k < size; ++k) {
    if (word[k] != name[k]) return code::kIdent;
  }
  return static_cast<TokenCode>(code::kFirstWord + i);
}
inline TokenCode ident_code(const host::Ident& ident) {
  return ident_code(ident.name(), ident.is_raw());
}

}  // namespace quarvex::syntax
