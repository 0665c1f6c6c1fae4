/*
 * Classifies code points by range tables, and escapes or normalises UTF-8 text. The functions that
 * take whole texts walk them with one decoder, stepping by the length it reports, and test or
 * rewrite each code point it yields. Malformed bytes are treated by purpose: the checks answer
 * false, the escaper puts U+FFFD in their place and the normaliser gives its input back. The only
 * shared state is constant tables, so calls may come in any order.
 */
#include "simhost/char_classes.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quarvex::simhost {
namespace {

struct Range {
  char32_t first, last;
};

// Needs sorted, disjoint ranges: the search finds the first range that starts after `c`, so only
// the one before it can hold `c`. For U+00D7 among the letters it stops at 00D8..00F6, and the
// range before ends at 00D6: false. When `it` is `begin`, no range starts early enough and there
// is none to step back to.
bool in_ranges(char32_t c, const Range* begin, const Range* end) {
  const Range* it =
      std::upper_bound(begin, end, c, [](char32_t v, const Range& r) { return v < r.first; });
  return it != begin && c <= (it - 1)->last;
}

// Letters of the scripts the approximation covers (sorted, disjoint).
constexpr Range kLetters[] = {
    {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6},
    {0x00F8, 0x02C1}, {0x0370, 0x0374}, {0x0376, 0x0377}, {0x037B, 0x037D}, {0x0386, 0x0386},
    {0x0388, 0x03FF}, {0x0400, 0x0481}, {0x048A, 0x052F}, {0x0531, 0x0556}, {0x0561, 0x0587},
    {0x05D0, 0x05EA}, {0x0620, 0x064A}, {0x1E00, 0x1FBC}, {0x3041, 0x3096}, {0x30A1, 0x30FA},
    {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3},
};

// Combining marks (Mn/Me) of those scripts; all are Grapheme_Extend and XID_Continue.
constexpr Range kCombiningMarks[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200C, 0x200C}, {0x20D0, 0x20F0}, {0x302A, 0x302F},
    {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

// Code points `char::is_printable` refuses although they are assigned: controls, formats,
// separators other than the space, private use, specials.
constexpr Range kNotPrintable[] = {
    {0x0000, 0x001F}, {0x007F, 0x00A0}, {0x00AD, 0x00AD}, {0x1680, 0x1680},   {0x180E, 0x180E},
    {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x206F}, {0x3000, 0x3000},   {0xD800, 0xF8FF},
    {0xFEFF, 0xFEFF}, {0xFFF0, 0xFFFB}, {0xFFFE, 0xFFFF}, {0xE0000, 0xE0FFF}, {0xF0000, 0x10FFFF},
};

struct Composition {
  char32_t base, mark, composed;
};

// Sorted by (base, mark).
constexpr Composition kCompositions[] = {
    {'A', 0x300, 0xC0}, {'A', 0x301, 0xC1}, {'A', 0x302, 0xC2}, {'A', 0x303, 0xC3},
    {'A', 0x308, 0xC4}, {'A', 0x30A, 0xC5}, {'C', 0x327, 0xC7}, {'E', 0x300, 0xC8},
    {'E', 0x301, 0xC9}, {'E', 0x302, 0xCA}, {'E', 0x308, 0xCB}, {'I', 0x300, 0xCC},
    {'I', 0x301, 0xCD}, {'I', 0x302, 0xCE}, {'I', 0x308, 0xCF}, {'N', 0x303, 0xD1},
    {'O', 0x300, 0xD2}, {'O', 0x301, 0xD3}, {'O', 0x302, 0xD4}, {'O', 0x303, 0xD5},
    {'O', 0x308, 0xD6}, {'U', 0x300, 0xD9}, {'U', 0x301, 0xDA}, {'U', 0x302, 0xDB},
    {'U', 0x308, 0xDC}, {'Y', 0x301, 0xDD}, {'a', 0x300, 0xE0}, {'a', 0x301, 0xE1},
    {'a', 0x302, 0xE2}, {'a', 0x303, 0xE3}, {'a', 0x308, 0xE4}, {'a', 0x30A, 0xE5},
    {'c', 0x327, 0xE7}, {'e', 0x300, 0xE8}, {'e', 0x301, 0xE9}, {'e', 0x302, 0xEA},
    {'e', 0x308, 0xEB}, {'i', 0x300, 0xEC}, {'i', 0x301, 0xED}, {'i', 0x302, 0xEE},
    {'i', 0x308, 0xEF}, {'n', 0x303, 0xF1}, {'o', 0x300, 0xF2}, {'o', 0x301, 0xF3},
    {'o', 0x302, 0xF4}, {'o', 0x303, 0xF5}, {'o', 0x308, 0xF6}, {'u', 0x300, 0xF9},
    {'u', 0x301, 0xFA}, {'u', 0x302, 0xFB}, {'u', 0x308, 0xFC}, {'y', 0x301, 0xFD},
    {'y', 0x308, 0xFF},
};

std::optional<char32_t> compose(char32_t base, char32_t mark) {
  for (const Composition& c : kCompositions) {
    if (c.base == base && c.mark == mark) return c.composed;
  }
  return std::nullopt;
}

}  // namespace

// `pos` must lie inside `text`, since the first byte is read without a check. `length` is written
// only on success; after nullopt it keeps its old value, so a caller that goes on must choose its
// own step.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t pos, std::size_t& length) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    length = 1;
    return b0;
  }
  std::size_t n;
  char32_t c;
  // The smallest value that needs this many bytes: a lower result is an overlong form, such as C0
  // 80 for zero, and is refused below.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (pos + n > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < n; ++i) {
    unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  length = n;
  return c;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0, len = 0; pos < text.size(); pos += len) {
    if (!decode_utf8(text, pos, len)) return false;
  }
  return true;
}

// The value is not checked here, so it must be at most 0x10FFFF and no surrogate. U+00E9 takes the
// two-byte branch and gives C3 A9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_rust_whitespace(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x200E || c == 0x200F ||
         c == 0x2028 || c == 0x2029;
}

bool is_id_start(char32_t c) {
  if (c < 0x80) return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return in_ranges(c, std::begin(kLetters), std::end(kLetters));
}

bool is_id_continue(char32_t c) {
  if (c < 0x80) return is_id_start(c) || (c >= '0' && c <= '9');
  // U+200C is in the marks table because it extends a grapheme, but it cannot continue an
  // identifier.
  return is_id_start(c) ||
         (c != 0x200C && in_ranges(c, std::begin(kCombiningMarks), std::end(kCombiningMarks)));
}

bool is_identifier(std::string_view text) {
  if (text.empty()) return false;
  bool first = true;
  for (std::size_t pos = 0, len = 0; pos < text.size(); pos += len) {
    std::optional<char32_t> c = decode_utf8(text, pos, len);
    if (!c || !(first ? is_id_start(*c) : is_id_continue(*c))) return false;
    first = false;
  }
  return true;
}

bool is_printable(char32_t c) {
  // Works by exclusion: a code point that is not in the table counts as printable, even an
  // unassigned one.
  return !in_ranges(c, std::begin(kNotPrintable), std::end(kNotPrintable));
}

bool is_grapheme_extend(char32_t c) {
  return in_ranges(c, std::begin(kCombiningMarks), std::end(kCombiningMarks));
}

namespace {

std::string escape(std::string_view text, bool escape_apostrophe) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0, len = 0; pos < text.size(); pos += len) {
    std::optional<char32_t> decoded = decode_utf8(text, pos, len);
    char32_t c = decoded.value_or(0xFFFD);
    // The failed decode left `len` at 0 or at the previous character's size. Stepping one byte
    // keeps the loop moving, so a cut-off E2 82 gives two U+FFFD.
    if (!decoded) len = 1;
    switch (c) {
      case 0:
        out += "\\0";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\'':
        // Leaves the switch, not the loop: the apostrophe goes on to the printable test and is
        // written as it is.
        if (!escape_apostrophe) break;
        [[fallthrough]];
      case '\\':
      case '"':
        out += '\\';
        out += static_cast<char>(c);
        continue;
      default:
        break;
    }
    if (is_grapheme_extend(c) || !is_printable(c)) {
      static constexpr char kHex[] = "0123456789abcdef";
      std::string hex;
      // Digits come out lowest first, so each goes in at the front; there are no leading zeros.
      for (char32_t v = c; v != 0 || hex.empty(); v >>= 4) hex.insert(hex.begin(), kHex[v & 0xF]);
      out += "\\u{" + hex + "}";
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

}  // namespace

std::string escape_debug(std::string_view text) {
  return escape(text, true);
}

std::string escape_string_literal(std::string_view text) {
  return escape(text, false);
}

std::string nfc_normalize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The last character read, held back until the next one shows whether the two compose. The flag
  // beside it is needed because 0 is itself a valid character.
  char32_t pending = 0;
  bool has_pending = false;
  for (std::size_t pos = 0, len = 0; pos < text.size(); pos += len) {
    std::optional<char32_t> c = decode_utf8(text, pos, len);
    if (!c) return std::string(text);
    if (has_pending) {
      if (std::optional<char32_t> composed = compose(pending, *c)) {
        // The composed character is not written yet but becomes the new base: for 'e', U+0301, 'x'
        // it is U+00E9 that waits, and it is written when 'x' does not compose with it.
        pending = *composed;
        continue;
      }
      append_utf8(out, pending);
    }
    pending = *c;
    has_pending = true;
  }
  // The loop writes a character only when its successor arrives, so the last one is still waiting
  // here.
  if (has_pending) append_utf8(out, pending);
  return out;
}

}  // namespace quarvex::simhost
