// Visibility : `pub` | `pub` `(` `crate` | `self` | `super` | `in` SimplePath `)`
#include "syntax/grammar.h"
#include "syntax/stack_guard.h"

namespace quarvex::syntax {

namespace {

constexpr TokenCode kPub = word_code("pub");

// The restriction after `pub`, when the group holds one; otherwise the group stays for the
// item that follows (a tuple field's type, say).
Parsed<Vis> try_visibility_restriction(Input& in) {
  if (!peek(in, kParen)) return Vis::Public;
  Input ahead = in.fork();
  auto content = parse_delimited(ahead, host::Delimiter::Parenthesis);
  if (!content) return std::move(content).error();
  Input& inside = *content;
  if (peek(inside, keyword("crate")) || peek(inside, keyword("self")) ||
      peek(inside, keyword("super"))) {
    QUARVEX_TRY(parse_any_ident(inside));
    if (inside.is_empty()) {
      in.advance_to(ahead);
      return Vis::Restricted;
    }
  } else if (peek(inside, keyword("in"))) {
    QUARVEX_TRY(parse_keyword(inside, "in"));
    QUARVEX_TRY(parse_mod_style_path(inside));
    in.advance_to(ahead);
    return Vis::Restricted;
  }
  return Vis::Public;
}

constexpr TokenSet kRestrictionWords = words_set({"crate", "self", "super"});

// `(` `crate` | `self` | `super` `)` after `pub`, the word a plain token: decided by the codes
// of the group's level, which is filled here as entering the group fills it. Anything else (and
// a stack too deep to enter the group) is left to the restriction's rule.
[[gnu::noinline]] bool try_plain_restriction(Input& in, Cursor group) {
  if (stack_exhausted(kParseStackReserve)) return false;
  const TokenBuffer::Contents inside = in.read().buffer().contents(group.pos());
  if (inside.end != inside.first + 1) return false;
  if (!kRestrictionWords.contains(group.buffer()->code(inside.first))) return false;
  in.advance(group.next_sibling());
  return true;
}

// Visibility where an invisible group or `pub (` stands: out of line, so that the plain cases
// below are decided without the frame that the group's read needs.
[[gnu::noinline]] Parsed<Vis> parse_visibility_in_full(Input& in) {
  // An empty invisible group stands for a visibility that matched nothing.
  if (auto g = in.cursor().group(host::Delimiter::None)) {
    if (in.cursor().inside(g->first).eof()) {
      in.advance(g->second);
      return Vis::Inherited;
    }
  }
  if (!peek(in, keyword("pub"))) return Vis::Inherited;
  QUARVEX_TRY(parse_keyword(in, "pub"));
  return try_visibility_restriction(in);
}

}  // namespace

Parsed<Vis> parse_visibility(Input& in) {
  // A plain token first, the usual case: `pub` with no group after it, or no `pub`.
  const Cursor at = in.cursor();
  if (const TokenCode c = at.raw_code(); c != code::kNoneGroup) {
    if (c != kPub) return Vis::Inherited;
    const Cursor after = at.next();
    if (const TokenCode next = after.raw_code(); next != code::kParen && next != code::kNoneGroup) {
      in.advance(after);
      return Vis::Public;
    }
    // Out of line, without the frame of the rule that reads any restriction.
    if (after.raw_code() == code::kParen && try_plain_restriction(in, after)) {
      return Vis::Restricted;
    }
  }
  return parse_visibility_in_full(in);
}

}  // namespace quarvex::syntax
