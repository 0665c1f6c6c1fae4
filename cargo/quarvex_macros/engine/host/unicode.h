// Character properties that string-literal escaping needs, from pinned Unicode tables.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace quarvex::host {

// Code points first..last of one plane (the low 16 bits), both included.
struct CodePointRange16 {
  std::uint16_t first;
  std::uint16_t last;
};

// A set of code points as sorted, disjoint ranges grouped by plane: the ranges of plane p are
// ranges[plane_start[p]] up to ranges[plane_start[p + 1]]. Built only as constants, so the
// library runs no initialisation code for its tables.
struct CodePointSet {
  std::span<const CodePointRange16> ranges;
  std::array<std::uint16_t, 18> plane_start;

  bool contains(char32_t c) const;
};

// What Rust's `char::is_printable` answers: false for controls, formats, surrogates, private
// use, unassigned code points and separators other than U+0020. False beyond U+10FFFF.
bool is_printable(char32_t c);

// The Grapheme_Extend property (combining marks and the like).
bool is_grapheme_extend(char32_t c);

}  // namespace quarvex::host
