// Postfix expressions: calls, method calls, field access, tuple indices (also the ones a float
// literal stands for, `x.0.1`), `.await`, indexing and `?`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "syntax/expressions.h"
#include "syntax/grammar.h"
#include "syntax/keywords.h"
#include "syntax/peeked.h"

namespace quarvex::syntax {

namespace {

using Kind = ExprShape::Kind;

// `(` Expression (`,` Expression)* `,`? `)`: call and method arguments.
[[gnu::noinline]] Status parse_call_arguments(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Parenthesis);
  if (!content) return std::move(content).error();
  return parse_terminated(*content, [](Input& args) { return parse_expr(args); });
}

// `[` Expression `]`, after an operand. Out of line, as the call's arguments: the group's input
// stays out of the postfix loop's frame.
[[gnu::noinline]] Status parse_index(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Bracket);
  if (!content) return std::move(content).error();
  QUARVEX_TRY(parse_expr(*content));
  return ok();
}

// Digits followed by an exponent (`1e0`, `5E-3`), which no integer literal has.
bool reads_as_float(std::string_view part) {
  std::size_t i = part.find_first_not_of("0123456789_");
  if (i == 0 || i == std::string_view::npos || (part[i] != 'e' && part[i] != 'E')) return false;
  ++i;
  if (i < part.size() && (part[i] == '+' || part[i] == '-')) ++i;
  return i < part.size() && ((part[i] >= '0' && part[i] <= '9') || part[i] == '_');
}

// Whether the digits of an integer literal (`0x`, `0o`, `0b` prefixes and `_` allowed) give a
// value above what a tuple index holds (u32).
bool exceeds_index(std::string_view digits) {
  unsigned base = 10;
  if (digits.size() > 2 && digits[0] == '0' &&
      (digits[1] == 'x' || digits[1] == 'o' || digits[1] == 'b')) {
    base = digits[1] == 'x' ? 16 : digits[1] == 'o' ? 8 : 2;
    digits.remove_prefix(2);
  }
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c == '_') continue;
    unsigned d = c >= 'a'   ? unsigned(c - 'a' + 10)
                 : c >= 'A' ? unsigned(c - 'A' + 10)
                            : unsigned(c - '0');
    value = value * base + d;
    if (value > 0xFFFFFFFFu) return true;
  }
  return false;
}

// The message for a tuple index written as `text` (a `-` first when negative), as the crate's
// integer reading gives it; none when it is a valid index.
std::optional<MessageKind> index_error(std::string_view text) {
  bool negative = !text.empty() && text[0] == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  if (reads_as_float(digits)) return MessageKind::ExpectedIntegerLiteral;
  if (digits.empty() || digits.find_first_not_of("0123456789_") != std::string_view::npos) {
    return MessageKind::ExpectedUnsuffixedInteger;
  }
  if (negative) return MessageKind::InvalidDigit;
  if (exceeds_index(digits)) return MessageKind::NumberTooLarge;
  return std::nullopt;
}

// `x.0.1`: a float literal after a dot stands for tuple indices, one per part between its
// dots (the suffix stays on the last part); `x.-1.5` (a negative float) as well, with `-` on
// the first part.
[[gnu::noinline]] Parsed<bool> parse_float_index(Input& in);

Parsed<bool> parse_multi_index(Input& in) {
  // Only a literal or a `-` before one begins it; after most dots stands a name. The rest is
  // out of line, so that its text stays out of the postfix loop's frame.
  static constexpr TokenSet kIndexStart = codes::kLiteral | punct_set("-");
  if (!peek_any(in.cursor(), kIndexStart)) return false;
  return parse_float_index(in);
}

// The float literal (or `-` and one) of parse_multi_index, or nothing when the tokens hold
// none.
Parsed<bool> parse_float_index(Input& in) {
  Cursor at = in.cursor();
  std::optional<host::Span> minus;
  if (auto p = at.punct(); p && p->first.as_char() == '-' && peek2(in, kLiteral)) {
    minus = p->first.span();
    at = p->second;
  }
  auto lit = at.literal();
  if (!lit || lit->first.kind() != host::LitKind::Float) return false;
  const host::Literal& f = lit->first;
  std::string repr = minus ? "-" : "";
  repr.append(f.symbol());
  repr.append(f.suffix());
  bool trailing_dot = repr.back() == '.';
  if (trailing_dot) repr.pop_back();
  std::string_view rest = repr;
  for (;;) {
    std::string_view part = rest.substr(0, rest.find('.'));
    if (auto message = index_error(part)) {
      return ParseError(minus ? *minus : f.span(), *message);
    }
    if (part.size() == rest.size()) break;
    rest.remove_prefix(part.size() + 1);
  }
  in.advance(lit->second);
  return !trailing_dot;
}

// What follows a dot that no name follows: tuple indices (also those of a float literal) or
// `await`, which end the operator (Done), or what the member rule reads.
enum class AfterDot : std::uint8_t { Done, Name, Index };
[[gnu::noinline]] Parsed<AfterDot> parse_after_dot(Input& in) {
  auto whole = parse_multi_index(in);
  if (!whole) return std::move(whole).error();
  if (*whole) return AfterDot::Done;
  if (try_keyword(in, "await")) return AfterDot::Done;
  auto member = parse_member(in);
  if (!member) return std::move(member).error();
  return *member ? AfterDot::Name : AfterDot::Index;
}

}  // namespace

// Field access, method call, `.await`, call, index and `?`, for as long as they follow.
Parsed<ExprShape> parse_postfix(Input& in, ExprShape operand) {
  // Only the kind goes through the loop (a range takes no field access or `?`), and `operand`
  // comes back unchanged when no operator follows.
  Kind kind = operand.kind;
  bool read = false;
  for (;;) {
    // Most operands have no operator after them. The token's code decides which one follows.
    const TokenCode c = in.cursor().code();
    if (!kPostfixStart.contains(c)) break;
    if (c == code::kParen) {
      QUARVEX_TRY(parse_call_arguments(in));
      kind = Kind::Other;
    } else if ((c == code::kDot || (c == code::kDotJoint && !peek_joined(in.cursor(), ".."))) &&
               kind != Kind::Range) {
      take_punct(in, ".");
      kind = Kind::Other;
      read = true;
      // A name after the dot, as nearly always, is taken here (no index, nor `await`, is one);
      // the rest out of line.
      bool named = true;
      if (codes::kIdent.contains(in.cursor().code())) {
        take_token(in);
      } else {
        auto after = parse_after_dot(in);
        if (!after) return std::move(after).error();
        if (*after == AfterDot::Done) continue;
        named = *after == AfterDot::Name;
      }
      bool turbofish = false;
      if (named && peek_joined(in.cursor(), "::")) {
        take_punct(in, "::");
        QUARVEX_TRY(parse_angle_bracketed_arguments(in));
        turbofish = true;
      }
      if (named && (turbofish || peek(in, kParen))) QUARVEX_TRY(parse_call_arguments(in));
    } else if (c == code::kBracket) {
      QUARVEX_TRY(parse_index(in));
      kind = Kind::Other;
    } else if (alone(c) == punct_code('?', false) && kind != Kind::Range) {
      take_punct(in, "?");
      kind = Kind::Other;
    } else {
      break;
    }
    read = true;
  }
  if (!read) return operand;
  return shape(Kind::Other);
}

namespace {

// TUPLE_INDEX: an integer literal, also a negative one (`-1`), read as a u32 index.
[[gnu::noinline]] Parsed<bool> parse_tuple_index(Input& in) {
  Cursor at = in.cursor();
  std::optional<host::Span> minus;
  if (auto p = at.punct(); p && p->first.as_char() == '-') {
    minus = p->first.span();
    at = p->second;
  }
  if (auto lit = at.literal(); lit && lit->first.kind() == host::LitKind::Integer) {
    const host::Literal& i = lit->first;
    std::optional<MessageKind> message;
    if (i.has_suffix()) {
      message = MessageKind::ExpectedUnsuffixedInteger;
    } else if (minus) {
      message = MessageKind::InvalidDigit;
    } else if (exceeds_index(i.symbol())) {
      message = MessageKind::NumberTooLarge;
    }
    if (message) return ParseError(minus ? *minus : i.span(), *message);
    in.advance(lit->second);
    return false;
  }
  return in.error(MessageKind::ExpectedIdentifierOrInteger);
}

}  // namespace

// Member : IDENTIFIER | TUPLE_INDEX
Parsed<bool> parse_member(Input& in) {
  if (peek(in, kIdent)) {
    take_token(in);
    return true;
  }
  return parse_tuple_index(in);
}

}  // namespace quarvex::syntax
