// Expressions. Binary operators by precedence climbing: a loop per level, recursing only into
// a right operand of higher precedence; prefix operators, postfix operators and `else if`
// chains are loops too.
#include <array>
#include <optional>
#include <string>

#include "syntax/grammar.h"
#include "syntax/keywords.h"
#include "syntax/stack_guard.h"

namespace quarvex::syntax {

namespace {

using Kind = ExprShape::Kind;

ExprShape shape(Kind kind) {
  ExprShape e;
  e.kind = kind;
  return e;
}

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

struct BinaryOperator {
  PunctText text;
  Precedence precedence;
};

// In the order they are tried: longer operators before their prefixes.
constexpr std::array<BinaryOperator, 28> kBinaryOperators = {{
    {"+=", Precedence::Assign},  {"-=", Precedence::Assign},  {"*=", Precedence::Assign},
    {"/=", Precedence::Assign},  {"%=", Precedence::Assign},  {"^=", Precedence::Assign},
    {"&=", Precedence::Assign},  {"|=", Precedence::Assign},  {"<<=", Precedence::Assign},
    {">>=", Precedence::Assign}, {"&&", Precedence::And},     {"||", Precedence::Or},
    {"<<", Precedence::Shift},   {">>", Precedence::Shift},   {"==", Precedence::Compare},
    {"<=", Precedence::Compare}, {"!=", Precedence::Compare}, {">=", Precedence::Compare},
    {"+", Precedence::Sum},      {"-", Precedence::Sum},      {"*", Precedence::Product},
    {"/", Precedence::Product},  {"%", Precedence::Product},  {"^", Precedence::BitXor},
    {"&", Precedence::BitAnd},   {"|", Precedence::BitOr},    {"<", Precedence::Compare},
    {">", Precedence::Compare},
}};

const BinaryOperator* peek_binary_operator(const Input& in) {
  // The token is read once: most positions hold no punctuation, and only operators that start
  // with its character can match.
  const TokenCode c = in.cursor().code();
  if (!is_punct_code(c)) return nullptr;
  const char first = punct_char(c);
  for (const BinaryOperator& op : kBinaryOperators) {
    if (op.text.text[0] == first && peek_punct(in.cursor(), op.text)) return &op;
  }
  return nullptr;
}

// The precedence of whatever operator follows, Jump when none does.
Precedence peek_precedence(const Input& in) {
  if (const BinaryOperator* op = peek_binary_operator(in)) return op->precedence;
  if (peek(in, punct("=")) && !peek(in, punct("=>"))) return Precedence::Assign;
  if (peek(in, punct(".."))) return Precedence::Range;
  if (peek(in, keyword("as"))) return Precedence::Cast;
  return Precedence::Jump;
}

Parsed<ExprShape> parse_unary(Input& in, bool allow_struct);
Parsed<ExprShape> parse_binary_tail(Input& in, ExprShape lhs, bool allow_struct, Precedence base);

Parsed<ExprShape> parse_operand(Input& in, bool allow_struct, Precedence precedence) {
  auto rhs = parse_unary(in, allow_struct);
  if (!rhs) return rhs;
  for (;;) {
    Precedence next = peek_precedence(in);
    if (next > precedence || (next == precedence && precedence == Precedence::Assign)) {
      Cursor before = in.cursor();
      rhs = parse_binary_tail(in, *rhs, allow_struct, next);
      if (!rhs) return rhs;
      // Rules apart from precedence (a range cannot take an operator) may stop it.
      if (before == in.cursor()) break;
    } else {
      break;
    }
  }
  return rhs;
}

// Whether a half-open range ends here, without an end expression.
bool range_ends(const Input& in, bool allow_struct) {
  // The first tokens of the ends below; anything else begins the end expression.
  static constexpr TokenSet kEndStart =
      punct_set(",;.?=+/%^><!-*&|") | TokenSet{code::kBrace, word_code("as")};
  if (!in.is_empty() && !peek_any(in.cursor(), kEndStart)) return false;
  return in.is_empty() || peek(in, punct(",")) || peek(in, punct(";")) ||
         (peek(in, punct(".")) && !peek(in, punct(".."))) || peek(in, punct("?")) ||
         peek(in, punct("=>")) || (!allow_struct && peek(in, kBrace)) || peek(in, punct("=")) ||
         peek(in, punct("+")) || peek(in, punct("/")) || peek(in, punct("%")) ||
         peek(in, punct("^")) || peek(in, punct(">")) || peek(in, punct("<=")) ||
         peek(in, punct("!=")) || peek(in, punct("-=")) || peek(in, punct("*=")) ||
         peek(in, punct("&=")) || peek(in, punct("|=")) || peek(in, punct("<<=")) ||
         peek(in, keyword("as"));
}

Status parse_range_end(Input& in, const RangeLimits& limits, bool allow_struct) {
  if (!limits.closed && range_ends(in, allow_struct)) return ok();
  QUARVEX_TRY(parse_operand(in, allow_struct, Precedence::Range));
  return ok();
}

// After a cast, these need parentheses around the cast.
Status check_cast(const Input& in) {
  MessageKind kind{};
  if (peek(in, punct(".")) && !peek(in, punct(".."))) {
    if (peek2(in, keyword("await"))) {
      kind = MessageKind::CastFollowedByAwait;
    } else if (peek2(in, kIdent) && (peek3(in, kParen) || peek3(in, punct("::")))) {
      kind = MessageKind::CastFollowedByMethodCall;
    } else {
      kind = MessageKind::CastFollowedByFieldAccess;
    }
  } else if (peek(in, punct("?"))) {
    kind = MessageKind::CastFollowedByTry;
  } else if (peek(in, kBracket)) {
    kind = MessageKind::CastFollowedByIndexing;
  } else if (peek(in, kParen)) {
    kind = MessageKind::CastFollowedByCall;
  } else {
    return ok();
  }
  return in.error(kind);
}

Parsed<ExprShape> parse_binary_tail(Input& in, ExprShape lhs, bool allow_struct, Precedence base) {
  for (;;) {
    if (lhs.kind == Kind::Range) break;
    if (const BinaryOperator* op = peek_binary_operator(in)) {
      if (op->precedence < base) break;
      if (op->precedence == Precedence::Compare && lhs.kind == Kind::Binary && lhs.comparison) {
        return in.error(MessageKind::ChainedComparison);
      }
      QUARVEX_TRY(parse_punct(in, op->text));
      QUARVEX_TRY(parse_operand(in, allow_struct, op->precedence));
      lhs = shape(op->precedence == Precedence::Assign ? Kind::Assign : Kind::Binary);
      lhs.comparison = op->precedence == Precedence::Compare;
    } else if (Precedence::Assign >= base && peek(in, punct("=")) && !peek(in, punct("=>"))) {
      QUARVEX_TRY(parse_punct(in, "="));
      QUARVEX_TRY(parse_operand(in, allow_struct, Precedence::Assign));
      lhs = shape(Kind::Assign);
    } else if (Precedence::Range >= base && peek(in, punct(".."))) {
      auto limits = parse_range_limits(in, false);
      if (!limits) return std::move(limits).error();
      QUARVEX_TRY(parse_range_end(in, *limits, allow_struct));
      lhs = shape(Kind::Range);
    } else if (Precedence::Cast >= base && peek(in, keyword("as"))) {
      QUARVEX_TRY(parse_keyword(in, "as"));
      QUARVEX_TRY(parse_ambiguous_type(in, false, false));
      QUARVEX_TRY(check_cast(in));
      lhs = shape(Kind::Cast);
    } else {
      break;
    }
  }
  return lhs;
}

// OuterAttribute* before an expression (not through an invisible group).
Status parse_expr_attributes(Input& in, bool* any) {
  while (!peek(in, kNoneGroup) && peek(in, punct("#"))) {
    QUARVEX_TRY(parse_outer_attribute(in));
    if (any != nullptr) *any = true;
  }
  return ok();
}

// `(` Expression (`,` Expression)* `,`? `)`: call and method arguments.
Status parse_call_arguments(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Parenthesis);
  if (!content) return std::move(content).error();
  return parse_terminated(*content, [](Input& args) { return parse_expr(args); });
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
Parsed<bool> parse_multi_index(Input& in) {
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

// Field access, method call, `.await`, call, index and `?`, for as long as they follow.
Parsed<ExprShape> parse_postfix(Input& in, ExprShape e) {
  for (;;) {
    if (peek(in, kParen)) {
      QUARVEX_TRY(parse_call_arguments(in));
      e = shape(Kind::Other);
    } else if (peek(in, punct(".")) && !peek(in, punct("..")) && e.kind != Kind::Range) {
      QUARVEX_TRY(parse_punct(in, "."));
      auto whole = parse_multi_index(in);
      if (!whole) return std::move(whole).error();
      e = shape(Kind::Other);
      if (*whole) continue;
      if (try_keyword(in, "await")) continue;
      auto named = parse_member(in);
      if (!named) return std::move(named).error();
      bool turbofish = false;
      if (*named && peek(in, punct("::"))) {
        QUARVEX_TRY(parse_punct(in, "::"));
        QUARVEX_TRY(parse_angle_bracketed_arguments(in));
        turbofish = true;
      }
      if (*named && (turbofish || peek(in, kParen))) QUARVEX_TRY(parse_call_arguments(in));
    } else if (peek(in, kBracket)) {
      auto content = parse_delimited(in, host::Delimiter::Bracket);
      if (!content) return std::move(content).error();
      QUARVEX_TRY(parse_expr(*content));
      e = shape(Kind::Other);
    } else if (peek(in, punct("?")) && e.kind != Kind::Range) {
      QUARVEX_TRY(parse_punct(in, "?"));
      e = shape(Kind::Other);
    } else {
      break;
    }
  }
  return e;
}

// LoopLabel : LIFETIME_OR_LABEL `:`
Status try_label(Input& in) {
  if (!peek(in, kLifetime)) return ok();
  QUARVEX_TRY(parse_lifetime(in));
  QUARVEX_TRY(parse_punct(in, ":"));
  return ok();
}

// IfExpression, with its `else if` chain read in a loop.
Status parse_if(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  for (;;) {
    QUARVEX_TRY(parse_keyword(in, "if"));
    QUARVEX_TRY(parse_expr_no_struct(in));
    QUARVEX_TRY(parse_block(in, false));
    if (!peek(in, keyword("else"))) break;
    QUARVEX_TRY(parse_keyword(in, "else"));
    Lookahead look(in);
    if (look.peek(keyword("if"))) continue;
    if (look.peek(kBrace)) {
      QUARVEX_TRY(parse_block(in, false));
      break;
    }
    return look.error();
  }
  return ok();
}

// PredicateLoopExpression : `while` Expression BlockExpression
Status parse_while(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(try_label(in));
  QUARVEX_TRY(parse_keyword(in, "while"));
  QUARVEX_TRY(parse_expr_no_struct(in));
  return parse_block(in, true);
}

// IteratorLoopExpression : `for` Pattern `in` Expression BlockExpression
Status parse_for(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(try_label(in));
  QUARVEX_TRY(parse_keyword(in, "for"));
  QUARVEX_TRY(parse_pattern_multi_with_leading_vert(in));
  QUARVEX_TRY(parse_keyword(in, "in"));
  QUARVEX_TRY(parse_expr_no_struct(in));
  return parse_block(in, true);
}

// InfiniteLoopExpression : `loop` BlockExpression
Status parse_loop(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(try_label(in));
  QUARVEX_TRY(parse_keyword(in, "loop"));
  return parse_block(in, true);
}

// MatchArm : OuterAttribute* Pattern MatchArmGuard? `=>` Expression `,`?
Status parse_match_arm(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_pattern_multi_with_leading_vert(in));
  if (peek(in, keyword("if"))) {
    QUARVEX_TRY(parse_keyword(in, "if"));
    QUARVEX_TRY(parse_expr(in));
  }
  QUARVEX_TRY(parse_punct(in, "=>"));
  auto body = parse_expr_statement_start(in);
  if (!body) return std::move(body).error();
  if (!body->ends_in_block() && !in.is_empty()) {
    QUARVEX_TRY(parse_punct(in, ","));
  } else {
    (void)try_punct(in, ",");
  }
  return ok();
}

// MatchExpression : `match` Scrutinee `{` InnerAttribute* MatchArms? `}`
Status parse_match(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_keyword(in, "match"));
  QUARVEX_TRY(parse_expr_no_struct(in));
  return parse_braced_sequence(in, parse_match_arm);
}

// BlockExpression with a label and attributes before it.
Status parse_block_expression(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(try_label(in));
  return parse_block(in, true);
}

// `unsafe` / `const` BlockExpression
Status parse_keyword_block(Input& in, Word word) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_keyword(in, word));
  return parse_block(in, true);
}

// A loop or block after its label.
Parsed<ExprShape> parse_labeled(Input& in) {
  Input ahead = in.fork();
  QUARVEX_TRY(try_label(ahead));
  if (peek(ahead, keyword("while"))) {
    QUARVEX_TRY(parse_while(in));
    return shape(Kind::While);
  }
  if (peek(ahead, keyword("for"))) {
    QUARVEX_TRY(parse_for(in));
    return shape(Kind::ForLoop);
  }
  if (peek(ahead, keyword("loop"))) {
    QUARVEX_TRY(parse_loop(in));
    return shape(Kind::Loop);
  }
  if (peek(ahead, kBrace)) {
    QUARVEX_TRY(parse_block_expression(in));
    return shape(Kind::Block);
  }
  in.advance_to(ahead);
  return in.error(MessageKind::ExpectedLoopOrBlock);
}

// ClosureExpression : `move`? ( `||` | `|` ClosureParameters? `|` )
//                     ( Expression | `->` TypeNoBounds BlockExpression )
Status parse_closure(Input& in, bool allow_struct) {
  QUARVEX_TRY(try_bound_lifetimes(in));
  (void)try_keyword(in, "const");
  (void)try_keyword(in, "static");
  (void)try_keyword(in, "async");
  (void)try_keyword(in, "move");
  QUARVEX_TRY(parse_punct(in, "|"));
  for (;;) {
    if (peek(in, punct("|"))) break;
    QUARVEX_TRY(parse_outer_attributes(in));
    QUARVEX_TRY(parse_pattern_single(in));
    if (try_punct(in, ":")) QUARVEX_TRY(parse_type(in));
    if (peek(in, punct("|"))) break;
    QUARVEX_TRY(parse_punct(in, ","));
  }
  QUARVEX_TRY(parse_punct(in, "|"));
  if (peek(in, punct("->"))) {
    QUARVEX_TRY(parse_punct(in, "->"));
    QUARVEX_TRY(parse_type(in));
    return parse_block(in, false);
  }
  QUARVEX_TRY(parse_expr(in, allow_struct));
  return ok();
}

// StructExpression's fields after its path.
Status parse_struct_literal(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Brace);
  if (!content) return std::move(content).error();
  Input& fields = *content;
  while (!fields.is_empty()) {
    if (peek(fields, punct(".."))) {
      QUARVEX_TRY(parse_punct(fields, ".."));
      if (!fields.is_empty()) QUARVEX_TRY(parse_expr(fields));
      return ok();
    }
    // StructExprField : OuterAttribute* ( IDENTIFIER | (IDENTIFIER | TUPLE_INDEX) `:` Expression )
    QUARVEX_TRY(parse_outer_attributes(fields));
    auto named = parse_member(fields);
    if (!named) return std::move(named).error();
    if (peek(fields, punct(":")) || !*named) {
      QUARVEX_TRY(parse_punct(fields, ":"));
      QUARVEX_TRY(parse_expr(fields));
    }
    if (fields.is_empty()) break;
    QUARVEX_TRY(parse_punct(fields, ","));
  }
  return ok();
}

// After a path: a macro invocation, a struct literal, or the path itself.
Parsed<ExprShape> parse_path_rest_of_expr(Input& in, PathShape path, bool allow_struct) {
  if (!path.qself && peek(in, punct("!")) && !peek(in, punct("!=")) && path.mod_style) {
    QUARVEX_TRY(parse_punct(in, "!"));
    auto g = parse_any_delimiter(in);
    if (!g) return std::move(g).error();
    ExprShape e = shape(Kind::Macro);
    e.brace_macro = g->delimiter == host::Delimiter::Brace;
    return e;
  }
  if (allow_struct && peek(in, kBrace)) {
    QUARVEX_TRY(parse_struct_literal(in));
    return shape(Kind::Other);
  }
  ExprShape e = shape(Kind::Path);
  e.path = path;
  return e;
}

// An expression in an invisible group; a path in it may go on after the group.
Parsed<ExprShape> parse_expr_group(Input& in, bool allow_struct) {
  auto inner = [&]() -> Parsed<ExprShape> {
    auto content = parse_delimited(in, host::Delimiter::None);
    if (!content) return std::move(content).error();
    return parse_expr(*content);
  }();
  if (!inner) return inner;
  if (inner->kind == Kind::Path && !inner->has_attributes) {
    PathShape path = inner->path;
    int grouped = path.segments;
    QUARVEX_TRY(parse_path_rest(in, path, true));
    auto extended = parse_path_rest_of_expr(in, path, allow_struct);
    if (!extended) return extended;
    if (!(extended->kind == Kind::Path && extended->path.segments == grouped)) return extended;
  }
  return shape(Kind::Group);
}

// TupleExpression / GroupedExpression
Status parse_paren_or_tuple(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Parenthesis);
  if (!content) return std::move(content).error();
  return parse_terminated(*content, [](Input& elems) { return parse_expr(elems); });
}

// ArrayExpression : `[` ( Expression (`,` Expression)* `,`? | Expression `;` Expression )? `]`
Status parse_array(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Bracket);
  if (!content) return std::move(content).error();
  Input& elems = *content;
  if (elems.is_empty()) return ok();
  QUARVEX_TRY(parse_expr(elems));
  if (elems.is_empty() || peek(elems, punct(","))) {
    while (!elems.is_empty()) {
      QUARVEX_TRY(parse_punct(elems, ","));
      if (elems.is_empty()) break;
      QUARVEX_TRY(parse_expr(elems));
    }
    return ok();
  }
  if (peek(elems, punct(";"))) {
    QUARVEX_TRY(parse_punct(elems, ";"));
    QUARVEX_TRY(parse_expr(elems));
    return ok();
  }
  return elems.error(MessageKind::ExpectedCommaOrSemicolon);
}

// BreakExpression : `break` LIFETIME_OR_LABEL? Expression?
Status parse_break(Input& in, bool allow_struct) {
  QUARVEX_TRY(parse_keyword(in, "break"));
  Input ahead = in.fork();
  std::optional<Lifetime> label;
  if (peek(ahead, kLifetime)) {
    auto lt = parse_lifetime(ahead);
    label = *lt;
  }
  if (label && peek(ahead, punct(":"))) {
    // `break 'a: loop {}` needs parentheses around the labeled loop.
    QUARVEX_TRY(parse_expr(in));
    return ParseError(label->apostrophe, in.cursor().prev_span(),
                      MessageKind::LabelNeedsParentheses);
  }
  in.advance_to(ahead);
  if (can_begin_expr(in) && (allow_struct || !peek(in, kBrace))) QUARVEX_TRY(parse_expr(in));
  return ok();
}

// LetExpression (in conditions) : `let` Pattern `=` Scrutinee
Status parse_let(Input& in, bool allow_struct) {
  QUARVEX_TRY(parse_keyword(in, "let"));
  QUARVEX_TRY(parse_pattern_multi_with_leading_vert(in));
  QUARVEX_TRY(parse_punct(in, "="));
  auto lhs = parse_unary(in, allow_struct);
  if (!lhs) return std::move(lhs).error();
  QUARVEX_TRY(parse_binary_tail(in, *lhs, allow_struct, Precedence::Compare));
  return ok();
}

// A `for` whose `<` starts generic parameters, as a closure's binder `for<'a> |x| ..`.
bool peek_closure_binder(const Input& in) {
  if (!peek(in, keyword("for"))) return false;
  Input after = in.fork();
  after.advance(*after.cursor().skip());
  return choose_generics_over_qpath(after);
}

bool peek_closure_start(const Input& in) {
  return peek(in, punct("|")) || peek(in, keyword("move")) || peek_closure_binder(in) ||
         (peek(in, keyword("const")) && !peek2(in, kBrace)) || peek(in, keyword("static")) ||
         (peek(in, keyword("async")) && (peek2(in, punct("|")) || peek2(in, keyword("move"))));
}

bool peek_path_start(const Input& in) {
  return peek(in, kIdent) || peek(in, punct("::")) || peek(in, punct("<")) ||
         peek(in, keyword("self")) || peek(in, keyword("Self")) || peek(in, keyword("super")) ||
         peek(in, keyword("crate")) ||
         (peek(in, keyword("try")) && (peek2(in, punct("!")) || peek2(in, punct("::"))));
}

// The operand of the operators: literals, paths, groups, blocks and the keyword expressions.
Parsed<ExprShape> parse_atom(Input& in, bool allow_struct) {
  if (peek(in, kNoneGroup)) return parse_expr_group(in, allow_struct);
  if (peek(in, kLiteral)) {
    QUARVEX_TRY(parse_literal(in));
    return shape(Kind::Lit);
  }
  if (peek(in, keyword("async")) &&
      (peek2(in, kBrace) || (peek2(in, keyword("move")) && peek3(in, kBrace)))) {
    QUARVEX_TRY(parse_outer_attributes(in));
    QUARVEX_TRY(parse_keyword(in, "async"));
    (void)try_keyword(in, "move");
    QUARVEX_TRY(parse_block(in, false));
    return shape(Kind::Other);
  }
  if (peek(in, keyword("try")) && peek2(in, kBrace)) {
    QUARVEX_TRY(parse_keyword(in, "try"));
    QUARVEX_TRY(parse_block(in, false));
    return shape(Kind::TryBlock);
  }
  if (peek_closure_start(in)) {
    QUARVEX_TRY(parse_closure(in, allow_struct));
    return shape(Kind::Other);
  }
  if (peek_keyword(in.cursor(), "builtin") && peek2(in, punct("#"))) {
    QUARVEX_TRY(parse_builtin_syntax(in));
    return shape(Kind::Other);
  }
  if (peek_path_start(in)) {
    auto path = parse_qualified_path(in, true);
    if (!path) return std::move(path).error();
    return parse_path_rest_of_expr(in, *path, allow_struct);
  }
  if (peek(in, kParen)) {
    QUARVEX_TRY(parse_paren_or_tuple(in));
    return shape(Kind::Other);
  }
  if (peek(in, keyword("break"))) {
    QUARVEX_TRY(parse_break(in, allow_struct));
    return shape(Kind::Other);
  }
  if (peek(in, keyword("continue"))) {
    QUARVEX_TRY(parse_keyword(in, "continue"));
    if (peek(in, kLifetime)) QUARVEX_TRY(parse_lifetime(in));
    return shape(Kind::Other);
  }
  if (peek(in, keyword("return")) || peek(in, keyword("become")) || peek(in, keyword("yield"))) {
    bool become = peek(in, keyword("become"));
    QUARVEX_TRY(parse_any_ident(in));
    // The operand is a whole expression, struct literals included, even in a condition.
    if (become || can_begin_expr(in)) QUARVEX_TRY(parse_expr(in));
    return shape(Kind::Other);
  }
  if (peek(in, kBracket)) {
    QUARVEX_TRY(parse_array(in));
    return shape(Kind::Other);
  }
  if (peek(in, keyword("let"))) {
    QUARVEX_TRY(parse_let(in, allow_struct));
    return shape(Kind::Other);
  }
  if (peek(in, keyword("if"))) {
    QUARVEX_TRY(parse_if(in));
    return shape(Kind::If);
  }
  if (peek(in, keyword("while"))) {
    QUARVEX_TRY(parse_while(in));
    return shape(Kind::While);
  }
  if (peek(in, keyword("for"))) {
    QUARVEX_TRY(parse_for(in));
    return shape(Kind::ForLoop);
  }
  if (peek(in, keyword("loop"))) {
    QUARVEX_TRY(parse_loop(in));
    return shape(Kind::Loop);
  }
  if (peek(in, keyword("match"))) {
    QUARVEX_TRY(parse_match(in));
    return shape(Kind::Match);
  }
  if (peek(in, keyword("unsafe"))) {
    QUARVEX_TRY(parse_keyword_block(in, "unsafe"));
    return shape(Kind::Unsafe);
  }
  if (peek(in, keyword("const"))) {
    QUARVEX_TRY(parse_keyword_block(in, "const"));
    return shape(Kind::Const);
  }
  if (peek(in, kBrace)) {
    QUARVEX_TRY(parse_block_expression(in));
    return shape(Kind::Block);
  }
  if (peek(in, kLifetime)) return parse_labeled(in);
  if (peek(in, punct(".."))) {
    auto limits = parse_range_limits(in, false);
    if (!limits) return std::move(limits).error();
    QUARVEX_TRY(parse_range_end(in, *limits, allow_struct));
    return shape(Kind::Range);
  }
  if (peek(in, keyword("_"))) {
    QUARVEX_TRY(parse_keyword(in, "_"));
    return shape(Kind::Other);
  }
  return in.error(MessageKind::ExpectedAnExpression);
}

// UnaryExpression: prefix operators `&` `&mut` `&raw const` `*` `!` `-`, read in a loop.
Parsed<ExprShape> parse_unary(Input& in, bool allow_struct) {
  if (stack_exhausted(kParseStackReserve)) return nesting_too_deep(in);
  bool prefixed = false;
  bool attrs = false;
  for (;;) {
    attrs = false;
    QUARVEX_TRY(parse_expr_attributes(in, &attrs));
    if (peek(in, kNoneGroup)) break;
    if (peek(in, punct("&"))) {
      QUARVEX_TRY(parse_punct(in, "&"));
      bool raw = peek_keyword(in.cursor(), "raw") &&
                 (peek2(in, keyword("mut")) || peek2(in, keyword("const")));
      if (raw) QUARVEX_TRY(parse_any_ident(in));
      bool mutable_ = try_keyword(in, "mut");
      if (raw && !mutable_) QUARVEX_TRY(parse_keyword(in, "const"));
    } else if (peek(in, punct("*")) || peek(in, punct("!")) || peek(in, punct("-"))) {
      in.advance(in.cursor().punct()->second);
    } else {
      break;
    }
    prefixed = true;
  }
  std::optional<RangeLimits> attributed_range;
  if (attrs && peek(in, punct(".."))) {
    Input ahead = in.fork();
    if (auto limits = parse_range_limits(ahead, false)) attributed_range = *limits;
  }
  auto atom = parse_atom(in, allow_struct);
  if (!atom) return atom;
  auto e = parse_postfix(in, *atom);
  if (!e) return e;
  // `#[a] ..x` would give the attribute to the range's start, which is missing.
  if (attributed_range && e->kind == Kind::Range) {
    return ParseError(attributed_range->first, attributed_range->last,
                      MessageKind::AttributesOnDotDotRange);
  }
  if (prefixed) return shape(Kind::Other);
  e->has_attributes = e->has_attributes || attrs;
  return e;
}

}  // namespace

bool can_begin_expr(const Input& in) {
  // Identifiers, literals, groups and `#` begin one by themselves; the punctuation that may
  // begin a compound operator instead needs the tokens after it. `as` begins none: `return as T`
  // casts the `return`.
  static constexpr TokenSet kBegins = codes::kAnyIdent | codes::kLiteral | punct_set("#") |
                                      TokenSet{code::kParen, code::kBracket, code::kBrace};
  static constexpr TokenSet kMayBegin = punct_set("!-*|&.<:'");
  const TokenCode c = in.cursor().code();
  if (kBegins.contains(c)) return c != Word("as").code;
  if (!kMayBegin.contains(c)) return false;
  return peek(in, kLiteral) || (peek(in, punct("!")) && !peek(in, punct("!="))) ||
         (peek(in, punct("-")) && !peek(in, punct("-=")) && !peek(in, punct("->"))) ||
         (peek(in, punct("*")) && !peek(in, punct("*="))) ||
         (peek(in, punct("|")) && !peek(in, punct("|="))) ||
         (peek(in, punct("&")) && !peek(in, punct("&="))) || peek(in, punct("..")) ||
         (peek(in, punct("<")) && !peek(in, punct("<=")) && !peek(in, punct("<<="))) ||
         peek(in, punct("::")) || peek(in, kLifetime) || peek(in, punct("#"));
}

// Member : IDENTIFIER | TUPLE_INDEX
Parsed<bool> parse_member(Input& in) {
  if (peek(in, kIdent)) {
    QUARVEX_TRY(parse_ident(in));
    return true;
  }
  // An integer literal, also a negative one (`-1`), read as a u32 index.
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

bool ends_with_brace(Cursor before, Cursor after) {
  return after.follows_brace_group(before);
}

// Expression
Parsed<ExprShape> parse_expr(Input& in, bool allow_struct) {
  auto lhs = parse_unary(in, allow_struct);
  if (!lhs) return lhs;
  return parse_binary_tail(in, *lhs, allow_struct, Precedence::Jump);
}

// ExpressionExceptStructExpression
Parsed<ExprShape> parse_expr_no_struct(Input& in) {
  return parse_expr(in, false);
}

Parsed<ExprShape> parse_expr_statement_start(Input& in) {
  QUARVEX_TRY(parse_expr_attributes(in, nullptr));
  // Whether the expression goes on after its first part like any other operand.
  auto continues = [](const ExprShape& e) { return !e.ends_in_block(); };
  Parsed<ExprShape> e = ExprShape{};
  if (peek(in, kNoneGroup)) {
    e = parse_expr_group(in, true);
    if (e && continues(*e)) e = parse_postfix(in, *e);
  } else if (peek(in, keyword("if"))) {
    QUARVEX_TRY(parse_if(in));
    e = shape(Kind::If);
  } else if (peek(in, keyword("while"))) {
    QUARVEX_TRY(parse_while(in));
    e = shape(Kind::While);
  } else if (peek(in, keyword("for")) && !peek_closure_binder(in)) {
    QUARVEX_TRY(parse_for(in));
    e = shape(Kind::ForLoop);
  } else if (peek(in, keyword("loop"))) {
    QUARVEX_TRY(parse_loop(in));
    e = shape(Kind::Loop);
  } else if (peek(in, keyword("match"))) {
    QUARVEX_TRY(parse_match(in));
    e = shape(Kind::Match);
  } else if (peek(in, keyword("try")) && peek2(in, kBrace)) {
    QUARVEX_TRY(parse_keyword(in, "try"));
    QUARVEX_TRY(parse_block(in, false));
    e = shape(Kind::TryBlock);
  } else if (peek(in, keyword("unsafe"))) {
    QUARVEX_TRY(parse_keyword_block(in, "unsafe"));
    e = shape(Kind::Unsafe);
  } else if (peek(in, keyword("const")) && peek2(in, kBrace)) {
    QUARVEX_TRY(parse_keyword_block(in, "const"));
    e = shape(Kind::Const);
  } else if (peek(in, kBrace)) {
    QUARVEX_TRY(parse_block_expression(in));
    e = shape(Kind::Block);
  } else if (peek(in, kLifetime)) {
    e = parse_labeled(in);
  } else {
    e = parse_unary(in, true);
  }
  if (!e) return e;
  if (continues(*e)) return parse_binary_tail(in, *e, true, Precedence::Jump);
  if ((peek(in, punct(".")) && !peek(in, punct(".."))) || peek(in, punct("?"))) {
    auto tail = parse_postfix(in, *e);
    if (!tail) return tail;
    return parse_binary_tail(in, *tail, true, Precedence::Jump);
  }
  return e;
}

// BlockExpression : `{` InnerAttribute* Statements? `}`
Status parse_block(Input& in, bool inner_attributes) {
  auto content = parse_delimited(in, host::Delimiter::Brace);
  if (!content) return std::move(content).error();
  if (inner_attributes) QUARVEX_TRY(parse_inner_attributes(*content));
  return parse_block_contents(*content);
}

}  // namespace quarvex::syntax
