// One small integer per token, computed when its level is filled: what the grammar asks of a
// token (is it `fn`, a `:` joined to the next, a string literal, an opening brace) is then a
// comparison of codes, and a set of alternatives (everything that can begin an expression)
// is one bit test.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Only at compile time: a search of the word list at run time would cost hundreds of
// instructions where a constant was meant.
consteval TokenCode word_code(std::string_view word) {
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
inline constexpr TokenCode kLess = punct_code('<', false);
inline constexpr TokenCode kLessJoint = punct_code('<', true);
inline constexpr TokenCode kMinusJoint = punct_code('-', true);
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

consteval TokenSet words_set(std::initializer_list<std::string_view> words) {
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

// A word as two numbers: its first eight bytes and the rest, little-endian, padded with zero
// bytes. No identifier holds a zero byte, so equal numbers are equal words of equal length:
// one comparison of each decides, whatever the length.
struct WordBits {
  std::uint64_t head;
  std::uint32_t tail;
};
constexpr WordBits bits_of(std::string_view word) {
  WordBits b{0, 0};
  for (std::size_t i = 0; i < word.size(); ++i) {
    const auto byte = static_cast<std::uint64_t>(static_cast<unsigned char>(word[i]));
    if (i < 8) {
      b.head |= byte << (8 * i);
    } else {
      b.tail |= static_cast<std::uint32_t>(byte << (8 * (i - 8)));
    }
  }
  return b;
}

// A perfect hash of the heads of the words: one multiplication gives each word a slot of its
// own among 256 (checked in token_code.cpp).
inline constexpr std::uint64_t kMultiplier = 0xf38abaacfab81c73;
constexpr std::size_t of(std::uint64_t head) {
  return static_cast<std::size_t>((head * kMultiplier) >> 56);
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

// The word in each slot and its code; an empty slot holds no identifier's bits (a zero head)
// and the code of a plain identifier.
struct Slot {
  std::uint64_t head;
  std::uint32_t tail;
  TokenCode code;
};
// Hidden: read at its address within the library, not through the table of exported symbols.
[[gnu::visibility("hidden")]] extern const std::array<Slot, 256> kSlots;

// The bytes of a T at `p` as a little-endian number, whatever the machine's order.
template <class T>
[[gnu::always_inline]] inline T load(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) {
    T r = 0;
    for (std::size_t i = 0; i < sizeof v; ++i) r = static_cast<T>(r << 8 | ((v >> (8 * i)) & 0xFF));
    v = r;
  }
  return v;
}

// The bits of a name of 1 to kLongestWord bytes, from two loads that overlap in the middle
// (never a byte past its end): the same numbers as `bits_of`, as the overlapping bytes agree.
[[gnu::always_inline]] inline WordBits bits_of_name(const char* p, std::size_t size) {
  if (size >= 8) {
    const auto last = static_cast<std::uint64_t>(load<std::uint32_t>(p + size - 4));
    return {load<std::uint64_t>(p), static_cast<std::uint32_t>(last >> (8 * (12 - size)))};
  }
  if (size >= 4) {
    const auto last = static_cast<std::uint64_t>(load<std::uint32_t>(p + size - 4));
    return {load<std::uint32_t>(p) | last << (8 * (size - 4)), 0};
  }
  if (size >= 2) {
    const auto last = static_cast<std::uint32_t>(load<std::uint16_t>(p + size - 2));
    return {load<std::uint16_t>(p) | last << (8 * (size - 2)), 0};
  }
  return {static_cast<unsigned char>(p[0]), 0};
}
}  // namespace word_slot

// The code of an identifier as it came from the compiler (raw ones are never words). Inline:
// the buffer computes one per identifier it fills.
inline TokenCode ident_code(std::string_view name, bool is_raw) {
  const std::size_t size = name.size();
  if (is_raw || size - 1 >= word_slot::kLongestWord) return code::kIdent;  // also the empty name
  if (((word_slot::kLengthsByFirst[static_cast<unsigned char>(name[0])] >> (size - 1)) & 1) == 0) {
    return code::kIdent;
  }
  const word_slot::WordBits bits = word_slot::bits_of_name(name.data(), size);
  const word_slot::Slot& slot = word_slot::kSlots[word_slot::of(bits.head)];
  return slot.head == bits.head && slot.tail == bits.tail ? slot.code : code::kIdent;
}
inline TokenCode ident_code(const host::Ident& ident) {
  return ident_code(ident.name(), ident.is_raw());
}

}  // namespace quarvex::syntax
