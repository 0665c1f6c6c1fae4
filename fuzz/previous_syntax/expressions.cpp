// Expressions: binary operators by precedence climbing, a loop per level that recurses only
// into a right operand of higher precedence; prefix operators are a loop too. The operands and
// the postfix operators are read in the other expression files.
#include <array>
#include <optional>

#include "fuzz/previous_syntax/expressions.h"
#include "fuzz/previous_syntax/grammar.h"
#include "fuzz/previous_syntax/keywords.h"
#include "fuzz/previous_syntax/peeked.h"
#include "fuzz/previous_syntax/stack_guard.h"

namespace quarvex::previous_syntax {

namespace {

using Kind = ExprShape::Kind;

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

// The first characters of the operators above.
constexpr TokenSet kBinaryOperatorStart = punct_set("+-*/%^&|<>=!");

const BinaryOperator* peek_binary_operator(const Input& in) {
  // The token is read once: most positions hold no operator, and only operators that start
  // with its character can match.
  const TokenCode c = in.cursor().code();
  if (!kBinaryOperatorStart.contains(c)) return nullptr;
  const char first = punct_char(c);
  for (const BinaryOperator& op : kBinaryOperators) {
    if (op.text.text[0] == first && peek_punct(in.cursor(), op.text)) return &op;
  }
  return nullptr;
}

// What can follow an operand as an operator: the table's operators, `=`, `..` and `as`.
constexpr TokenSet kOperatorStart = kBinaryOperatorStart | punct_set(".") | words_set({"as"});

// The precedence of whatever operator follows, Jump when none does.
Precedence peek_precedence(const Input& in) {
  // Most operands end at a token that no operator starts with: one lookup decides.
  if (!peek_any(in.cursor(), kOperatorStart)) return Precedence::Jump;
  if (const BinaryOperator* op = peek_binary_operator(in)) return op->precedence;
  if (peek(in, punct("=")) && !peek(in, punct("=>"))) return Precedence::Assign;
  if (peek(in, punct(".."))) return Precedence::Range;
  if (peek(in, keyword("as"))) return Precedence::Cast;
  return Precedence::Jump;
}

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
}  // namespace

Status parse_range_end(Input& in, const RangeLimits& limits, bool allow_struct) {
  if (!limits.closed && range_ends(in, allow_struct)) return ok();
  QUARVEX_TRY(parse_operand(in, allow_struct, Precedence::Range));
  return ok();
}

namespace {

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
    if (!peek_any(in.cursor(), kOperatorStart)) break;
    if (const BinaryOperator* op = peek_binary_operator(in)) {
      if (op->precedence < base) break;
      if (op->precedence == Precedence::Compare && lhs.kind == Kind::Binary && lhs.comparison) {
        return in.error(MessageKind::ChainedComparison);
      }
      take_punct(in, op->text);
      QUARVEX_TRY(parse_operand(in, allow_struct, op->precedence));
      lhs = shape(op->precedence == Precedence::Assign ? Kind::Assign : Kind::Binary);
      lhs.comparison = op->precedence == Precedence::Compare;
    } else if (Precedence::Assign >= base && peek(in, punct("=")) && !peek(in, punct("=>"))) {
      take_punct(in, "=");
      QUARVEX_TRY(parse_operand(in, allow_struct, Precedence::Assign));
      lhs = shape(Kind::Assign);
    } else if (Precedence::Range >= base && peek(in, punct(".."))) {
      auto limits = parse_range_limits(in, false);
      if (!limits) return std::move(limits).error();
      QUARVEX_TRY(parse_range_end(in, *limits, allow_struct));
      lhs = shape(Kind::Range);
    } else if (Precedence::Cast >= base && peek(in, keyword("as"))) {
      take_token(in);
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
[[gnu::always_inline]] inline Status parse_expr_attributes(Input& in, bool* any) {
  // Nearly every expression has none: one comparison decides.
  if (!peek(in, punct("#"))) return ok();
  while (!peek(in, kNoneGroup) && peek(in, punct("#"))) {
    QUARVEX_TRY(parse_outer_attribute(in));
    if (any != nullptr) *any = true;
  }
  return ok();
}

}  // namespace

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

// UnaryExpression: prefix operators `&` `&mut` `&raw const` `*` `!` `-`, read in a loop.
Parsed<ExprShape> parse_unary(Input& in, bool allow_struct) {
  if (stack_exhausted(kParseStackReserve)) return nesting_too_deep(in);
  // What the loop takes: attributes and the prefix operators.
  static constexpr TokenSet kPrefixStart = punct_set("#&*!-");
  bool prefixed = false;
  bool attrs = false;
  for (;;) {
    attrs = false;
    // An operand follows at once, mostly; a token inside an invisible group counts as the
    // group, which the loop leaves as well.
    if (!peek_any(in.cursor(), kPrefixStart)) break;
    QUARVEX_TRY(parse_expr_attributes(in, &attrs));
    if (peek(in, kNoneGroup)) break;
    if (peek(in, punct("&"))) {
      take_punct(in, "&");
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
  auto e = parse_atom(in, allow_struct);
  if (!e) return e;
  if (peek_any(in.cursor(), kPostfixStart)) {
    e = parse_postfix(in, *e);
    if (!e) return e;
  }
  // `#[a] ..x` would give the attribute to the range's start, which is missing.
  if (attributed_range && e->kind == Kind::Range) {
    return ParseError(attributed_range->first, attributed_range->last,
                      MessageKind::AttributesOnDotDotRange);
  }
  if (prefixed) return shape(Kind::Other);
  e->has_attributes = e->has_attributes || attrs;
  return e;
}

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

bool ends_with_brace(Cursor before, Cursor after) {
  return after.follows_brace_group(before);
}

// Expression
Parsed<ExprShape> parse_expr(Input& in, bool allow_struct) {
  auto lhs = parse_unary(in, allow_struct);
  // Most expressions are one operand: no operator follows.
  if (!lhs || !peek_any(in.cursor(), kOperatorStart)) return lhs;
  return parse_binary_tail(in, *lhs, allow_struct, Precedence::Jump);
}

// ExpressionExceptStructExpression
Parsed<ExprShape> parse_expr_no_struct(Input& in) {
  return parse_expr(in, false);
}

namespace {

// Whether the expression goes on after its first part like any other operand.
bool continues(const ExprShape& e) {
  return !e.ends_in_block();
}

// An expression statement's first part when it may be block-like: an expression in an
// invisible group, the block-like expressions, a labeled loop or block, else an operand.
Parsed<ExprShape> parse_statement_head(Input& in) {
  if (peek(in, kNoneGroup)) {
    auto e = parse_expr_group(in, true);
    if (e && continues(*e)) e = parse_postfix(in, *e);
    return e;
  }
  if (peek_any(in.cursor(), kPlainBlockLikeStart)) return parse_plain_block_like(in);
  if (peek(in, keyword("for")) && !peek_closure_binder(in)) {
    QUARVEX_TRY(parse_for(in));
    return shape(Kind::ForLoop);
  }
  if (peek(in, keyword("try")) && peek2(in, kBrace)) {
    QUARVEX_TRY(parse_keyword(in, "try"));
    QUARVEX_TRY(parse_block(in, false));
    return shape(Kind::TryBlock);
  }
  if (peek(in, keyword("const")) && peek2(in, kBrace)) {
    QUARVEX_TRY(parse_keyword_block(in, "const"));
    return shape(Kind::Const);
  }
  if (peek(in, kLifetime)) return parse_labeled(in);
  return parse_unary(in, true);
}

}  // namespace

Parsed<ExprShape> parse_expr_statement_start(Input& in) {
  QUARVEX_TRY(parse_expr_attributes(in, nullptr));
  // The first tokens of the block-like heads; most statements begin otherwise.
  static constexpr TokenSet kBlockLikeStart =
      words_set({"if", "while", "for", "loop", "match", "try", "unsafe", "const"}) |
      TokenSet{code::kBrace, punct_code('\'', true)};
  auto e = peek(in, kNoneGroup) || peek_any(in.cursor(), kBlockLikeStart) ? parse_statement_head(in)
                                                                          : parse_unary(in, true);
  if (!e) return e;
  if (continues(*e)) {
    if (!peek_any(in.cursor(), kOperatorStart)) return e;
    return parse_binary_tail(in, *e, true, Precedence::Jump);
  }
  if ((peek(in, punct(".")) && !peek(in, punct(".."))) || peek(in, punct("?"))) {
    auto tail = parse_postfix(in, *e);
    if (!tail) return tail;
    return parse_binary_tail(in, *tail, true, Precedence::Jump);
  }
  return e;
}

}  // namespace quarvex::previous_syntax
