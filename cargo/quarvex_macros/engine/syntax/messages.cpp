/*
 * Turns a catalogue entry into the text a user reads. Each constructor keeps the kind beside a
 * string of its own, and those given fills build that string through fill_places; at_end_of_input
 * can then prefix the finished text. Names and texts expand from the same list, so one MessageKind
 * value indexes both tables.
 */
#include "syntax/messages.h"

#include <cassert>
#include <utility>

namespace quarvex::syntax {

namespace {

constexpr std::array kMessageNames = {
#define QUARVEX_MESSAGE(name, text) std::string_view(#name),
#include "syntax/messages.def"
};
static_assert(kMessageNames.size() == kMessageKindCount);

constexpr std::string_view kPlace = "{}";

constexpr bool at_most_two_places(std::string_view text) {
  int places = 0;
  for (std::size_t at = text.find(kPlace); at != std::string_view::npos;
       at = text.find(kPlace, at + kPlace.size())) {
    ++places;
  }
  return places <= 2;
}

constexpr bool every_text_has_at_most_two_places() {
  for (std::string_view text : kMessageTexts) {
    if (!at_most_two_places(text)) return false;
  }
  return true;
}
// Checked at compile time because fill_places holds two fills: a third place would index past its
// array wherever asserts are disabled.
static_assert(every_text_has_at_most_two_places(), "a message fills at most two places");

// The catalogue text with its places filled in order; a place without a fill stays empty.
std::string fill_places(std::string_view text, std::string_view first, std::string_view second) {
  std::string out;
  out.reserve(text.size() + first.size() + second.size());
  std::string_view fills[] = {first, second};
  std::size_t used = 0;
  for (;;) {
    std::size_t at = text.find(kPlace);
    if (at == std::string_view::npos) break;
    out.append(text.substr(0, at));
    assert(used < 2 && "a catalogue text has at most two places");
    // Fills go straight to the output and are not searched again, so "expected {}" filled with
    // "{}" ends as "expected {}".
    out.append(fills[used++]);
    text.remove_prefix(at + kPlace.size());
  }
  out.append(text);
  return out;
}

}  // namespace

std::string_view message_name(MessageKind kind) {
  return kMessageNames[static_cast<std::size_t>(kind)];
}

Message::Message(MessageKind kind) : kind_(kind), text_(catalogue_text(kind)) {
  assert(text_.find(kPlace) == std::string::npos && "this entry has places to fill");
}

Message::Message(MessageKind kind, std::string_view fill)
    : kind_(kind), text_(fill_places(catalogue_text(kind), fill, {})) {}

Message::Message(MessageKind kind, std::string_view fill, std::string_view second_fill)
    : kind_(kind), text_(fill_places(catalogue_text(kind), fill, second_fill)) {}

// Consumes the message to reuse its string; the kind stays, and a second call would add the prefix
// twice.
Message Message::at_end_of_input() && {
  text_.insert(0, kEndOfInputPrefix);
  return std::move(*this);
}

}  // namespace quarvex::syntax
