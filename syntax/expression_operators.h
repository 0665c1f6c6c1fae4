// The operator after an operand, as the expression rules tell it: its form and precedence,
// decided by the token's code and, for the first character of a longer operator, the codes
// after it. Read only by expressions.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "syntax/always_inline.h"
#include "syntax/cursor.h"
#include "syntax/input.h"
#include "syntax/token_code.h"
#include "syntax/tokens.h"

namespace quarvex::syntax {

enum class Precedence : std::uint8_t {
  Jump,
  Assign,
  Range,
  Or,
  And,
  Compare,
  BitOr,
  BitXor,
  BitAnd,
  Shift,
  Sum,
  Product,
  Cast,
};

// What can follow an operand, as the operator loop tells the forms apart.
enum class Operator : std::uint8_t {
  None,
  Binary,  // the arithmetic, logical and comparison operators, and the compound assignments
  Equals,  // `=`
  Range,   // `..`, `..=`
  Cast,    // `as`
};

// The operator after an operand, with its precedence and (Binary) its punctuation tokens.
struct OperatorAhead {
  Operator form = Operator::None;
  Precedence precedence = Precedence::Jump;
  std::uint8_t tokens = 0;
  std::uint8_t unused = 0;  // four bytes: one load from the table, one register
};

inline constexpr OperatorAhead binary_operator(Precedence precedence, std::uint8_t tokens) {
  return {Operator::Binary, precedence, tokens};
}

// Per code, the operator that its token is on its own: a character of the binary operators
// (either spacing), `=` and `as`. The Joint codes of kJoinedOperatorStart need the next token.
inline constexpr std::array<OperatorAhead, 128> kOperatorOf = [] {
  std::array<OperatorAhead, 128> table{};
  constexpr std::pair<char, Precedence> kSingle[] = {
      {'+', Precedence::Sum},     {'-', Precedence::Sum},     {'*', Precedence::Product},
      {'/', Precedence::Product}, {'%', Precedence::Product}, {'^', Precedence::BitXor},
      {'&', Precedence::BitAnd},  {'|', Precedence::BitOr},   {'<', Precedence::Compare},
      {'>', Precedence::Compare},
  };
  for (const auto& [ch, precedence] : kSingle) {
    table[punct_code(ch, false)] = table[punct_code(ch, true)] = binary_operator(precedence, 1);
  }
  table[punct_code('=', false)] = {Operator::Equals, Precedence::Assign, 1};
  table[word_code("as")] = {Operator::Cast, Precedence::Cast, 1};
  return table;
}();

// The Joint characters that begin a longer operator: `+=` .. `|=`, `<<=`, `>>=`, `&&`, `||`,
// `<<`, `>>`, `==`, `<=`, `!=`, `>=`, `..` (`=>` is none).
inline constexpr TokenSet kJoinedOperatorStart = {
    punct_code('+', true), punct_code('-', true), punct_code('*', true), punct_code('/', true),
    punct_code('%', true), punct_code('^', true), punct_code('&', true), punct_code('|', true),
    punct_code('<', true), punct_code('>', true), punct_code('=', true), punct_code('!', true),
    punct_code('.', true)};

// The operator that Joint punctuation `c` at `first` begins, told by the characters after it,
// as the punctuation peeks read them: the next tokens looked through invisible groups, the last
// of either spacing. The longest operator wins.
[[gnu::noinline]] inline OperatorAhead joined_operator(Cursor first, TokenCode c) {
  const Cursor second = first.next();
  const TokenCode next = alone(second.code());
  switch (punct_char(c)) {
    case '=':
      if (next == code::kEquals) return binary_operator(Precedence::Compare, 2);
      return next == code::kGreater ? OperatorAhead{} : kOperatorOf[code::kEquals];
    case '!':
      return next == code::kEquals ? binary_operator(Precedence::Compare, 2) : OperatorAhead{};
    case '.':
      return next == code::kDot ? OperatorAhead{Operator::Range, Precedence::Range, 2}
                                : OperatorAhead{};
    case '&':
    case '|':
      if (next == code::kEquals) return binary_operator(Precedence::Assign, 2);
      if (next == alone(c)) {
        return binary_operator(c == punct_code('&', true) ? Precedence::And : Precedence::Or, 2);
      }
      return kOperatorOf[c];
    case '<':
    case '>':
      if (next == alone(c)) {
        const bool assign =
            second.ignore_none().raw_code() == c && alone(second.next().code()) == code::kEquals;
        return binary_operator(assign ? Precedence::Assign : Precedence::Shift, assign ? 3 : 2);
      }
      if (next == code::kEquals) return binary_operator(Precedence::Compare, 2);
      return kOperatorOf[c];
    default:  // + - * / % ^
      return next == code::kEquals ? binary_operator(Precedence::Assign, 2) : kOperatorOf[c];
  }
}

// The operator at `at`, decided by codes: most tokens after an operand are none, or one
// character.
QUARVEX_ALWAYS_INLINE inline OperatorAhead peek_operator(Cursor at) {
  const Cursor first = at.ignore_none();
  const TokenCode c = first.raw_code();
  if (!kJoinedOperatorStart.contains(c)) return kOperatorOf[c];
  return joined_operator(first, c);
}

// What can follow an operand as an operator: the first tokens of every form above.
inline constexpr TokenSet kOperatorStart = punct_set("+-*/%^&|<>=!.") | words_set({"as"});

// The precedence of whatever operator follows, Jump when none does.
QUARVEX_ALWAYS_INLINE inline Precedence peek_precedence(const Input& in) {
  return peek_operator(in.cursor()).precedence;
}

}  // namespace quarvex::syntax
