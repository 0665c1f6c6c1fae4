// The parser's messages: the catalogue's entries (messages.def) as names, and a message as the
// entry it comes from with what fills its places. A message is a few bytes that name what goes
// in each place (a word, punctuation, an alternative, a list of alternatives); its text is
// written only when the failure is reported, so a speculative read that fails and is dropped
// writes none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "fuzz/previous_syntax/token_code.h"

namespace quarvex::previous_syntax {

enum class MessageKind : std::uint8_t {
#define QUARVEX_MESSAGE(name, text) name,
#include "fuzz/previous_syntax/messages.def"
};

inline constexpr std::array kMessageTexts = {
#define QUARVEX_MESSAGE(name, text) std::string_view(text),
#include "fuzz/previous_syntax/messages.def"
};

inline constexpr std::size_t kMessageKindCount = kMessageTexts.size();
static_assert(kMessageKindCount < 255, "one value of a kind's byte is left for no message");

// The entry's text as the catalogue writes it, `{}` places unfilled.
constexpr std::string_view catalogue_text(MessageKind kind) {
  return kMessageTexts[static_cast<std::size_t>(kind)];
}

// The entry's name, for tests and diagnostics of the parser itself.
std::string_view message_name(MessageKind kind);

// What placement at the end of a stream or group puts before a message.
inline constexpr std::string_view kEndOfInputPrefix = "unexpected end of input, ";

// What fills one place, in three bytes: a form and up to three token codes (every code is
// below 128, so each byte keeps one bit of the form above its code).
class Fill {
 public:
  enum class Form : std::uint8_t {
    None,
    Text,        // the codes as written: `fn`, `::`
    Named,       // an alternative as named: "`fn`", "`::`", or a group code's delimiter name
    Identifier,  // "identifier"
    Lifetime,
    Literal,
    StringLiteral,
    IntegerLiteral,
  };

  Fill() = default;  // Fill() is Form::None
  constexpr Fill(Form form, std::array<TokenCode, 3> codes) {
    const auto f = static_cast<unsigned>(form);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
      bytes_[i] = static_cast<std::uint8_t>(codes[i] | (((f >> i) & 1u) << 7));
    }
  }
  // A word with a code, or punctuation of one to three characters (all but the last Joint), as
  // the grammar writes it: `Message(MessageKind::ExpectedPunct, ":")`.
  consteval Fill(const char* text) : Fill(Form::Text, text_codes(text)) {}
  static constexpr Fill named(Fill text) { return Fill(Form::Named, text.codes()); }

  constexpr Form form() const {
    unsigned f = 0;
    for (std::size_t i = 0; i < bytes_.size(); ++i) f |= static_cast<unsigned>(bytes_[i] >> 7) << i;
    return static_cast<Form>(f);
  }
  constexpr std::array<TokenCode, 3> codes() const {
    return {static_cast<TokenCode>(bytes_[0] & 0x7f), static_cast<TokenCode>(bytes_[1] & 0x7f),
            static_cast<TokenCode>(bytes_[2] & 0x7f)};
  }

  // The text this fill puts in its place.
  void append_to(std::string& out) const;

 private:
  static consteval std::array<TokenCode, 3> text_codes(const char* text) {
    const std::string_view t(text);
    std::array<TokenCode, 3> codes{};
    if (t.empty()) throw "an empty fill";
    if (code::kPunctChars.find(t[0]) == std::string_view::npos) {
      codes[0] = word_code(t);
      if (codes[0] == code::kIdent) throw "a word without a code: add it to kWords";
      return codes;
    }
    if (t.size() > codes.size()) throw "punctuation of 1 to 3 characters";
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (code::kPunctChars.find(t[i]) == std::string_view::npos) throw "not punctuation";
      codes[i] = punct_code(t[i], i + 1 < t.size());
    }
    return codes;
  }

  std::array<std::uint8_t, 3>
      bytes_;  // left unset by default, so a list costs nothing until written
};
static_assert(sizeof(Fill) == 3 && std::is_trivially_default_constructible_v<Fill>);

// The lists of alternatives that the messages of one read name, longer than a message's two
// places hold; a message refers to its list by position.
class NamedLists {
 public:
  std::uint32_t keep(std::span<const Fill> fills);
  std::span<const Fill> list(std::uint32_t at, std::uint8_t count) const {
    return std::span<const Fill>(fills_).subspan(at, count);
  }

 private:
  std::vector<Fill> fills_;
};

// A message as the grammar makes it: the catalogue entry and what fills its places. Eight
// bytes, copied freely; the text is written by `text`.
class Message {
 public:
  // An entry without places.
  constexpr Message(MessageKind kind)  // NOLINT(google-explicit-constructor): the grammar names
      : kind_(kind), fills_{Fill(), Fill()} {}  // entries
  // An entry with one or two places, filled in order.
  constexpr Message(MessageKind kind, Fill fill) : kind_(kind), fills_{fill, Fill()} {}
  constexpr Message(MessageKind kind, Fill fill, Fill second_fill)
      : kind_(kind), fills_{fill, second_fill} {}
  // An entry whose one place lists alternatives kept in `lists`, joined by ", ".
  static Message listing(MessageKind kind, NamedLists& lists, std::span<const Fill> fills);

  MessageKind kind() const { return kind_; }
  bool at_end() const { return (flags_ & kAtEnd) != 0; }
  // The same message placed at the end of the input: the end-of-input prefix before the text.
  Message at_end_of_input() const {
    Message m = *this;
    m.flags_ |= kAtEnd;
    return m;
  }

  // The text as the user reads it; a message that lists alternatives needs the lists of the
  // read that made it.
  std::string text(const NamedLists* lists = nullptr) const;

  // Where the kind lies: first, so that a result holding a message reads it as its first byte.
  static constexpr std::size_t kind_offset() { return offsetof(Message, kind_); }

 private:
  static constexpr std::uint8_t kAtEnd = 1;
  static constexpr std::uint8_t kListed = 2;  // `fills_` hold a list's position and length

  // Where a listing keeps its list: in the bytes of the two fills.
  struct ListAt {
    std::array<std::uint8_t, 4> at;  // little end first
    std::uint8_t count;
  };

  MessageKind kind_;
  std::uint8_t flags_ = 0;
  union {
    std::array<Fill, 2> fills_;
    ListAt list_;
  };
};
static_assert(sizeof(Message) == 8 && Message::kind_offset() == 0);

}  // namespace quarvex::previous_syntax
