// The parser's messages: the catalogue's entries (messages.def) as names, and a message as the
// entry it comes from with its places filled.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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

// The entry's text as the catalogue writes it, `{}` places unfilled.
constexpr std::string_view catalogue_text(MessageKind kind) {
  return kMessageTexts[static_cast<std::size_t>(kind)];
}

// The entry's name, for tests and diagnostics of the parser itself.
std::string_view message_name(MessageKind kind);

// What placement at the end of a stream or group puts before a message.
inline constexpr std::string_view kEndOfInputPrefix = "unexpected end of input, ";

// A message as the user reads it, with the entry that made it.
class Message {
 public:
  // An entry without places.
  Message(MessageKind kind);  // NOLINT(google-explicit-constructor): the grammar names entries
  // An entry with one or two places, filled in order.
  Message(MessageKind kind, std::string_view fill);
  Message(MessageKind kind, std::string_view fill, std::string_view second_fill);

  MessageKind kind() const { return kind_; }
  const std::string& text() const& { return text_; }
  std::string&& text() && { return std::move(text_); }

  // The same message placed at the end of the input: the end-of-input prefix before the text.
  Message at_end_of_input() &&;

 private:
  MessageKind kind_;
  std::string text_;
};

}  // namespace quarvex::syntax
