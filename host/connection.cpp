/*
 * Turns operations on token streams into byte messages for the compiler and decodes the replies,
 * with one buffer carrying both directions. A request starts in begin, which empties the buffer
 * and writes the method's tag; the encode overloads append the arguments, and send passes the
 * buffer through the dispatch closure and checks the result byte. Readers returned by send point
 * into that buffer, so text that must outlive the next request is first copied to the arena or to
 * a string. Replies holding trees go through decode_trees, which feeds a vector, a sink or a
 * record table from the same loop.
 */
#include "host/connection.h"

#include <algorithm>

#include "host/literal_escape.h"
#include "host/panic.h"
#include "host/tree_records.h"

namespace quarvex::host {
namespace {

// These values are the tag bytes on the wire, shared by encode and decode_trees, so renumbering
// them changes the message format.
enum : std::uint8_t { kTreeGroup = 0, kTreePunct = 1, kTreeIdent = 2, kTreeLiteral = 3 };
// Some is 0 and None is 1, the reverse of a boolean: a literal without a suffix is sent with a 1
// in that place.
enum : std::uint8_t { kSome = 0, kNone = 1 };
enum : std::uint8_t { kOk = 0, kErr = 1 };

// Raw literals carry one extra byte after their kind. The encoder and read_literal both ask here,
// because a disagreement would shift every later field of the message by one byte.
bool has_hash_count(LitKind kind) {
  return kind == LitKind::StrRaw || kind == LitKind::ByteStrRaw || kind == LitKind::CStrRaw;
}

// The trees of a reply kept in a vector, for into_trees.
class TreeCollector {
 public:
  void expect(std::size_t count) { trees_.reserve(count); }
  void group(Delimiter delimiter, TokenStream stream, const DelimSpan& spans) {
    trees_.emplace_back(Group(delimiter, std::move(stream), spans));
  }
  void punct(char ch, Spacing spacing, Span span) { trees_.emplace_back(Punct(ch, spacing, span)); }
  void ident(std::string_view name, bool is_raw, Span span) {
    trees_.emplace_back(Ident::from_host(name, is_raw, span));
  }
  void literal(const Literal& literal) { trees_.emplace_back(literal); }
  // Callable only on an rvalue, since it empties the collector.
  std::vector<TokenTree> take() && { return std::move(trees_); }

 private:
  std::vector<TokenTree> trees_;
};

// Hands the decoded trees on to a sink of the token model.
class ToSink {
 public:
  explicit ToSink(TreeSink& sink) : sink_(sink) {}
  void expect(std::size_t count) { sink_.expect(count); }
  void group(Delimiter delimiter, TokenStream stream, const DelimSpan& spans) {
    sink_.group(delimiter, std::move(stream), spans);
  }
  void punct(char ch, Spacing spacing, Span span) { sink_.punct(ch, spacing, span); }
  void ident(std::string_view name, bool is_raw, Span span) {
    sink_.ident(Ident::from_host(name, is_raw, span));
  }
  void literal(const Literal& literal) { sink_.literal(literal); }

 private:
  // Held by reference, so the sink must outlive the adapter.
  TreeSink& sink_;
};

}  // namespace

Connection::Connection(const Protocol& protocol, abi::Buffer buffer, abi::Closure dispatch,
                       Span call_site, Span mixed_site)
    : Backend(call_site),
      protocol_(protocol),
      buffer_(buffer),
      dispatch_(dispatch),
      mixed_site_(mixed_site) {}

Connection::~Connection() {
  // Skipped once the buffer has been handed back, or when a dispatch call did not return normally,
  // because the buffer then belongs to the other side.
  if (owns_buffer_) buffer_.drop(buffer_);
}

// Afterwards the caller is responsible for the buffer: the destructor leaves it alone and begin
// panics.
abi::Buffer Connection::take_buffer() {
  owns_buffer_ = false;
  return buffer_;
}

void Connection::begin(Method method) {
  if (!owns_buffer_) panic("the connection's buffer was already handed back");
  // Resetting the length reuses the storage but overwrites the previous reply, so views into that
  // reply end here.
  buffer_.len = 0;
  const MethodTag& tag = protocol_.tag(method);
  wire::Writer(buffer_).bytes(tag.bytes, tag.len);
}

wire::Reader Connection::send() {
  // The compiler owns the buffer during the call and hands the reply back in it.
  owns_buffer_ = false;
  // The returned buffer may have a different address or capacity, so it replaces the old one
  // before a reader is built on it.
  buffer_ = dispatch_.call(dispatch_.env, buffer_);
  owns_buffer_ = true;
  wire::Reader r(buffer_.data, buffer_.len);
  std::uint8_t result = r.u8();
  // The reader is returned just past the result byte, at the first byte of the method's own reply.
  if (result == kOk) return r;
  if (result != kErr) panic("malformed reply from the compiler");
  // PanicMessage: Option<String>.
  if (r.u8() == kSome) raise_host_failure(Panic::with_owned(std::string(r.str())));
  // Failures the compiler reports go through raise_host_failure, which unwinds without a second
  // report; a malformed result byte above is a panic of this library and takes the reporting path.
  raise_host_failure(Panic::without_text());
}

// Handle 0 stands for the empty stream and goes out as the single byte 1; handle 5 goes out as 0
// followed by the four bytes of the handle.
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
  // The handle is released from its stream as it is written, which is why the span's elements are
  // not const: a stream passed here is spent.
  for (TokenStream& stream : s.streams) w.u32(stream.release());
}

// The field order must match what decode_trees and read_literal expect. A group's stream is
// released into the message, so the tree is modified and must not be sent again.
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
    // The suffix has its own presence byte, so an absent suffix stays distinct from an empty one.
    if (l.has_suffix()) {
      w.u8(kSome);
      w.str(l.suffix());
    } else {
      w.u8(kNone);
    }
    w.u32(l.span().handle);
  }
}

// The symbol and suffix are views into the bytes behind the reader. Callers must keep those bytes
// alive or copy the texts, as literal_from_str does.
Literal Connection::read_literal(wire::Reader& r) {
  std::uint8_t kind = r.u8();
  // Checked before the cast; this relies on ErrWithGuar being the highest enumerator of LitKind.
  if (kind > static_cast<std::uint8_t>(LitKind::ErrWithGuar)) panic("unknown literal kind");
  auto lit_kind = static_cast<LitKind>(kind);
  std::uint8_t hashes = has_hash_count(lit_kind) ? r.u8() : 0;
  std::string_view symbol = r.str();
  bool has_suffix = r.u8() == kSome;
  std::string_view suffix = has_suffix ? r.str() : std::string_view{};
  Span span{r.u32()};
  return Literal::from_host(lit_kind, hashes, symbol, has_suffix, suffix, span);
}

// The trees of a reply in one pass, each handed to `out` as it is read: a type the decoder
// knows, so that nothing between the bytes and the reader's tables is a call.
template <class Out>
void Connection::decode_trees(wire::Reader& r, Out& out) {
  using wire::Reader;
  // The count comes from the message and is not trusted for allocation: a count of 1000 with 70
  // bytes left gives a hint of 10. The 7 bytes are those of a punct, one for the tag and six for
  // its fields.
  const std::uint64_t n = r.usize();
  // A hint only: never more trees than the reply has room for (the shortest takes 7 bytes).
  out.expect(static_cast<std::size_t>(std::min<std::uint64_t>(n, r.rest().size() / 7)));
  // Read through local pointers, kept in registers while the trees are stored; fixed-size
  // fields are taken together: one bounds check for each run of them.
  const std::uint8_t* p = r.position();
  const std::uint8_t* const end = r.end();
  const auto take = [&p, end](std::size_t k) {
    // Compares the bytes left with the bytes wanted, so no pointer past the end is ever formed.
    if (static_cast<std::size_t>(end - p) < k) Reader::truncated();
    const std::uint8_t* at = p;
    p += k;
    return at;
  };
  // Each turn takes at least the tag byte, so a count larger than the trees present runs into the
  // bounds check instead of reading on.
  for (std::uint64_t i = 0; i < n; ++i) {
    switch (*take(1)) {
      case kTreeGroup: {
        const std::uint8_t* head = take(2);  // delimiter, Option tag of the stream
        const std::uint8_t delimiter = head[0];
        if (delimiter > static_cast<std::uint8_t>(Delimiter::None)) panic("unknown delimiter");
        TokenStream stream =
            head[1] == kSome ? TokenStream(Reader::load_u32(take(4))) : TokenStream();
        // Opening, closing and whole-group span, four bytes each. With its tag a group takes 15
        // bytes when the stream is absent and 19 when a handle is present.
        const std::uint8_t* at = take(12);
        const DelimSpan spans{Span{Reader::load_u32(at)}, Span{Reader::load_u32(at + 4)},
                              Span{Reader::load_u32(at + 8)}};
        out.group(static_cast<Delimiter>(delimiter), std::move(stream), spans);
        break;
      }
      case kTreePunct: {
        const std::uint8_t* at = take(6);  // character, joint, span
        const auto ch = static_cast<char>(at[0]);
        if (!is_punct_char(ch)) panic("unknown punctuation character in a reply");
        const Spacing spacing = Reader::as_bool(at[1]) ? Spacing::Joint : Spacing::Alone;
        out.punct(ch, spacing, Span{Reader::load_u32(at + 2)});
        break;
      }
      case kTreeIdent: {
        const std::uint64_t size = Reader::load_u64(take(8));
        // The name and the fixed fields after it (raw, span), with one check.
        const auto left = static_cast<std::uint64_t>(end - p);
        // The first test keeps the subtraction from wrapping, and adding 5 to a huge size could
        // overflow. With 12 bytes left a name of 7 fits exactly; a name of 8 leaves 4 and is
        // refused.
        if (size > left || left - size < 5) Reader::truncated();
        const std::string_view name(reinterpret_cast<const char*>(p), size);
        const std::uint8_t* at = p + size;
        p = at + 5;
        out.ident(name, Reader::as_bool(at[0]), Span{Reader::load_u32(at + 1)});
        break;
      }
      case kTreeLiteral: {
        // read_literal works on the reader, whose position lags behind the local pointer. It is
        // brought up to date before the call and read back after it, or the literal's bytes would
        // be decoded twice or from the wrong place.
        r.move_to(p);
        out.literal(read_literal(r));
        p = r.position();
        break;
      }
      default:
        panic("unknown token tree tag in a reply");
    }
  }
  // Leaves the reader after the last tree, so a caller can go on with whatever follows.
  r.move_to(p);
}

void Connection::read_trees(wire::Reader& r, TreeSink& sink) {
  ToSink out(sink);
  decode_trees(r, out);
}

// ---- Operations -------------------------------------------------------------------------

Span Connection::mixed_site() {
  return mixed_site_;
}

Span Connection::resolved_at(Span span, Span other) {
  return Span{call(Method::SpanResolvedAt, SpanArg{span}, SpanArg{other}).u32()};
}

std::uint32_t Connection::from_str(std::string_view source) {
  wire::Reader r = call(Method::TokenStreamFromStr, source);
  // Under such a protocol the reply opens with a status byte: 0 is followed by the handle,
  // anything else by the error text. Otherwise the handle comes first, and reading a status byte
  // would misalign it.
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

wire::Reader Connection::trees_of(std::uint32_t stream) {
  wire::Reader reply = call(Method::TokenStreamIntoTrees, StreamOwned{stream});
  // The next request reuses the buffer: the rest of the reply moves to the arena in one copy,
  // and the trees' texts are views into that copy.
  const std::string_view kept = arena().copy(reply.rest());
  return wire::Reader(reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size());
}

// Since trees_of has moved the reply out of the message buffer, the sink may make further requests
// on this connection while it receives trees.
void Connection::into_sink(std::uint32_t stream, TreeSink& sink) {
  wire::Reader r = trees_of(stream);
  read_trees(r, sink);
}

// The records serve directly as the decoder's output, so TreeRecords must offer expect, group,
// punct, ident and literal as the two adapters above do.
void Connection::into_records(std::uint32_t stream, TreeRecords& records) {
  wire::Reader r = trees_of(stream);
  decode_trees(r, records);
}

std::vector<TokenTree> Connection::into_trees(std::uint32_t stream) {
  wire::Reader r = trees_of(stream);
  TreeCollector trees;
  decode_trees(r, trees);
  return std::move(trees).take();
}

std::uint32_t Connection::clone(std::uint32_t stream) {
  return call(Method::TokenStreamClone, StreamRef{stream}).u32();
}

bool Connection::is_empty(std::uint32_t stream) {
  return call(Method::TokenStreamIsEmpty, StreamRef{stream}).boolean();
}

std::string Connection::to_string(std::uint32_t stream) {
  // The string is built before the next request can overwrite the reply.
  return std::string(call(Method::TokenStreamToString, StreamRef{stream}).str());
}

void Connection::drop(std::uint32_t stream) {
  call(Method::TokenStreamDrop, StreamOwned{stream});
}

// Escaped here, as the compiler's own client does: no round trip.
Literal Connection::string_literal(std::string_view text) {
  // The scratch string is reused between calls, so the finished text is copied to the arena. For
  // a"b it holds the four characters a\"b, without the enclosing quotes.
  escaped_.clear();
  append_escaped_string(escaped_, text);
  return Literal::from_host(LitKind::Str, 0, arena().copy(escaped_), false, {}, call_site());
}

Literal Connection::literal_from_str(std::string_view text) {
  wire::Reader r = call(Method::LiteralFromStr, text);
  if (r.u8() != 0) panic(std::string("invalid literal: ") + std::string(text));
  const Literal lit = read_literal(r);
  // Both texts still point into the message buffer here, so the literal is rebuilt on arena copies
  // before another request reuses it.
  TextArena& texts = arena();
  return Literal::from_host(lit.kind(), lit.hashes(), texts.copy(lit.symbol()), lit.has_suffix(),
                            texts.copy(lit.suffix()), lit.span());
}

std::optional<std::string_view> Connection::normalize_ident(std::string_view text) {
  wire::Reader r = call(Method::SymbolNormalizeAndValidateIdent, text);
  // A nonzero status means the text is no valid identifier, which is an ordinary answer here and
  // not a panic.
  if (r.u8() != 0) return std::nullopt;
  return arena().copy(r.str());
}

}  // namespace quarvex::host
