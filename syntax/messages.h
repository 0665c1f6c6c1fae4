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

#include "syntax/token_code.h"

namespace quarvex::syntax {

enum class MessageKind : std::uint8_t {
#define QUARVEX_MESSAGE(name, text) name,
#include "syntax/messages.def"
};

inline constexpr std::array kMessageTexts = {
#define QUARVEX_MESSAGE(name, text) std::string_view(text),
#include "syntax/messages.def"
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

  // The three bytes as one number, the first byte lowest: how a message keeps its fills.
  constexpr std::uint32_t bits() const {
    return bytes_[0] | static_cast<std::uint32_t>(bytes_[1]) << 8 |
           static_cast<std::uint32_t>(bytes_[2]) << 16;
  }
  static constexpr Fill from_bits(std::uint32_t bits) {
    Fill f;
    for (std::size_t i = 0; i < f.bytes_.size(); ++i) {
      f.bytes_[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    return f;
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

// A message as the grammar makes it: the catalogue entry and what fills its places. One
// word, copied freely and kept in a register: the entry's kind in its low byte, then the
// flags, then the two fills of three bytes each (or a listing's position and length); the
// text is written by `text`.
class Message {
 public:
  // An entry without places.
  constexpr Message(MessageKind kind)  // NOLINT(google-explicit-constructor): the grammar names
      : bits_(static_cast<std::uint8_t>(kind)) {}  // entries
  // An entry with one or two places, filled in order.
  constexpr Message(MessageKind kind, Fill fill)
      : bits_(static_cast<std::uint8_t>(kind) | std::uint64_t{fill.bits()} << kFirstFillAt) {}
  constexpr Message(MessageKind kind, Fill fill, Fill second_fill)
      : bits_(static_cast<std::uint8_t>(kind) | std::uint64_t{fill.bits()} << kFirstFillAt |
              std::uint64_t{second_fill.bits()} << kSecondFillAt) {}
  // An entry whose one place lists alternatives kept in `lists`, joined by ", ".
  static Message listing(MessageKind kind, NamedLists& lists, std::span<const Fill> fills);

  MessageKind kind() const { return static_cast<MessageKind>(static_cast<std::uint8_t>(bits_)); }
  bool at_end() const { return (flags() & kAtEnd) != 0; }
  // The same message placed at the end of the input: the end-of-input prefix before the text.
  Message at_end_of_input() const {
    Message m = *this;
    m.bits_ |= std::uint64_t{kAtEnd} << kFlagsAt;
    return m;
  }

  // The text as the user reads it; a message that lists alternatives needs the lists of the
  // read that made it.
  std::string text(const NamedLists* lists = nullptr) const;

  // The word, with the kind in its low byte, which a result holding a message reads; and the
  // message back from it.
  constexpr std::uint64_t bits() const { return bits_; }
  static constexpr Message from_bits(std::uint64_t bits) {
    Message m(MessageKind{});
    m.bits_ = bits;
    return m;
  }

 private:
  static constexpr std::uint8_t kAtEnd = 1;
  static constexpr std::uint8_t kListed = 2;  // the fills' bytes hold a list's position and length
  static constexpr int kFlagsAt = 8;
  static constexpr int kFirstFillAt = 16;
  static constexpr int kSecondFillAt = 40;
  static constexpr int kListAt = 16;       // four bytes
  static constexpr int kListCountAt = 48;  // one byte

  std::uint8_t flags() const { return static_cast<std::uint8_t>(bits_ >> kFlagsAt); }
  Fill fill(int place) const {
    return Fill::from_bits(static_cast<std::uint32_t>(
        bits_ >> (place == 0 ? kFirstFillAt : kSecondFillAt) & 0xffffff));
  }

  std::uint64_t bits_;
};
static_assert(sizeof(Message) == 8 && std::is_trivially_copyable_v<Message>);

}  // namespace quarvex::syntax
