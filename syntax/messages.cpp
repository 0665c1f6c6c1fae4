/*
 * Writes out the text of compact messages. Message::text walks the catalogue text, copies what
 * lies between the places and has Fill::append_to spell each fill from its token codes. A listing
 * holds only a position and a count, so the NamedLists it was made with must still exist when its
 * text is written and must be passed to that call.
 */
#include "syntax/messages.h"

#include <cassert>

#include "syntax/keywords.h"

namespace quarvex::syntax {

namespace {

// Expands the same list as MessageKind, so an enumerator's value is the index of its name.
constexpr std::array kMessageNames = {
#define QUARVEX_MESSAGE(name, text) std::string_view(#name),
#include "syntax/messages.def"
};
static_assert(kMessageNames.size() == kMessageKindCount);

constexpr std::string_view kPlace = "{}";

constexpr int places(std::string_view text) {
  int n = 0;
  for (std::size_t at = text.find(kPlace); at != std::string_view::npos;
       at = text.find(kPlace, at + kPlace.size())) {
    ++n;
  }
  return n;
}

// Two is the limit because a Message has 48 bits left above its kind and flags, room for two fills
// of 24 bits.
constexpr bool every_text_has_at_most_two_places() {
  for (std::string_view text : kMessageTexts) {
    if (places(text) > 2) return false;
  }
  return true;
}
static_assert(every_text_has_at_most_two_places(), "a message fills at most two places");

// A fill of fewer than three codes ends at kEnd. Spacing is not written: a joint `:` and then a
// lone one give `::`.
void append_codes(std::string& out, const std::array<TokenCode, 3>& codes) {
  for (TokenCode c : codes) {
    if (c == code::kEnd) break;
    if (is_punct_code(c)) {
      out.push_back(punct_char(c));
    } else {
      assert(c >= code::kFirstWord && "a fill's codes are punctuation or words");
      out.append(kWords[c - code::kFirstWord]);
    }
  }
}

void append_list(std::string& out, std::span<const Fill> fills) {
  for (std::size_t i = 0; i < fills.size(); ++i) {
    if (i > 0) out.append(", ");
    fills[i].append_to(out);
  }
}

}  // namespace

std::string_view message_name(MessageKind kind) {
  return kMessageNames[static_cast<std::size_t>(kind)];
}

void Fill::append_to(std::string& out) const {
  const std::array<TokenCode, 3> c = codes();
  switch (form()) {
    case Form::None:
      return;
    case Form::Text:
      append_codes(out, c);
      return;
    case Form::Named:
      // Group codes follow the order of host::Delimiter, so the distance from kParen is the
      // delimiter; its name goes without backquotes.
      if (c[0] >= code::kParen && c[0] <= code::kNoneGroup) {
        out.append(delimiter_name(static_cast<host::Delimiter>(c[0] - code::kParen)));
        return;
      }
      out.push_back('`');
      append_codes(out, c);
      out.push_back('`');
      return;
    case Form::Identifier:
      out.append("identifier");
      return;
    case Form::Lifetime:
      out.append("lifetime");
      return;
    case Form::Literal:
      out.append("literal");
      return;
    case Form::StringLiteral:
      out.append("string literal");
      return;
    case Form::IntegerLiteral:
      out.append("integer literal");
      return;
  }
}

// Returns a position, not a pointer, since growth may move the fills: with three kept, the next
// list starts at 3.
std::uint32_t NamedLists::keep(std::span<const Fill> fills) {
  const auto at = static_cast<std::uint32_t>(fills_.size());
  fills_.insert(fills_.end(), fills.begin(), fills.end());
  return at;
}

Message Message::listing(MessageKind kind, NamedLists& lists, std::span<const Fill> fills) {
  assert(fills.size() < 256 && "a list of alternatives is short");
  Message m(kind);
  const std::uint32_t at = lists.keep(fills);
  // The position takes bits 16 to 47 and the count bits 48 to 55, where fills would otherwise lie;
  // a count of 256 would wrap to 0.
  m.bits_ |= std::uint64_t{kListed} << kFlagsAt | std::uint64_t{at} << kListAt |
             std::uint64_t{static_cast<std::uint8_t>(fills.size())} << kListCountAt;
  return m;
}

// The catalogue text with its places filled in order, after the end-of-input prefix when the
// message stands at the end.
std::string Message::text(const NamedLists* lists) const {
  std::string_view text = catalogue_text(kind());
  std::string out;
  out.reserve(text.size() + 32);
  if (at_end()) out.append(kEndOfInputPrefix);
  assert(((flags() & kListed) != 0 || fill(0).form() != Fill::Form::None || places(text) == 0) &&
         "this entry has places to fill");
  int used = 0;
  // The view shrinks to what follows each place, so braces inside a written fill are never taken
  // for a place.
  for (std::size_t at = text.find(kPlace); at != std::string_view::npos; at = text.find(kPlace)) {
    out.append(text.substr(0, at));
    if ((flags() & kListed) != 0) {
      assert(lists != nullptr && used == 0 && "a listing fills one place from its read's lists");
      const auto list_at = static_cast<std::uint32_t>(bits_ >> kListAt);
      const auto count = static_cast<std::uint8_t>(bits_ >> kListCountAt);
      if (lists != nullptr) append_list(out, lists->list(list_at, count));
    } else {
      // A place without a fill stays empty.
      assert(used < 2 && "a catalogue text has at most two places");
      fill(used).append_to(out);
    }
    ++used;
    text.remove_prefix(at + kPlace.size());
  }
  out.append(text);
  return out;
}

}  // namespace quarvex::syntax
