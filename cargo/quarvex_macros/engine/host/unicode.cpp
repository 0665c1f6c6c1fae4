#include "host/unicode.h"

#include <algorithm>
#include <iterator>

#include "host/unicode_tables.inc"

namespace quarvex::host {

bool CodePointSet::contains(char32_t c) const {
  if (c > 0x10FFFF) return false;
  const auto plane = c >> 16;
  const auto low = static_cast<std::uint16_t>(c & 0xFFFF);
  const auto begin = ranges.begin() + plane_start[plane];
  const auto end = ranges.begin() + plane_start[plane + 1];
  // Only the last range that starts at or before `low` can hold it.
  const auto after = std::upper_bound(
      begin, end, low,
      [](std::uint16_t value, const CodePointRange16& r) { return value < r.first; });
  return after != begin && low <= std::prev(after)->last;
}

bool is_printable(char32_t c) {
  if (c < 0x7F) return c >= 0x20;
  if (c > 0x10FFFF) return false;
  return !unicode_data::kNotPrintable.contains(c);
}

bool is_grapheme_extend(char32_t c) {
  // The tables hold no Grapheme_Extend code point below U+0300 (the generator checks it).
  return c >= 0x300 && unicode_data::kGraphemeExtend.contains(c);
}

}  // namespace quarvex::host
