// Expressions: binary operators by precedence climbing, a loop per level that recurses only
// into a right operand of higher precedence; prefix operators are a loop too. The operands and
// the postfix operators are read in the other expression files.
#include <array>
#include <optional>

#include "syntax/expression_operators.h"
#include "syntax/expressions.h"
#include "syntax/grammar.h"
#include "syntax/keywords.h"
#include "syntax/peeked.h"
#include "syntax/stack_guard.h"

namespace quarvex::syntax {

namespace {

using Kind = ExprShape::Kind;

// Past `tokens` punctuation tokens, which a peek has found at the position.
QUARVEX_ALWAYS_INLINE inline void take_tokens(Input& in, std::uint8_t tokens) {
  Cursor at = in.cursor();
  for (std::uint8_t i = 0; i < tokens; ++i) at = at.next();
  in.advance(at);
}

Parsed<ExprShape> parse_binary_tail(Input& in, ExprShape lhs, bool allow_struct, Precedence base);

// A right operand and the operators after it that bind tighter than `precedence` (below).
Parsed<ExprShape> parse_operand(Input& in, bool allow_struct, Precedence precedence);

// Whether a half-open range ends here, without an end expression.
bool range_ends(const Input& in, bool allow_struct) {
  // The first tokens of the ends below; anything else begins the end expression.
  static constexpr TokenSet kEndStart =
      punct_set(",;.?=+/%^><!-*&|") | TokenSet{code::kBrace, word_code("as")};
  if (!in.is_empty() && !peek_any(in.cursor(), kEndStart)) return false;
  return in.is_empty() || peek_punct(in.cursor(), ",") || peek_punct(in.cursor(), ";") ||
         (peek_punct(in.cursor(), ".") && !peek_punct(in.cursor(), "..")) ||
         peek_punct(in.cursor(), "?") || peek_punct(in.cursor(), "=>") ||
         (!allow_struct && peek(in, kBrace)) || peek_punct(in.cursor(), "=") ||
         peek_punct(in.cursor(), "+") || peek_punct(in.cursor(), "/") ||
         peek_punct(in.cursor(), "%") || peek_punct(in.cursor(), "^") ||
         peek_punct(in.cursor(), ">") || peek_punct(in.cursor(), "<=") ||
         peek_punct(in.cursor(), "!=") || peek_punct(in.cursor(), "-=") ||
         peek_punct(in.cursor(), "*=") || peek_punct(in.cursor(), "&=") ||
         peek_punct(in.cursor(), "|=") || peek_punct(in.cursor(), "<<=") || peek(in, keyword("as"));
}
}  // namespace

Status parse_range_end(Input& in, RangeLimits limits, bool allow_struct) {
  if (!limits.closed && range_ends(in, allow_struct)) return ok();
  QUARVEX_TRY(parse_operand(in, allow_struct, Precedence::Range));
  return ok();
}

namespace {

// After a cast, these need parentheses around the cast.
Status check_cast(const Input& in) {
  // Nearly every cast is followed by none of them: one lookup decides.
  static constexpr TokenSet kNeedsParentheses =
      punct_set(".?") | TokenSet{code::kBracket, code::kParen};
  if (!peek_any(in.cursor(), kNeedsParentheses)) return ok();
  MessageKind kind{};
  if (peek_punct(in.cursor(), ".") && !peek_punct(in.cursor(), "..")) {
    if (peek2(in, keyword("await"))) {
      kind = MessageKind::CastFollowedByAwait;
    } else if (peek2(in, kIdent) && (peek3(in, kParen) || peek3(in, punct("::")))) {
      kind = MessageKind::CastFollowedByMethodCall;
    } else {
      kind = MessageKind::CastFollowedByFieldAccess;
    }
  } else if (peek_punct(in.cursor(), "?")) {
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

// `as` TypeNoBounds after an operand, which a peek has found. Out of line, as the range below:
// the type's rule and the checks after it stay out of the operator loop's frame.
[[gnu::noinline]] Status parse_cast_operator(Input& in) {
  take_token(in);
  QUARVEX_TRY(parse_ambiguous_type(in, false, false));
  return check_cast(in);
}

// RangeLimits and the range's end after an operand, which a peek has found.
[[gnu::noinline]] Status parse_range_operator(Input& in, bool allow_struct) {
  auto limits = parse_range_limits(in, false);
  if (!limits) return std::move(limits).error();
  return parse_range_end(in, *limits, allow_struct);
}

// The operators after an operand of shape `lhs`, down to precedence `base`: the shape of the
// whole, `lhs` itself when none follows. Only the operand's kind is carried through the loop,
// which keeps the shape out of the loop's registers; it comes in registers, as a value, so that
// no caller's frame needs its address.
Parsed<ExprShape> parse_binary_tail(Input& in, ExprShape lhs, bool allow_struct, Precedence base) {
  // A right operand of higher precedence, and a chain of assignments, recurse through here.
  if (stack_exhausted(kParseStackReserve)) return result_too_deep<ExprShape>(in);
  Kind kind = lhs.kind;
  bool comparison = lhs.comparison;
  bool read = false;
  for (;;) {
    if (kind == Kind::Range) break;
    const OperatorAhead op = peek_operator(in.cursor());
    if (op.form == Operator::None || op.precedence < base) break;
    if (op.form == Operator::Binary) {
      if (op.precedence == Precedence::Compare && kind == Kind::Binary && comparison) {
        return in.error(MessageKind::ChainedComparison);
      }
      take_tokens(in, op.tokens);
      QUARVEX_TRY(parse_operand(in, allow_struct, op.precedence));
      kind = op.precedence == Precedence::Assign ? Kind::Assign : Kind::Binary;
      comparison = op.precedence == Precedence::Compare;
    } else if (op.form == Operator::Equals) {
      take_tokens(in, 1);
      QUARVEX_TRY(parse_operand(in, allow_struct, Precedence::Assign));
      kind = Kind::Assign;
      comparison = false;
    } else if (op.form == Operator::Range) {
      QUARVEX_TRY(parse_range_operator(in, allow_struct));
      kind = Kind::Range;
      comparison = false;
    } else {
      QUARVEX_TRY(parse_cast_operator(in));
      kind = Kind::Cast;
      comparison = false;
    }
    read = true;
  }
  if (!read) return lhs;
  ExprShape e = shape(kind);
  e.comparison = comparison;
  return e;
}

// OuterAttribute* before an expression (not through an invisible group).
QUARVEX_ALWAYS_INLINE inline Status parse_expr_attributes(Input& in, bool* any) {
  // Nearly every expression has none: one lookup decides.
  if (!peek_any(in.cursor(), punct_set("#"))) return ok();
  while (!peek(in, kNoneGroup) && peek_punct(in.cursor(), "#")) {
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

namespace {

// What the prefix loop takes: attributes and the prefix operators.
constexpr TokenSet kPrefixStart = punct_set("#&*!-");

// An operand with its postfix operators, where no prefix operator or attribute stands before it.
QUARVEX_ALWAYS_INLINE inline Parsed<ExprShape> parse_postfixed_operand(Input& in,
                                                                       bool allow_struct) {
  auto e = parse_atom(in, allow_struct);
  if (!e || !peek_any(in.cursor(), kPostfixStart)) return e;
  return parse_postfix(in, *e);
}

// UnaryExpression where a token of kPrefixStart begins it: the prefix operators and attributes
// in a loop, then the operand. Out of line, so that the plain operand's path stays small.
[[gnu::noinline]] Parsed<ExprShape> parse_prefixed_unary(Input& in, bool allow_struct) {
  bool prefixed = false;
  bool attrs = false;
  for (;;) {
    attrs = false;
    // A token inside an invisible group counts as the group, which the loop leaves as well.
    if (!peek_any(in.cursor(), kPrefixStart)) break;
    QUARVEX_TRY(parse_expr_attributes(in, &attrs));
    if (peek(in, kNoneGroup)) break;
    if (peek_punct(in.cursor(), "&")) {
      take_punct(in, "&");
      bool raw = peek_keyword(in.cursor(), "raw") &&
                 (peek2(in, keyword("mut")) || peek2(in, keyword("const")));
      if (raw) QUARVEX_TRY(parse_any_ident(in));
      bool mutable_ = try_keyword(in, "mut");
      if (raw && !mutable_) QUARVEX_TRY(parse_keyword(in, "const"));
    } else if (peek_punct(in.cursor(), "*") || peek_punct(in.cursor(), "!") ||
               peek_punct(in.cursor(), "-")) {
      in.advance(in.cursor().punct()->second);
    } else {
      break;
    }
    prefixed = true;
  }
  std::optional<RangeLimits> attributed_range;
  if (attrs && peek_punct(in.cursor(), "..")) {
    Input ahead = in.fork();
    if (auto limits = parse_range_limits(ahead, false)) attributed_range = *limits;
  }
  auto e = parse_postfixed_operand(in, allow_struct);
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

namespace {

// The names that begin a path operand by themselves (see parse_atom), and the literal tokens.
constexpr TokenSet kLoneNameFirst =
    TokenSet{code::kIdent} | words_set({"self", "Self", "super", "crate"});
constexpr TokenSet kLoneLiteral = codes::kLiteral | codes::kBoolLiteral;
// After a name, what makes more of the operand than a one-segment path: a `::` (its first `:`),
// a macro's `!`, and an invisible group, which the path rule looks through. Braces as well
// where a struct literal may stand.
constexpr TokenSet kNameGoesOn = TokenSet{punct_code(':', true), code::kNoneGroup} | punct_set("!");
constexpr TokenSet kNameGoesOnWithStruct = kNameGoesOn | TokenSet{code::kBrace};

// The commonest operands, a lone name and a literal token, decided by their code and the next
// one and taken without the operand rule's frame. Nothing is read when the codes leave the
// operand to the rule (None).
enum class Lone : std::uint8_t { None, Literal, Name };
QUARVEX_ALWAYS_INLINE inline Lone take_lone_operand(Input& in, bool allow_struct) {
  const Cursor at = in.cursor();
  const TokenCode c = at.raw_code();
  if (kLoneLiteral.contains(c)) {
    in.advance(at.next());
    return Lone::Literal;
  }
  // Only a plain token or the level's own end after the name: the end of an invisible group
  // (which the path rule steps out of to look for `::`) leaves it to the rule.
  const std::uint32_t next = at.pos() + 1;
  if (!kLoneNameFirst.contains(c) ||
      !ends_plainly(at, next, allow_struct ? kNameGoesOnWithStruct : kNameGoesOn)) {
    return Lone::None;
  }
  in.advance(Cursor::at_token(at.buffer(), next, at.scope()));
  return Lone::Name;
}

// The lone operand that an entry of the expression rules takes when the codes decide it: a
// lone name or literal before a plain token or the level's own end (None: not decided, the
// whole rule reads it).
QUARVEX_ALWAYS_INLINE inline Lone lone_before_plain_token(Cursor at, TokenCode after,
                                                          bool allow_struct) {
  const TokenCode c = at.raw_code();
  const std::uint32_t next = at.pos() + 1;
  const bool literal = kLoneLiteral.contains(c);
  if (!(literal || (kLoneNameFirst.contains(c) &&
                    !(allow_struct ? kNameGoesOnWithStruct : kNameGoesOn).contains(after))) ||
      after == code::kNoneGroup || (after == code::kEnd && next != at.scope())) {
    return Lone::None;
  }
  return literal ? Lone::Literal : Lone::Name;
}

// The shape the operand rule gives a lone operand.
QUARVEX_ALWAYS_INLINE inline ExprShape lone_shape(Lone lone) {
  if (lone == Lone::Literal) return shape(Kind::Lit);
  ExprShape e = shape(Kind::Path);
  e.set_path(one_segment_path());
  return e;
}

// read_unary where no lone operand stands.
QUARVEX_ALWAYS_INLINE inline Parsed<ExprShape> read_other_unary(Input& in, bool allow_struct) {
  if (stack_exhausted(kParseStackReserve)) return result_too_deep<ExprShape>(in);
  // Most other operands have neither a prefix nor an attribute: the loop would stop at once,
  // with nothing to add to the operand's shape.
  if (!peek_any(in.cursor(), kPrefixStart)) return parse_postfixed_operand(in, allow_struct);
  return parse_prefixed_unary(in, allow_struct);
}

QUARVEX_ALWAYS_INLINE inline Parsed<ExprShape> read_unary(Input& in, bool allow_struct) {
  if (const Lone lone = take_lone_operand(in, allow_struct); lone != Lone::None) {
    // A lone operand reads on only through its postfix operators, whose groups' rule checks
    // the stack: the check is left to them (and to the operator loop).
    if (!peek_any(in.cursor(), kPostfixStart)) return lone_shape(lone);
    return parse_postfix(in, lone_shape(lone));
  }
  return read_other_unary(in, allow_struct);
}

// The operators after right operand `rhs` that bind tighter than `precedence`, read into it.
QUARVEX_ALWAYS_INLINE inline Parsed<ExprShape> read_operators_above(Input& in,
                                                                    Parsed<ExprShape> rhs,
                                                                    bool allow_struct,
                                                                    Precedence precedence) {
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

// The ways on from parse_operand's entry, each out of line.
[[gnu::noinline]] Parsed<ExprShape> parse_operators_above(Input& in, ExprShape rhs,
                                                          bool allow_struct,
                                                          Precedence precedence) {
  return read_operators_above(in, rhs, allow_struct, precedence);
}
[[gnu::noinline]] Parsed<ExprShape> parse_postfix_and_operators_above(Input& in, ExprShape rhs,
                                                                      bool allow_struct,
                                                                      Precedence precedence) {
  return read_operators_above(in, parse_postfix(in, rhs), allow_struct, precedence);
}
[[gnu::noinline]] Parsed<ExprShape> parse_operand_in_full(Input& in, bool allow_struct,
                                                          Precedence precedence) {
  return read_operators_above(in, read_other_unary(in, allow_struct), allow_struct, precedence);
}

// As parse_expr reads its first operand: a lone operand before a plain token decided by the two
// codes at the entry, every way on a call in tail position.
Parsed<ExprShape> parse_operand(Input& in, bool allow_struct, Precedence precedence) {
  const Cursor at = in.cursor();
  const TokenCode after = at.code_after();
  const Lone lone = lone_before_plain_token(at, after, allow_struct);
  if (lone == Lone::None) return parse_operand_in_full(in, allow_struct, precedence);
  in.advance(Cursor::at_token(at.buffer(), at.pos() + 1, at.scope()));
  const ExprShape e = lone_shape(lone);
  if (kPostfixStart.contains(after)) {
    return parse_postfix_and_operators_above(in, e, allow_struct, precedence);
  }
  if (kOperatorStart.contains(after)) return parse_operators_above(in, e, allow_struct, precedence);
  return e;
}

}  // namespace

// UnaryExpression: prefix operators `&` `&mut` `&raw const` `*` `!` `-`, read in a loop.
Parsed<ExprShape> parse_unary(Input& in, bool allow_struct) {
  return read_unary(in, allow_struct);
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
  return peek(in, kLiteral) || (peek_punct(in.cursor(), "!") && !peek_punct(in.cursor(), "!=")) ||
         (peek_punct(in.cursor(), "-") && !peek_punct(in.cursor(), "-=") &&
          !peek_punct(in.cursor(), "->")) ||
         (peek_punct(in.cursor(), "*") && !peek_punct(in.cursor(), "*=")) ||
         (peek_punct(in.cursor(), "|") && !peek_punct(in.cursor(), "|=")) ||
         (peek_punct(in.cursor(), "&") && !peek_punct(in.cursor(), "&=")) ||
         peek_punct(in.cursor(), "..") ||
         (peek_punct(in.cursor(), "<") && !peek_punct(in.cursor(), "<=") &&
          !peek_punct(in.cursor(), "<<=")) ||
         peek_punct(in.cursor(), "::") || peek(in, kLifetime) || peek_punct(in.cursor(), "#");
}

bool ends_with_brace(Cursor before, Cursor after) {
  return after.follows_brace_group(before);
}

namespace {

// The postfix operators after a lone operand, then the operators after them.
[[gnu::noinline]] Parsed<ExprShape> parse_postfix_and_operators(Input& in, ExprShape operand,
                                                                bool allow_struct) {
  auto lhs = parse_postfix(in, operand);
  if (!lhs || !peek_any(in.cursor(), kOperatorStart)) return lhs;
  return parse_binary_tail(in, *lhs, allow_struct, Precedence::Jump);
}

// An expression that parse_expr has not decided by its codes. A lone operand that they left
// here (before an invisible group, or the end of one) is read by the operand rule, whose
// shortcut it is.
[[gnu::noinline]] Parsed<ExprShape> parse_expr_in_full(Input& in, bool allow_struct) {
  auto lhs = read_other_unary(in, allow_struct);
  // Most expressions are one operand: no operator follows.
  if (!lhs || !peek_any(in.cursor(), kOperatorStart)) return lhs;
  return parse_binary_tail(in, *lhs, allow_struct, Precedence::Jump);
}

}  // namespace

// Expression
Parsed<ExprShape> parse_expr(Input& in, bool allow_struct) {
  // Most expressions begin with a lone operand (see take_lone_operand) before a plain token.
  // Decided here by the two codes, each way on from it is a call in tail position, and the rule
  // keeps no frame of its own; everything else, invisible groups too, is left to the whole rule.
  const Cursor at = in.cursor();
  const TokenCode after = at.code_after();
  const Lone lone = lone_before_plain_token(at, after, allow_struct);
  if (lone == Lone::None) return parse_expr_in_full(in, allow_struct);
  in.advance(Cursor::at_token(at.buffer(), at.pos() + 1, at.scope()));
  const ExprShape e = lone_shape(lone);
  if (kPostfixStart.contains(after)) return parse_postfix_and_operators(in, e, allow_struct);
  if (kOperatorStart.contains(after))
    return parse_binary_tail(in, e, allow_struct, Precedence::Jump);
  return e;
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

// The first tokens of the block-like heads; most statements begin otherwise.
constexpr TokenSet kBlockLikeStart =
    words_set({"if", "while", "for", "loop", "match", "try", "unsafe", "const"}) |
    TokenSet{code::kBrace, punct_code('\'', true)};

// parse_expr_statement_start where attributes, an invisible group or a block-like head may
// begin the statement.
[[gnu::noinline]] Parsed<ExprShape> parse_expr_statement_in_full(Input& in) {
  QUARVEX_TRY(parse_expr_attributes(in, nullptr));
  auto e = peek(in, kNoneGroup) || peek_any(in.cursor(), kBlockLikeStart) ? parse_statement_head(in)
                                                                          : parse_unary(in, true);
  if (!e) return e;
  if (continues(*e)) {
    if (!peek_any(in.cursor(), kOperatorStart)) return e;
    return parse_binary_tail(in, *e, true, Precedence::Jump);
  }
  return after_block_like(in, *e);
}

}  // namespace

Parsed<ExprShape> parse_block_like_operand(Input& in, ExprShape e) {
  auto tail = parse_postfix(in, e);
  if (!tail) return tail;
  return parse_binary_tail(in, *tail, true, Precedence::Jump);
}

Parsed<ExprShape> parse_expr_statement_start(Input& in) {
  // Where the statement begins with a plain token that begins neither an attribute nor a
  // block-like head, it is an operand and the operators after it: an expression, as any other.
  static constexpr TokenSet kHeadStart =
      kBlockLikeStart | punct_set("#") | TokenSet{code::kNoneGroup};
  const TokenCode c = in.cursor().raw_code();
  if (!kHeadStart.contains(c)) return parse_expr(in, true);
  // The block-like expressions that one word or a brace begins, where it stands, are read by
  // that rule alone: no attribute or other head can come first.
  if (kPlainBlockLikeStart.contains(c)) {
    auto e = parse_plain_block_like(in);
    if (!e) return e;
    return after_block_like(in, *e);
  }
  return parse_expr_statement_in_full(in);
}

}  // namespace quarvex::syntax
