// Function bodies nested to a given depth, one per construct the grammar recurses or loops
// on: shared by the deep-nesting tests and the nesting report.
#pragma once

#include <span>
#include <string>

namespace quarvex::robustness {

enum class Outcome { Expands, MayBeTooDeep };

struct Construct {
  const char* name;
  // One token per line: the simulated compiler works out columns by scanning a line.
  std::string (*body)(int levels);
  Outcome outcome;
  // The tokens where "nesting too deep" may be reported, separated by spaces: the openings of
  // the nested constructs, or the innermost token when the stack runs short just there.
  const char* openings;
  bool invisible_groups = false;
};

inline std::string repeat(std::string_view piece, int n) {
  std::string s;
  s.reserve(piece.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

inline std::string around(std::string_view open, std::string_view inner, std::string_view close,
                          int n) {
  return repeat(open, n) + std::string(inner) + repeat(close, n);
}

inline const Construct kConstructArray[] = {
    {"parentheses", [](int n) { return around("(\n", "0\n", ")\n", n); }, Outcome::MayBeTooDeep,
     "( 0"},
    {"brackets", [](int n) { return around("[\n", "0\n", "]\n", n); }, Outcome::MayBeTooDeep,
     "[ 0"},
    {"blocks", [](int n) { return around("{\n", "", "}\n", n); }, Outcome::MayBeTooDeep, "{ }"},
    {"closures", [](int n) { return repeat("||\n", n) + "0\n"; }, Outcome::MayBeTooDeep, "|| 0"},
    {"nested functions", [](int n) { return around("fn g ( ) {\n", "", "}\n", n); },
     Outcome::MayBeTooDeep, "fn ( {"},
    {"reference types", [](int n) { return "let x: " + repeat("&\n", n) + "u8;\n"; },
     Outcome::MayBeTooDeep, "& u8;"},
    {"reference patterns", [](int n) { return "let " + repeat("&\n", n) + "x = 0;\n"; },
     Outcome::MayBeTooDeep, "& x"},
    {"& prefixes", [](int n) { return repeat("&\n", n) + "0;\n"; }, Outcome::Expands, ""},
    {"! prefixes", [](int n) { return repeat("!\n", n) + "0;\n"; }, Outcome::Expands, ""},
    {"- prefixes", [](int n) { return repeat("-\n", n) + "0;\n"; }, Outcome::Expands, ""},
    {"method calls", [](int n) { return "x\n" + repeat(".f()\n", n) + ";\n"; }, Outcome::Expands,
     ""},
    {"else if", [](int n) { return "if a {}\n" + repeat("else if a {}\n", n); }, Outcome::Expands,
     ""},
    {"invisible groups", [](int n) { return around("«\n", "0\n", "»\n", n); },
     Outcome::MayBeTooDeep, "« 0", true},
    {"invisible groups around a leftover", [](int n) { return around("«\n", "0 0\n", "»\n", n); },
     Outcome::MayBeTooDeep, "« 0", true},
};

inline constexpr std::span<const Construct> kConstructs(kConstructArray);

}  // namespace quarvex::robustness
