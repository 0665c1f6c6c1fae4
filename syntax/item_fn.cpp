// Functions: qualifiers, signature, parameters with receivers, and the body; the entry points
// that read a whole stream.
#include "syntax/item_fn.h"

#include "syntax/grammar.h"
#include "syntax/keywords.h"
#include "syntax/peeked.h"
#include "syntax/stack_guard.h"

namespace quarvex::syntax {

namespace {

// The start of a SelfParam: `&` Lifetime? `mut`? `self`, or `mut`? `self`, not followed by
// `::` (then it is the path of a pattern); gives the span of `self`.
Parsed<host::Span> parse_receiver_begin(Input& in) {
  if (peek(in, punct("&"))) {
    QUARVEX_TRY(parse_punct(in, "&"));
    if (peek(in, kLifetime)) QUARVEX_TRY(parse_lifetime(in));
  }
  (void)try_keyword(in, "mut");
  auto self = parse_keyword(in, "self");
  if (!self) return self;
  if (peek(in, punct("::"))) return in.error(Message(MessageKind::ExpectedPunct, ":"));
  return self;
}

// IDENTIFIER `<`: an anonymous parameter's generic type. When the identifier is no invisible
// group, the second token is simply the one after it.
bool anonymous_generic_type_follows(const Input& in) {
  const Cursor at = in.cursor();
  if (at.raw_code() == code::kNoneGroup) return peek(in, kIdent) && peek2(in, punct("<"));
  return codes::kIdent.contains(at.raw_code()) && alone(at.next().code()) == punct_code('<', false);
}

struct Param {
  enum class Kind : std::uint8_t { Receiver, Typed, Variadic } kind;
  host::Span self_span{};
};

constexpr TokenCode kSelfValue = word_code("self");

// `&self` and `&mut self` before the `,` or the end, told by codes: the receiver rule reads
// just these tokens there. Gives the position of `self`, or 0.
std::uint32_t reference_receiver_self(const Cursor& at) {
  const TokenBuffer& buffer = *at.buffer();
  if (at.raw_code() != code::kAmpersand) return 0;
  std::uint32_t self = at.pos() + 1;
  if (buffer.code(self) == code::kMut) ++self;
  if (buffer.code(self) != kSelfValue) return 0;
  const TokenCode next = buffer.code(self + 1);
  if (next == code::kEnd ? self + 1 != at.scope() : alone(next) != code::kComma) return 0;
  return self;
}

// The type of a FunctionParamPattern after its `:`, or `...`.
Parsed<Param> parse_param_type(Input& in) {
  if (try_punct(in, "...")) return Param{Param::Kind::Variadic};
  QUARVEX_TRY(parse_type(in));
  return Param{Param::Kind::Typed};
}

// FunctionParam : OuterAttribute* ( FunctionParamPattern | `...` | Type ), or a receiver.
Parsed<Param> parse_param(Input& in) {
  // The commonest parameter, IDENTIFIER `:` Type, told by two codes: no receiver or anonymous
  // type starts so, and the pattern rule reads just the identifier there (a lone `:` carries
  // no path on).
  if (const Cursor at = in.cursor();
      codes::kIdent.contains(at.raw_code()) && at.code_after() == code::kColon) {
    if (stack_exhausted(kParseStackReserve)) return nesting_too_deep(in);
    in.advance(Cursor(at.buffer(), at.pos() + 2, at.scope()));
    return parse_param_type(in);
  }
  if (const Cursor at = in.cursor(); const std::uint32_t self = reference_receiver_self(at)) {
    in.advance(Cursor(at.buffer(), self + 1, at.scope()));
    return Param{Param::Kind::Receiver, at.buffer()->span(self)};
  }
  // SelfParam : OuterAttribute* ( ShorthandSelf | TypedSelf ); once its start reads, the rest
  // (a typed self's `:` Type) must follow. It starts with `&`, `mut` or `self`: other
  // parameters skip the attempt.
  const bool reference = peek(in, punct("&"));
  // The start enters no group, so a failed attempt steps back without a fork.
  if (reference || peek(in, keyword("mut")) || peek(in, keyword("self"))) {
    const Cursor start = in.cursor();
    if (auto self = parse_receiver_begin(in)) {
      if (!reference && try_punct(in, ":")) QUARVEX_TRY(parse_type(in));
      return Param{Param::Kind::Receiver, *self};
    }
    in.advance(start);
  }
  // An anonymous parameter of the 2015 edition, such as `Vec<u8>`.
  if (anonymous_generic_type_follows(in)) {
    QUARVEX_TRY(parse_type(in));
    return Param{Param::Kind::Typed};
  }
  QUARVEX_TRY(parse_pattern_single(in));
  QUARVEX_TRY(parse_punct(in, ":"));
  return parse_param_type(in);
}

}  // namespace

// FunctionParameters : SelfParam `,`? | (SelfParam `,`)? FunctionParam (`,` FunctionParam)* `,`?
Status parse_function_params(Input& in) {
  bool any = false, receiver = false;
  while (!in.is_empty()) {
    QUARVEX_TRY(parse_outer_attributes(in));
    if (try_punct(in, "...")) {
      if (!in.is_empty()) QUARVEX_TRY(parse_punct(in, ","));
      break;
    }
    auto param = parse_param(in);
    if (!param) return std::move(param).error();
    if (param->kind == Param::Kind::Variadic) {
      if (!in.is_empty()) QUARVEX_TRY(parse_punct(in, ","));
      break;
    }
    if (param->kind == Param::Kind::Receiver) {
      if (receiver) {
        return ParseError(param->self_span, MessageKind::UnexpectedSecondReceiver);
      }
      if (any) return ParseError(param->self_span, MessageKind::UnexpectedReceiver);
      receiver = true;
    }
    any = true;
    if (in.is_empty()) break;
    QUARVEX_TRY(parse_punct(in, ","));
  }
  return ok();
}

namespace {

// Where the parts of a function start and end on the top level.
struct FunctionParts {
  host::Ident name;
  std::uint32_t attrs_begin, attrs_end, vis_end, sig_end, body;
};

Parsed<FunctionParts> parse_function_parts(Read& read) {
  Input in = Input::top_level(read);
  std::uint32_t attrs_begin = in.cursor().pos();
  QUARVEX_TRY(parse_outer_attributes(in));
  std::uint32_t attrs_end = in.cursor().pos();
  QUARVEX_TRY(parse_visibility(in));
  std::uint32_t vis_end = in.cursor().pos();

  auto name = parse_signature(in);
  if (!name) return std::move(name).error();
  std::uint32_t sig_end = in.cursor().pos();

  auto brace = in.cursor().group(host::Delimiter::Brace);
  std::uint32_t body_index = brace ? brace->first.index : 0;
  QUARVEX_TRY(parse_function_body(in));
  QUARVEX_TRY(finish_read(in));
  return FunctionParts{*name, attrs_begin, attrs_end, vis_end, sig_end, body_index};
}

Parsed<host::Ident> parse_identifier_in(Read& read) {
  Input in = Input::top_level(read);
  auto ident = parse_ident(in);
  if (!ident) return ident;
  QUARVEX_TRY(finish_read(in));
  return ident;
}

}  // namespace

Reported<FunctionItem> parse_function_item(host::TokenStream item) {
  host::TokenStream source = item.clone();
  auto buffer = std::make_unique<TokenBuffer>(std::move(item));
  Read read(*buffer);
  auto parts = parse_function_parts(read);
  if (!parts) {
    buffer->release_held();
    return read.report(parts.error());
  }
  FunctionItem fn(std::move(buffer), std::move(source), parts->name);
  fn.attrs_begin_ = parts->attrs_begin;
  fn.attrs_end_ = parts->attrs_end;
  fn.vis_end_ = parts->vis_end;
  fn.sig_end_ = parts->sig_end;
  fn.body_ = parts->body;
  return fn;
}

Reported<host::Ident> parse_identifier(host::TokenStream args) {
  host::TreeRecords records;
  std::move(args).into_records(records);
  // The usual arguments, one identifier that is no reserved word, told by its record and its
  // code, with no buffer: the rules below would take it and find nothing after it (and the
  // level holds no group to release).
  if (records.trees.size() == 1) {
    if (const host::TreeRecord& t = records.trees[0];
        t.kind == host::TreeRecord::Kind::Ident &&
        codes::kIdent.contains(ident_code(t.name(), t.flag))) {
      return host::Ident::from_host(t.name(), t.flag, t.span);
    }
  }
  TokenBuffer buffer(std::move(records));
  Read read(buffer);
  auto ident = parse_identifier_in(read);
  buffer.release_held();
  if (!ident) return read.report(ident.error());
  return *ident;
}

host::TokenStream FunctionItem::take_source() {
  // The parts are not printed after this: drop the groups they hold.
  buffer_->release_held();
  return std::move(source_);
}

std::optional<std::size_t> FunctionItem::outer_attribute_trees() const {
  // Top-level trees are nodes [0, top_end); the end node itself means "all of them".
  if (attrs_begin_ != 0 || attrs_end_ > buffer_->top_end()) return std::nullopt;
  return attrs_end_;
}

void FunctionItem::print_outer_attributes(std::vector<host::TokenTree>& out) {
  buffer_->print_between(attrs_begin_, attrs_end_, buffer_->top_end(), out);
}

void FunctionItem::print_visibility(std::vector<host::TokenTree>& out) {
  buffer_->print_between(attrs_end_, vis_end_, buffer_->top_end(), out);
}

void FunctionItem::print_signature(std::vector<host::TokenTree>& out) {
  buffer_->print_between(vis_end_, sig_end_, buffer_->top_end(), out);
}

void FunctionItem::print_body(std::vector<host::TokenTree>& out) {
  buffer_->print(body_, out);
  // The last part: drop whatever the parts did not hand back.
  buffer_->release_held();
}

}  // namespace quarvex::syntax
