#include "host/connection.h"

#include "host/literal_escape.h"
#include "host/panic.h"

namespace quarvex::host {
namespace {

enum : std::uint8_t { kTreeGroup = 0, kTreePunct = 1, kTreeIdent = 2, kTreeLiteral = 3 };
enum : std::uint8_t { kSome = 0, kNone = 1 };
enum : std::uint8_t { kOk = 0, kErr = 1 };

bool has_hash_count(LitKind kind) {
  return kind == LitKind::StrRaw || kind == LitKind::ByteStrRaw || kind == LitKind::CStrRaw;
}

}  // namespace

Connection::Connection(const Protocol& protocol, abi::Buffer buffer, abi::Closure dispatch,
                       Span call_site, Span mixed_site)
    : Backend(call_site),
      protocol_(protocol),
      buffer_(buffer),
      dispatch_(dispatch),
      mixed_site_(mixed_site) {}

Connection::~Connection() {
  if (owns_buffer_) buffer_.drop(buffer_);
}

abi::Buffer Connection::take_buffer() {
  owns_buffer_ = false;
  return buffer_;
}

void Connection::begin(Method method) {
  if (!owns_buffer_) panic("the connection's buffer was already handed back");
  buffer_.len = 0;
  const MethodTag& tag = protocol_.tag(method);
  wire::Writer(buffer_).bytes(tag.bytes, tag.len);
}

wire::Reader Connection::send() {
  // The compiler owns the buffer during the call and hands the reply back in it.
  owns_buffer_ = false;
  buffer_ = dispatch_.call(dispatch_.env, buffer_);
  owns_buffer_ = true;
  wire::Reader r(buffer_.data, buffer_.len);
  std::uint8_t result = r.u8();
  if (result == kOk) return r;
  if (result != kErr) panic("malformed reply from the compiler");
  // PanicMessage: Option<String>.
  if (r.u8() == kSome) raise_host_failure(Panic::with_owned(std::string(r.str())));
  raise_host_failure(Panic::without_text());
}

void Connection::encode(wire::Writer& w, OptionalStream s) {
  if (s.handle == 0) {
    w.u8(kNone);
  } else {
    w.u8(kSome);
    w.u32(s.handle);
  }
}

void Connection::encode(wire::Writer& w, TreesArg t) {
  w.usize(t.trees.size());
  for (TokenTree& tree : t.trees) encode(w, tree);
}

void Connection::encode(wire::Writer& w, StreamsArg s) {
  w.usize(s.streams.size());
  for (TokenStream& stream : s.streams) w.u32(stream.release());
}

void Connection::encode(wire::Writer& w, TokenTree& tree) {
  if (tree.is_group()) {
    Group& g = tree.group();
    w.u8(kTreeGroup);
    w.u8(static_cast<std::uint8_t>(g.delimiter()));
    encode(w, OptionalStream{g.stream().release()});
    w.u32(g.span_open().handle);
    w.u32(g.span_close().handle);
    w.u32(g.span().handle);
  } else if (tree.is_punct()) {
    const Punct& p = tree.punct();
    w.u8(kTreePunct);
    w.u8(static_cast<std::uint8_t>(p.as_char()));
    w.boolean(p.spacing() == Spacing::Joint);
    w.u32(p.span().handle);
  } else if (tree.is_ident()) {
    const Ident& i = tree.ident();
    w.u8(kTreeIdent);
    w.str(i.name());
    w.boolean(i.is_raw());
    w.u32(i.span().handle);
  } else {
    const Literal& l = tree.literal();
    w.u8(kTreeLiteral);
    w.u8(static_cast<std::uint8_t>(l.kind()));
    if (has_hash_count(l.kind())) w.u8(l.hashes());
    w.str(l.symbol());
    if (l.has_suffix()) {
      w.u8(kSome);
      w.str(l.suffix());
    } else {
      w.u8(kNone);
    }
    w.u32(l.span().handle);
  }
}

Literal Connection::read_literal(wire::Reader& r) {
  std::uint8_t kind = r.u8();
  if (kind > static_cast<std::uint8_t>(LitKind::ErrWithGuar)) panic("unknown literal kind");
  auto lit_kind = static_cast<LitKind>(kind);
  std::uint8_t hashes = has_hash_count(lit_kind) ? r.u8() : 0;
  std::string_view symbol = read_text(r);
  bool has_suffix = r.u8() == kSome;
  std::string_view suffix = has_suffix ? read_text(r) : std::string_view{};
  Span span{r.u32()};
  return Literal::from_host(lit_kind, hashes, symbol, has_suffix, suffix, span);
}

TokenTree Connection::read_tree(wire::Reader& r) {
  switch (r.u8()) {
    case kTreeGroup: {
      std::uint8_t delimiter = r.u8();
      if (delimiter > static_cast<std::uint8_t>(Delimiter::None)) panic("unknown delimiter");
      TokenStream stream = r.u8() == kSome ? TokenStream(r.u32()) : TokenStream();
      DelimSpan spans;
      spans.open = Span{r.u32()};
      spans.close = Span{r.u32()};
      spans.entire = Span{r.u32()};
      return Group(static_cast<Delimiter>(delimiter), std::move(stream), spans);
    }
    case kTreePunct: {
      char ch = static_cast<char>(r.u8());
      Spacing spacing = r.boolean() ? Spacing::Joint : Spacing::Alone;
      return Punct(ch, spacing, Span{r.u32()});
    }
    case kTreeIdent: {
      std::string_view name = read_text(r);
      bool is_raw = r.boolean();
      return Ident::from_host(name, is_raw, Span{r.u32()});
    }
    case kTreeLiteral:
      return read_literal(r);
    default:
      panic("unknown token tree tag in a reply");
  }
}

// ---- Operations -------------------------------------------------------------------------

Span Connection::mixed_site() { return mixed_site_; }

Span Connection::resolved_at(Span span, Span other) {
  return Span{call(Method::SpanResolvedAt, SpanArg{span}, SpanArg{other}).u32()};
}

std::uint32_t Connection::from_str(std::string_view source) {
  wire::Reader r = call(Method::TokenStreamFromStr, source);
  if (protocol_.parse_errors_carry_text) {
    if (r.u8() != 0) panic(std::string(r.str()));
  }
  return r.u32();
}

std::uint32_t Connection::concat_trees(std::uint32_t base, std::span<TokenTree> trees) {
  return call(Method::TokenStreamConcatTrees, OptionalStream{base}, TreesArg{trees}).u32();
}

std::uint32_t Connection::concat_streams(std::uint32_t base, std::span<TokenStream> streams) {
  return call(Method::TokenStreamConcatStreams, OptionalStream{base}, StreamsArg{streams}).u32();
}

std::vector<TokenTree> Connection::into_trees(std::uint32_t stream) {
  wire::Reader r = call(Method::TokenStreamIntoTrees, StreamOwned{stream});
  std::uint64_t n = r.usize();
  std::vector<TokenTree> trees;
  trees.reserve(static_cast<std::size_t>(n));
  for (std::uint64_t i = 0; i < n; ++i) trees.push_back(read_tree(r));
  return trees;
}

std::uint32_t Connection::clone(std::uint32_t stream) {
  return call(Method::TokenStreamClone, StreamRef{stream}).u32();
}

bool Connection::is_empty(std::uint32_t stream) {
  return call(Method::TokenStreamIsEmpty, StreamRef{stream}).boolean();
}

std::string Connection::to_string(std::uint32_t stream) {
  return std::string(call(Method::TokenStreamToString, StreamRef{stream}).str());
}

void Connection::drop(std::uint32_t stream) {
  call(Method::TokenStreamDrop, StreamOwned{stream});
}

// Escaped here, as the compiler's own client does: no round trip.
Literal Connection::string_literal(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + 2);
  append_escaped_string(escaped, text);
  return Literal::from_host(LitKind::Str, 0, arena().copy(escaped), false, {}, call_site());
}

Literal Connection::literal_from_str(std::string_view text) {
  wire::Reader r = call(Method::LiteralFromStr, text);
  if (r.u8() != 0) panic(std::string("invalid literal: ") + std::string(text));
  return read_literal(r);
}

std::optional<std::string_view> Connection::normalize_ident(std::string_view text) {
  wire::Reader r = call(Method::SymbolNormalizeAndValidateIdent, text);
  if (r.u8() != 0) return std::nullopt;
  return read_text(r);
}

}  // namespace quarvex::host
