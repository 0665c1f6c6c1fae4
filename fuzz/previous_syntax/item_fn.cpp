// Functions: qualifiers, signature, parameters with receivers, and the body; the entry points
// that read a whole stream.
#include "fuzz/previous_syntax/item_fn.h"

#include "fuzz/previous_syntax/grammar.h"
#include "fuzz/previous_syntax/keywords.h"
#include "fuzz/previous_syntax/printer.h"

namespace quarvex::previous_syntax {

namespace {

// SelfParam : OuterAttribute* ( ShorthandSelf | TypedSelf ); gives the span of `self`.
Parsed<host::Span> parse_receiver(Input& in) {
  // Reads `self`, `mut self`, `&'a mut self` and `self: T`. A type is read only without the `&`;
  // in `&self: T` the colon stays unread, and `parse_function_params` then fails where it wants a
  // comma.
  bool reference = peek(in, punct("&"));
  if (reference) {
    QUARVEX_PREVIOUS_TRY(parse_punct(in, "&"));
    if (peek(in, kLifetime)) QUARVEX_PREVIOUS_TRY(parse_lifetime(in));
  }
  (void)try_keyword(in, "mut");
  auto self = parse_keyword(in, "self");
  if (!self) return self;
  if (!reference && try_punct(in, ":")) QUARVEX_PREVIOUS_TRY(parse_type(in));
  return self;
}

// `self_span` is filled only for a receiver, where it places the errors about a second or
// misplaced one.
struct Param {
  enum class Kind : std::uint8_t { Receiver, Typed, Variadic } kind;
  host::Span self_span{};
};

// FunctionParam : OuterAttribute* ( FunctionParamPattern | `...` | Type ), or a receiver.
Parsed<Param> parse_param(Input& in) {
  // The receiver is tried on a fork because it can fail after consuming tokens: for `mut x: u8` it
  // takes `mut` and then misses `self`. `in` has not moved, so the pattern below still starts at
  // `mut`.
  Input ahead = in.fork();
  if (auto self = parse_receiver(ahead)) {
    in.advance_to(ahead);
    return Param{Param::Kind::Receiver, *self};
  }
  // An anonymous parameter of the 2015 edition, such as `Vec<u8>`.
  if (peek(in, kIdent) && peek2(in, punct("<"))) {
    QUARVEX_PREVIOUS_TRY(parse_type(in));
    return Param{Param::Kind::Typed};
  }
  // Other parameters need a pattern and a colon, so an anonymous `u8` without `<` fails at the
  // colon.
  QUARVEX_PREVIOUS_TRY(parse_pattern_single(in));
  QUARVEX_PREVIOUS_TRY(parse_punct(in, ":"));
  if (try_punct(in, "...")) return Param{Param::Kind::Variadic};
  QUARVEX_PREVIOUS_TRY(parse_type(in));
  return Param{Param::Kind::Typed};
}

}  // namespace

// FunctionParameters : SelfParam `,`? | (SelfParam `,`)? FunctionParam (`,` FunctionParam)* `,`?
Status parse_function_params(Input& in) {
  bool any = false, receiver = false;
  while (!in.is_empty()) {
    QUARVEX_PREVIOUS_TRY(parse_outer_attributes(in));
    // Nothing may follow `...` except one comma. The loop ends there, and tokens behind the comma
    // stay unread in `in`.
    if (try_punct(in, "...")) {
      if (!in.is_empty()) QUARVEX_PREVIOUS_TRY(parse_punct(in, ","));
      break;
    }
    auto param = parse_param(in);
    if (!param) return std::move(param).error();
    if (param->kind == Param::Kind::Variadic) {
      if (!in.is_empty()) QUARVEX_PREVIOUS_TRY(parse_punct(in, ","));
      break;
    }
    if (param->kind == Param::Kind::Receiver) {
      // Tested before `any`, which is also set once a receiver was read. `self, self` thus reports
      // a second receiver, and `x: u8, self` a misplaced one.
      if (receiver) {
        return ParseError(param->self_span, std::string(message::kUnexpectedSecondReceiver));
      }
      if (any) return ParseError(param->self_span, std::string(message::kUnexpectedReceiver));
      receiver = true;
    }
    any = true;
    if (in.is_empty()) break;
    QUARVEX_PREVIOUS_TRY(parse_punct(in, ","));
  }
  return ok();
}

Parsed<FunctionItem> parse_function_item(host::TokenStream item) {
  // Has to come before the buffer is built, which moves `item` away.
  host::TokenStream source = item.clone();
  auto buffer = std::make_unique<TokenBuffer>(std::move(item));
  Read read(*buffer);
  Input in = Input::top_level(read);
  // The parts are kept as buffer positions, not as copied tokens. Each one starts where the
  // previous one ended, so the order of these reads matters.
  std::uint32_t attrs_begin = in.cursor().pos();
  QUARVEX_PREVIOUS_TRY(parse_outer_attributes(in));
  std::uint32_t attrs_end = in.cursor().pos();
  QUARVEX_PREVIOUS_TRY(parse_visibility(in));
  std::uint32_t vis_end = in.cursor().pos();

  auto name = parse_signature(in);
  if (!name) return std::move(name).error();
  std::uint32_t sig_end = in.cursor().pos();

  // Looked up before `parse_function_body`, which moves the cursor past the brace group.
  auto brace = in.cursor().group(host::Delimiter::Brace);
  std::uint32_t body_index = brace ? brace->first.index : 0;
  QUARVEX_PREVIOUS_TRY(parse_function_body(in));
  QUARVEX_PREVIOUS_TRY(finish_read(in));

  // `in` and `read` still refer to the buffer here. Moving the `unique_ptr` leaves the heap object
  // at its address, and a top-level input does nothing in its destructor.
  FunctionItem fn(std::move(buffer), std::move(source), *name);
  fn.attrs_begin_ = attrs_begin;
  fn.attrs_end_ = attrs_end;
  fn.vis_end_ = vis_end;
  fn.sig_end_ = sig_end;
  fn.body_ = body_index;
  return fn;
}

Parsed<host::Ident> parse_identifier(host::TokenStream args) {
  TokenBuffer buffer(std::move(args));
  Read read(buffer);
  Input in = Input::top_level(read);
  auto ident = parse_ident(in);
  if (!ident) return ident;
  // Rejects anything behind the identifier: `a, b` reads `a` and fails at the comma.
  QUARVEX_PREVIOUS_TRY(finish_read(in));
  return ident;
}

// In `#[inline] fn f() {}` the attribute is two trees, `#` and the bracket group, so the result is
// 2. Without attributes it is 0, and a boundary inside an invisible group gives no value.
std::optional<std::size_t> FunctionItem::outer_attribute_trees() const {
  // Top-level trees are nodes [0, top_end); the end node itself means "all of them".
  if (attrs_begin_ != 0 || attrs_end_ > buffer_->top_end()) return std::nullopt;
  return attrs_end_;
}

void FunctionItem::print_outer_attributes(std::vector<host::TokenTree>& out) {
  const std::uint32_t scope = buffer_->top_end();
  print_between(Cursor(buffer_.get(), attrs_begin_, scope),
                Cursor(buffer_.get(), attrs_end_, scope), out);
}

void FunctionItem::print_visibility(std::vector<host::TokenTree>& out) {
  const std::uint32_t scope = buffer_->top_end();
  // Both positions are equal when `parse_visibility` consumed nothing, which makes this an empty
  // range.
  print_between(Cursor(buffer_.get(), attrs_end_, scope), Cursor(buffer_.get(), vis_end_, scope),
                out);
}

void FunctionItem::print_signature(std::vector<host::TokenTree>& out) {
  const std::uint32_t scope = buffer_->top_end();
  print_between(Cursor(buffer_.get(), vis_end_, scope), Cursor(buffer_.get(), sig_end_, scope),
                out);
}

void FunctionItem::print_body(std::vector<host::TokenTree>& out) {
  // `body_` is the index of one node, the whole brace group, so no pair of cursors is needed.
  buffer_->print(body_, out);
}

}  // namespace quarvex::previous_syntax
