#include "host/token_model.h"

#include <charconv>

#include "host/connection.h"
#include "host/literal_escape.h"
#include "host/panic.h"

namespace quarvex::host {
namespace {

constexpr std::string_view kPunctChars = "=<>!~+-*/%^&|@.,;:#$?'";

bool is_ascii_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_ascii_ident_continue(char c) {
  return is_ascii_ident_start(c) || (c >= '0' && c <= '9');
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool is_ascii_ident(std::string_view text) {
  if (text.empty() || !is_ascii_ident_start(text[0])) return false;
  for (char c : text.substr(1)) {
    if (!is_ascii_ident_continue(c)) return false;
  }
  return true;
}

// Checks an identifier as the compiler's client does: ASCII locally, anything else by the
// compiler, which answers the normalised (NFC) text.
std::string_view validated_ident(std::string_view text) {
  Connection& conn = connection();
  if (is_ascii_ident(text) || text == "$crate") return conn.arena().copy(text);
  if (is_ascii(text)) panic(std::string("`") + std::string(text) + "` is not a valid identifier");
  wire::Reader r = conn.call(Method::SymbolNormalizeAndValidateIdent, text);
  if (r.u8() != 0) panic(std::string("`") + std::string(text) + "` is not a valid identifier");
  return conn.read_text(r);
}

}  // namespace

Span Span::call_site() {
  return connection().call_site();
}

Span Span::mixed_site() {
  return connection().mixed_site();
}

Span Span::resolved_at(Span at) const {
  return Span{connection().call(Method::SpanResolvedAt, SpanArg{*this}, SpanArg{at}).u32()};
}

// ---- TokenStream -------------------------------------------------------------------------

TokenStream& TokenStream::operator=(TokenStream&& other) noexcept {
  if (this != &other) {
    TokenStream previous(handle_);  // dropped at the end of this scope
    handle_ = other.release();
  }
  return *this;
}

void TokenStream::drop() noexcept {
  Connection* conn = current_connection();
  if (conn == nullptr) return;  // the call is over: the compiler has freed its handles
  try {
    conn->call(Method::TokenStreamDrop, StreamOwned{handle_});
  } catch (...) {
    // A failed drop leaves nothing to undo; a destructor must not unwind.
  }
}

TokenStream TokenStream::from_str(std::string_view source) {
  Connection& conn = connection();
  wire::Reader r = conn.call(Method::TokenStreamFromStr, source);
  if (conn.protocol().parse_errors_carry_text) {
    if (r.u8() != 0) panic(std::string(r.str()));
  }
  return TokenStream(r.u32());
}

TokenStream TokenStream::from_trees(std::span<TokenTree> trees) {
  TokenStream stream;
  stream.append(trees);
  return stream;
}

void TokenStream::append(std::span<TokenTree> trees) {
  if (trees.empty()) return;
  // The base goes by value: it is the compiler's from here on.
  wire::Reader r =
      connection().call(Method::TokenStreamConcatTrees, OptionalStream{release()}, TreesArg{trees});
  handle_ = r.u32();
}

void TokenStream::append(TokenStream&& stream) {
  if (stream.handle_ == 0) return;
  if (handle_ == 0) {
    handle_ = stream.release();
    return;
  }
  wire::Reader r = connection().call(Method::TokenStreamConcatStreams, OptionalStream{release()},
                                     StreamsArg{std::span<TokenStream>(&stream, 1)});
  handle_ = r.u32();
}

std::vector<TokenTree> TokenStream::into_trees() && {
  std::vector<TokenTree> trees;
  if (handle_ == 0) return trees;
  Connection& conn = connection();
  wire::Reader r = conn.call(Method::TokenStreamIntoTrees, StreamOwned{release()});
  std::uint64_t n = r.usize();
  trees.reserve(static_cast<std::size_t>(n));
  for (std::uint64_t i = 0; i < n; ++i) trees.push_back(conn.read_tree(r));
  return trees;
}

TokenStream TokenStream::clone() const {
  if (handle_ == 0) return {};
  return TokenStream(connection().call(Method::TokenStreamClone, StreamRef{handle_}).u32());
}

bool TokenStream::is_empty() const {
  if (handle_ == 0) return true;
  return connection().call(Method::TokenStreamIsEmpty, StreamRef{handle_}).boolean();
}

std::string TokenStream::to_string() const {
  if (handle_ == 0) return {};
  return std::string(connection().call(Method::TokenStreamToString, StreamRef{handle_}).str());
}

// ---- Trees -------------------------------------------------------------------------------

Group::Group(Delimiter delimiter, TokenStream stream)
    : delimiter_(delimiter), stream_(std::move(stream)) {
  Span call_site = Span::call_site();
  spans_ = {call_site, call_site, call_site};
}

Punct::Punct(char ch, Spacing spacing) : ch_(ch), spacing_(spacing) {
  if (ch == '\0' || kPunctChars.find(ch) == std::string_view::npos) {
    panic(std::string("unsupported character `") + ch + "`");
  }
  span_ = Span::call_site();
}

Ident::Ident(std::string_view text, Span span)
    : name_(validated_ident(text)), is_raw_(false), span_(span) {}

Ident Ident::new_raw(std::string_view text, Span span) {
  if (text == "_" || text == "super" || text == "self" || text == "Self" || text == "crate" ||
      text == "$crate") {
    panic(std::string("`") + std::string(text) + "` cannot be a raw identifier");
  }
  return Ident(validated_ident(text), true, span);
}

std::string Ident::to_string() const {
  std::string text;
  text.reserve(name_.size() + 2);
  if (is_raw_) text += "r#";
  text += name_;
  return text;
}

Literal Literal::string(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + 2);
  append_escaped_string(escaped, text);
  Connection& conn = connection();
  return Literal(LitKind::Str, 0, conn.arena().copy(escaped), false, {}, conn.call_site());
}

Literal Literal::i64_unsuffixed(std::int64_t value) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  Connection& conn = connection();
  return Literal(LitKind::Integer, 0, conn.arena().copy(std::string_view(digits, end - digits)),
                 false, {}, conn.call_site());
}

Literal Literal::from_str(std::string_view text) {
  Connection& conn = connection();
  wire::Reader r = conn.call(Method::LiteralFromStr, text);
  if (r.u8() != 0) panic(std::string("invalid literal: ") + std::string(text));
  return conn.read_literal(r);
}

std::string Literal::to_string() const {
  std::string quote;
  std::string prefix;
  std::string hashes(hashes_, '#');
  switch (kind_) {
    case LitKind::Byte:
      prefix = "b", quote = "'";
      break;
    case LitKind::Char:
      quote = "'";
      break;
    case LitKind::Str:
      quote = "\"";
      break;
    case LitKind::StrRaw:
      prefix = "r", quote = "\"";
      break;
    case LitKind::ByteStr:
      prefix = "b", quote = "\"";
      break;
    case LitKind::ByteStrRaw:
      prefix = "br", quote = "\"";
      break;
    case LitKind::CStr:
      prefix = "c", quote = "\"";
      break;
    case LitKind::CStrRaw:
      prefix = "cr", quote = "\"";
      break;
    case LitKind::Integer:
    case LitKind::Float:
    case LitKind::ErrWithGuar:
      break;
  }
  std::string text = prefix + hashes + quote;
  text += symbol_;
  text += quote + hashes;
  if (has_suffix_) text += suffix_;
  return text;
}

Span TokenTree::span() const {
  return std::visit([](const auto& t) { return t.span(); }, v_);
}

void TokenTree::set_span(Span span) {
  std::visit([span](auto& t) { t.set_span(span); }, v_);
}

}  // namespace quarvex::host
