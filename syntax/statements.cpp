// Statements: `;`, `let` with an optional `else` block, nested items, macro invocations, and
// expression statements; and the block that holds them, whose rule reads them inline.
#include <optional>

#include "syntax/expressions.h"
#include "syntax/grammar.h"
#include "syntax/keywords.h"
#include "syntax/peeked.h"
#include "syntax/stack_guard.h"

namespace quarvex::syntax {

namespace {

enum class Statement : std::uint8_t { Done, NeedsSemicolon };

// The words an item can start with.
constexpr TokenSet kItemStart =
    words_set({"pub", "crate", "extern", "use", "static", "const", "unsafe", "async", "fn", "mod",
               "type", "struct", "enum", "union", "auto", "trait", "default", "impl", "macro"});

// Whether the tokens start an item rather than an expression.
bool peek_item_start(const Input& in) {
  // Most statements start with anything else: one lookup decides.
  if (!peek_any(in.cursor(), kItemStart)) return false;
  return peek(in, keyword("pub")) || (peek(in, keyword("crate")) && !peek2(in, punct("::"))) ||
         peek(in, keyword("extern")) || peek(in, keyword("use")) ||
         (peek(in, keyword("static")) &&
          (peek2(in, keyword("mut")) ||
           (peek2(in, kIdent) && !(peek2(in, keyword("async")) &&
                                   (peek3(in, keyword("move")) || peek3(in, punct("|"))))))) ||
         (peek(in, keyword("const")) &&
          !(peek2(in, kBrace) || peek2(in, keyword("static")) ||
            (peek2(in, keyword("async")) &&
             !(peek3(in, keyword("unsafe")) || peek3(in, keyword("extern")) ||
               peek3(in, keyword("fn")))) ||
            peek2(in, keyword("move")) || peek2(in, punct("|")))) ||
         (peek(in, keyword("unsafe")) && !peek2(in, kBrace)) ||
         (peek(in, keyword("async")) &&
          (peek2(in, keyword("unsafe")) || peek2(in, keyword("extern")) ||
           peek2(in, keyword("fn")))) ||
         peek(in, keyword("fn")) || peek(in, keyword("mod")) || peek(in, keyword("type")) ||
         peek(in, keyword("struct")) || peek(in, keyword("enum")) ||
         (peek(in, keyword("union")) && peek2(in, kIdent)) ||
         (peek(in, keyword("auto")) && peek2(in, keyword("trait"))) || peek(in, keyword("trait")) ||
         (peek(in, keyword("default")) &&
          (peek2(in, keyword("impl")) || peek2(in, keyword("unsafe")))) ||
         peek(in, keyword("impl")) || peek(in, keyword("macro"));
}

// The words that begin a SimplePath segment besides identifiers.
constexpr TokenSet kPathSegmentWords = words_set({"super", "self", "Self", "crate"});

// Whether the tokens at `at` are a SimplePath followed by `!`: the start of a macro
// invocation. Read on the cursor alone, so that the statements that are none (nearly all)
// cost no fork.
bool peek_macro_path(Cursor at) {
  if (peek_joined(at, "::")) at = at.next().next();
  for (;;) {
    const TokenCode c = at.code();
    if (!codes::kIdent.contains(c) && !kPathSegmentWords.contains(c)) return false;
    at = at.next();
    if (!peek_joined(at, "::")) break;
    at = at.next().next();
  }
  return peek_punct(at, "!");
}

// peek_macro_path at a name, where every token it reads is plain: decided on the buffer's codes,
// as the cursor would read them. Nothing where an invisible group or the end of one stands
// among them, which the cursor looks through.
std::optional<bool> peek_plain_macro_path(Cursor at) {
  const TokenBuffer* buffer = at.buffer();
  const auto plain = [&](std::uint32_t pos) {
    const TokenCode c = buffer->code(pos);
    return c != code::kNoneGroup && (c != code::kEnd || pos == at.scope());
  };
  // Each position read is a name's or a `:`'s, followed by a token or an end node: in bounds.
  for (std::uint32_t name = at.pos();; name += 3) {
    if (!plain(name + 1)) return std::nullopt;
    const TokenCode next = buffer->code(name + 1);
    if (next != code::kColonJoint) {
      return next == punct_code('!', false) || next == punct_code('!', true);
    }
    if (!plain(name + 2)) return std::nullopt;
    if (alone(buffer->code(name + 2)) != code::kColon) return false;
    if (!plain(name + 3)) return std::nullopt;
    const TokenCode c = buffer->code(name + 3);
    if (!codes::kIdent.contains(c) && !kPathSegmentWords.contains(c)) return false;
  }
}

// Whether a macro's path may begin at the name at `at`: only when a `::` (its first
// `:`) or a `!` follows, or an invisible group or the end of one, which peek_macro_path looks
// through.
QUARVEX_ALWAYS_INLINE inline bool may_begin_macro_path(Cursor at) {
  static constexpr TokenSet kMacroPathGoesOn =
      punct_set("!") | TokenSet{punct_code(':', true), code::kNoneGroup, code::kEnd};
  if (!kMacroPathGoesOn.contains(at.code_after())) return false;
  if (const std::optional<bool> plain = peek_plain_macro_path(at)) return *plain;
  return peek_macro_path(at);
}

// LetStatement : OuterAttribute* `let` PatternNoTopAlt (`:` Type)?
//                (`=` Expression (`else` BlockExpression)?)? `;`
// Its callers have found `let` where the statement stands; the single punctuation after the
// pattern is decided by codes.
Status parse_let_statement(Input& in) {
  take_token(in);
  QUARVEX_TRY(parse_pattern_single(in));
  if (peek_punct(in.cursor(), ":")) {
    take_punct(in, ":");
    QUARVEX_TRY(parse_type(in));
  }
  if (alone(in.cursor().code()) == punct_code('=', false)) {
    take_token(in);
    Cursor before = in.cursor();
    QUARVEX_TRY(parse_expr(in));
    if (peek(in, keyword("else")) && !ends_with_brace(before, in.cursor())) {
      QUARVEX_TRY(parse_keyword(in, "else"));
      QUARVEX_TRY(parse_block(in, false));
    }
  }
  QUARVEX_TRY(parse_punct(in, ";"));
  return ok();
}

// What follows an expression statement's expression `e`: its `;`, which a macro with braces
// and a block-like expression may leave out.
QUARVEX_ALWAYS_INLINE inline Statement end_expression_statement(Input& in, const ExprShape& e) {
  if (try_punct_char(in, ";")) return Statement::Done;
  if (e.kind == ExprShape::Kind::Macro) {
    return e.brace_macro ? Statement::Done : Statement::NeedsSemicolon;
  }
  return e.ends_in_block() ? Statement::Done : Statement::NeedsSemicolon;
}

// ExpressionStatement : ExpressionWithoutBlock `;` | ExpressionWithBlock `;`?
QUARVEX_ALWAYS_INLINE inline Parsed<Statement> parse_expression_statement(Input& in) {
  auto e = parse_expr_statement_start(in);
  if (!e) return std::move(e).error();
  return end_expression_statement(in, *e);
}

// Statement where its first code leaves it to the whole rule: attributes, a macro, an item,
// a statement in an invisible group, and the heads that need more than one token.
[[gnu::noinline]] Parsed<Statement> parse_statement_in_full(Input& in) {
  if (stack_exhausted(kParseStackReserve)) return result_too_deep<Statement>(in);
  QUARVEX_TRY(parse_outer_attributes(in));

  // A macro with braces is a statement of its own; other delimiters make an expression.
  bool item_macro = false;
  if (peek_macro_path(in.cursor())) {
    Input ahead = in.fork();
    if (parse_mod_style_path(ahead) && peek_punct(ahead.cursor(), "!")) {
      if (peek2(ahead, kIdent) || peek2(ahead, keyword("try"))) {
        item_macro = true;
      } else if (peek2(ahead, kBrace) &&
                 !((peek3(ahead, punct(".")) && !peek3(ahead, punct(".."))) ||
                   peek3(ahead, punct("?")))) {
        in.advance_to(ahead);
        QUARVEX_TRY(parse_punct(in, "!"));
        QUARVEX_TRY(parse_any_delimiter(in));
        (void)try_punct_char(in, ";");
        return Statement::Done;
      }
    }
  }

  if (peek(in, keyword("let")) && !peek(in, kNoneGroup)) {
    QUARVEX_TRY(parse_let_statement(in));
    return Statement::Done;
  }
  if (item_macro || peek_item_start(in)) {
    QUARVEX_TRY(parse_item_after_attributes(in));
    return Statement::Done;
  }
  return parse_expression_statement(in);
}

// Statement : Item | LetStatement | ExpressionStatement | MacroInvocationSemi
// The commonest statements are decided here by their first code. Their rules recurse only
// through the groups they enter, whose rule checks the stack.
QUARVEX_ALWAYS_INLINE inline Parsed<Statement> parse_statement(Input& in) {
  // A plain identifier where the statement stands (not in an invisible group) begins neither
  // an attribute, nor `let`, nor an item: unless a macro's path begins there, the statement is
  // an expression statement. The tokens of the sets below begin no macro's path either.
  // The ones that begin an operand (and no block-like head) begin an expression like any other.
  static constexpr TokenSet kOperandOnlyStart = words_set({"return", "break", "continue"}) |
                                                codes::kLiteral |
                                                TokenSet{code::kParen, code::kBracket};
  static constexpr TokenSet kPlainBlockLikeOnlyStart =
      words_set({"if", "loop", "while", "match"}) | TokenSet{code::kBrace};
  // `self`, `Self` and `super` as well: none begins an item.
  static constexpr TokenSet kNames = TokenSet{code::kIdent} | words_set({"self", "Self", "super"});
  const TokenCode c = in.cursor().raw_code();
  if ((kNames.contains(c) && !may_begin_macro_path(in.cursor())) || kOperandOnlyStart.contains(c)) {
    auto e = parse_expr(in, true);
    if (!e) return std::move(e).error();
    return end_expression_statement(in, *e);
  }
  // The block-like heads that one word or a brace begins are read by that rule alone; so is an
  // `unsafe` block, which no item begins with (the blocks of most wrappers).
  if (kPlainBlockLikeOnlyStart.contains(c) ||
      (c == Word("unsafe").code &&
       in.cursor().code_after() == code::kBrace)) {
    auto head = parse_plain_block_like(in);
    if (!head) return std::move(head).error();
    auto e = after_block_like(in, *head);
    if (!e) return std::move(e).error();
    return end_expression_statement(in, *e);
  }
  if (c == Word("for").code) return parse_expression_statement(in);
  // `let` where the statement stands has no attributes before it and begins no macro's path.
  if (c == Word("let").code) {
    QUARVEX_TRY(parse_let_statement(in));
    return Statement::Done;
  }
  return parse_statement_in_full(in);
}

}  // namespace

namespace {

// Statements : Statement+ | Statement+ ExpressionWithoutBlock | ExpressionWithoutBlock
// Inline in the block's rule, the one place that reads them.
QUARVEX_ALWAYS_INLINE inline Status parse_statements(Input& in) {
  for (;;) {
    while (try_punct_char(in, ";")) {
    }
    if (in.is_empty()) break;
    const Cursor before = in.cursor();
    auto statement = parse_statement(in);
    if (!statement) return std::move(statement).error();
    QUARVEX_TRY(check_progress(in, before));
    if (in.is_empty()) break;
    if (*statement == Statement::NeedsSemicolon) {
      return in.error(MessageKind::ExpectedStatementSemicolon);
    }
  }
  return ok();
}

}  // namespace

// BlockExpression : `{` InnerAttribute* Statements? `}`
Status parse_block(Input& in, bool inner_attributes) {
  auto content = parse_delimited(in, host::Delimiter::Brace);
  if (!content) return std::move(content).error();
  // Nearly every block opens without one: its `#` is looked for here.
  if (inner_attributes && peek_punct(content->cursor(), "#")) {
    QUARVEX_TRY(parse_inner_attributes(*content));
  }
  return parse_statements(*content);
}

}  // namespace quarvex::syntax
