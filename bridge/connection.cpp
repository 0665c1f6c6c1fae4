#include "bridge/connection.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "host/literal_escape.h"
#include "host/panic.h"
#include "host/tree_records.h"

namespace quarvex::host {
namespace {

enum : std::uint8_t { kTreeGroup = 0, kTreePunct = 1, kTreeIdent = 2, kTreeLiteral = 3 };
enum : std::uint8_t { kSome = 0, kNone = 1 };
enum : std::uint8_t { kOk = 0, kErr = 1 };

bool has_hash_count(LitKind kind) {
  return kind == LitKind::StrRaw || kind == LitKind::ByteStrRaw || kind == LitKind::CStrRaw;
}

// The trees of a reply kept in a vector, for into_trees.
class TreeCollector {
 public:
  void expect(std::size_t count) { trees_.reserve(count); }
  void group(Delimiter delimiter, std::uint32_t stream, const DelimSpan& spans) {
    trees_.emplace_back(Group(delimiter, TokenStream(stream), spans));
  }
  void punct(char ch, Spacing spacing, Span span) { trees_.emplace_back(Punct(ch, spacing, span)); }
  void ident(std::string_view name, bool is_raw, Span span) {
    trees_.emplace_back(Ident::from_host(name, is_raw, span));
  }
  void literal(const Literal& literal) { trees_.emplace_back(literal); }
  std::vector<TokenTree> take() && { return std::move(trees_); }

 private:
  std::vector<TokenTree> trees_;
};

// Where a reply's trees lie in its bytes, when every tree is in the form this client would
// write it back (so the bytes can go back as they are): the count, the offset after tree
// number `at`, and the end of the last tree.
struct TreeBytes {
  std::uint64_t count = 0;
  std::size_t split = 0;
  std::size_t end = 0;
};

// Steps through the trees of a reply's bytes.
class TreeScan {
 public:
  explicit TreeScan(std::string_view reply)
      : begin_(reinterpret_cast<const std::uint8_t*>(reply.data())),
        p_(begin_),
        end_(begin_ + reply.size()) {}

  std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }

  bool count(std::uint64_t& n) {
    if (!has(8)) return false;
    n = wire::load_le<std::uint64_t>(p_);
    p_ += 8;
    return true;
  }

  // Steps over one tree; false when it is not in the encoder's form or runs past the end.
  bool tree() {
    if (!has(1)) return false;
    switch (*p_++) {
      case kTreeGroup: {
        if (!has(2) || p_[0] > static_cast<std::uint8_t>(Delimiter::None)) return false;
        const std::uint8_t option = p_[1];
        p_ += 2;
        if (option == kSome) {
          if (!has(4) || wire::Reader::load_u32(p_) == 0) return false;
          p_ += 4;
        } else if (option != kNone) {
          return false;
        }
        return skip(12);  // the three spans
      }
      case kTreePunct:
        if (!has(6) || !is_punct_char(static_cast<char>(p_[0])) || !is_bool(p_[1])) return false;
        p_ += 6;
        return true;
      case kTreeIdent:
        if (!str() || !has(5) || !is_bool(p_[0])) return false;
        p_ += 5;
        return true;
      case kTreeLiteral: {
        if (!has(1) || p_[0] > static_cast<std::uint8_t>(LitKind::ErrWithGuar)) return false;
        const bool hashes = has_hash_count(static_cast<LitKind>(p_[0]));
        if (!skip(hashes ? 2 : 1) || !str() || !has(1)) return false;
        const std::uint8_t suffix = *p_++;
        if (suffix == kSome) {
          if (!str()) return false;
        } else if (suffix != kNone) {
          return false;
        }
        return skip(4);
      }
      default:
        return false;
    }
  }

 private:
  bool has(std::size_t n) const { return static_cast<std::size_t>(end_ - p_) >= n; }
  static bool is_bool(std::uint8_t b) { return b <= 1; }
  bool skip(std::size_t n) {
    if (!has(n)) return false;
    p_ += n;
    return true;
  }
  bool str() {
    std::uint64_t n;
    if (!count(n) || n > static_cast<std::uint64_t>(end_ - p_)) return false;
    p_ += n;
    return true;
  }

  const std::uint8_t* begin_;
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// Walks the trees of a reply (a count, then the trees), checking each as the decoder does and
// requiring the forms the encoder writes (option tags 0 or 1, a stream handle never 0).
// Nothing when a tree is out of the ordinary or `at` lies past the last tree: the caller
// decodes such a reply the usual way, which fails or passes it as any other reply.
std::optional<TreeBytes> canonical_trees(std::string_view reply, std::size_t at) {
  TreeScan scan(reply);
  TreeBytes trees;
  if (!scan.count(trees.count) || at > trees.count) return std::nullopt;
  std::uint64_t i = 0;
  for (; i < at; ++i) {
    if (!scan.tree()) return std::nullopt;
  }
  trees.split = scan.offset();
  for (; i < trees.count; ++i) {
    if (!scan.tree()) return std::nullopt;
  }
  trees.end = scan.offset();
  return trees;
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
  // Both bytes copied at once, the length counting only those of the tag.
  wire::Writer w(buffer_);
  std::memcpy(w.room(sizeof tag.bytes), tag.bytes, sizeof tag.bytes);
  buffer_.len += tag.len;
}

wire::Reader Connection::send() {
  // The compiler owns the buffer during the call and hands the reply back in it.
  owns_buffer_ = false;
  buffer_ = dispatch_.call(dispatch_.env, buffer_);
  owns_buffer_ = true;
  wire::Reader r(buffer_.data, buffer_.len);
  if (r.u8() != kOk) raise_failure_reply(buffer_);
  return r;
}

void Connection::raise_failure_reply(const abi::Buffer& reply) {
  wire::Reader r(reply.data, reply.len);
  if (r.u8() != kErr) panic("malformed reply from the compiler");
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

namespace {

// The most bytes `tree` takes on the wire.
std::size_t encoded_size(const TokenTree& tree) {
  constexpr std::size_t kStr = 8;  // a text's length
  if (tree.is_group()) return 3 + 4 * 4;
  if (tree.is_punct()) return 3 + 4;
  if (tree.is_ident()) return 1 + kStr + tree.ident().name().size() + 1 + 4;
  const Literal& l = tree.literal();
  return 3 + kStr + l.symbol().size() + 1 + kStr + l.suffix().size() + 4;
}

std::size_t encoded_size(std::span<TokenTree> trees) {
  std::size_t n = 0;
  for (const TokenTree& tree : trees) n += encoded_size(tree);
  return n;
}

// Writes `tree` into room made for it; a group's stream is the compiler's from here on.
void put_tree(wire::Fields& f, TokenTree& tree) {
  if (tree.is_group()) {
    Group& g = tree.group();
    f.u8(kTreeGroup);
    f.u8(static_cast<std::uint8_t>(g.delimiter()));
    if (const std::uint32_t stream = g.stream().release(); stream == 0) {
      f.u8(kNone);
    } else {
      f.u8(kSome);
      f.u32(stream);
    }
    f.u32(g.span_open().handle);
    f.u32(g.span_close().handle);
    f.u32(g.span().handle);
  } else if (tree.is_punct()) {
    const Punct& p = tree.punct();
    f.u8(kTreePunct);
    f.u8(static_cast<std::uint8_t>(p.as_char()));
    f.boolean(p.spacing() == Spacing::Joint);
    f.u32(p.span().handle);
  } else if (tree.is_ident()) {
    const Ident& i = tree.ident();
    f.u8(kTreeIdent);
    f.str(i.name());
    f.boolean(i.is_raw());
    f.u32(i.span().handle);
  } else {
    const Literal& l = tree.literal();
    f.u8(kTreeLiteral);
    f.u8(static_cast<std::uint8_t>(l.kind()));
    if (has_hash_count(l.kind())) f.u8(l.hashes());
    f.str(l.symbol());
    if (l.has_suffix()) {
      f.u8(kSome);
      f.str(l.suffix());
    } else {
      f.u8(kNone);
    }
    f.u32(l.span().handle);
  }
}

}  // namespace

// The trees are written in one run of fields, after one check for their largest size.
void Connection::encode(wire::Writer& w, TreesArg t) {
  wire::Fields f{w.room(8 + encoded_size(t.trees))};
  f.usize(t.trees.size());
  for (TokenTree& tree : t.trees) put_tree(f, tree);
  w.commit(f.at);
}

void Connection::encode(wire::Writer& w, StreamsArg s) {
  w.usize(s.streams.size());
  for (TokenStream& stream : s.streams) w.u32(stream.release());
}

void Connection::encode(wire::Writer& w, TokenTree& tree) {
  wire::Fields f{w.room(encoded_size(tree))};
  put_tree(f, tree);
  w.commit(f.at);
}

namespace {

// Steps over `k` bytes of a reply read through local pointers (`p` moves on); fixed-size fields
// are taken together: one bounds check for each run of them.
[[gnu::always_inline]] inline const std::uint8_t* take(const std::uint8_t*& p,
                                                       const std::uint8_t* end, std::size_t k) {
  if (static_cast<std::size_t>(end - p) < k) wire::Reader::truncated();
  const std::uint8_t* at = p;
  p += k;
  return at;
}

[[gnu::always_inline]] inline std::string_view take_str(const std::uint8_t*& p,
                                                        const std::uint8_t* end) {
  const std::uint64_t size = wire::Reader::load_u64(take(p, end, 8));
  if (size > static_cast<std::uint64_t>(end - p)) wire::Reader::truncated();
  return std::string_view(reinterpret_cast<const char*>(take(p, end, size)), size);
}

// A literal's fields after its tag.
[[gnu::always_inline]] inline Literal take_literal(const std::uint8_t*& p,
                                                   const std::uint8_t* end) {
  const std::uint8_t kind = *take(p, end, 1);
  if (kind > static_cast<std::uint8_t>(LitKind::ErrWithGuar)) panic("unknown literal kind");
  const auto lit_kind = static_cast<LitKind>(kind);
  const std::uint8_t hashes = has_hash_count(lit_kind) ? *take(p, end, 1) : 0;
  const std::string_view symbol = take_str(p, end);
  const bool has_suffix = *take(p, end, 1) == kSome;
  const std::string_view suffix = has_suffix ? take_str(p, end) : std::string_view{};
  const Span span{wire::Reader::load_u32(take(p, end, 4))};
  return Literal::from_host(lit_kind, hashes, symbol, has_suffix, suffix, span);
}

}  // namespace

Literal Connection::read_literal(wire::Reader& r) {
  const std::uint8_t* p = r.position();
  const Literal literal = take_literal(p, r.end());
  r.move_to(p);
  return literal;
}

// The trees of a reply in one pass, each handed to `out` as it is read: a type the decoder
// knows, so that nothing between the bytes and the reader's tables is a call.
template <class Out>
void Connection::decode_trees(wire::Reader& r, Out& out) {
  using wire::Reader;
  const std::uint64_t n = r.usize();
  // A hint only: never more trees than the reply has room for (the shortest takes 7 bytes).
  out.expect(static_cast<std::size_t>(std::min<std::uint64_t>(n, r.rest().size() / 7)));
  // Read through local pointers, kept in registers while the trees are stored.
  const std::uint8_t* p = r.position();
  const std::uint8_t* const end = r.end();
  for (std::uint64_t i = 0; i < n; ++i) {
    switch (*take(p, end, 1)) {
      case kTreeGroup: {
        const std::uint8_t* head = take(p, end, 2);  // delimiter, Option tag of the stream
        const std::uint8_t delimiter = head[0];
        if (delimiter > static_cast<std::uint8_t>(Delimiter::None)) panic("unknown delimiter");
        // The handle as it is (0 for none): each reader makes its stream of it.
        const std::uint32_t stream = head[1] == kSome ? Reader::load_u32(take(p, end, 4)) : 0;
        const std::uint8_t* at = take(p, end, 12);
        const DelimSpan spans{Span{Reader::load_u32(at)}, Span{Reader::load_u32(at + 4)},
                              Span{Reader::load_u32(at + 8)}};
        out.group(static_cast<Delimiter>(delimiter), stream, spans);
        break;
      }
      case kTreePunct: {
        const std::uint8_t* at = take(p, end, 6);  // character, joint, span
        const auto ch = static_cast<char>(at[0]);
        if (!is_punct_char(ch)) panic("unknown punctuation character in a reply");
        const Spacing spacing = Reader::as_bool(at[1]) ? Spacing::Joint : Spacing::Alone;
        out.punct(ch, spacing, Span{Reader::load_u32(at + 2)});
        break;
      }
      case kTreeIdent: {
        const std::uint64_t size = Reader::load_u64(take(p, end, 8));
        // The name and the fixed fields after it (raw, span), with one check.
        const auto left = static_cast<std::uint64_t>(end - p);
        if (size > left || left - size < 5) Reader::truncated();
        const std::string_view name(reinterpret_cast<const char*>(p), size);
        const std::uint8_t* at = p + size;
        p = at + 5;
        out.ident(name, Reader::as_bool(at[0]), Span{Reader::load_u32(at + 1)});
        break;
      }
      case kTreeLiteral:
        out.literal(take_literal(p, end));
        break;
      default:
        panic("unknown token tree tag in a reply");
    }
  }
  r.move_to(p);
}

// ---- Operations -------------------------------------------------------------------------

Span Connection::mixed_site() {
  return mixed_site_;
}

Span Connection::resolved_at(Span span, Span other) {
  const Span resolved{call(Method::SpanResolvedAt, SpanArg{span}, SpanArg{other}).u32()};
  // rust-analyzer's token-id span mode answers every `resolved_at` with the call site, which
  // would move each error onto the attribute; that mode has no hygiene to give, so the
  // location is kept there. The compiler interns spans, so equal handles are equal spans; on
  // rustc the result keeps the location (and differs from the call site in its context), so
  // this never applies.
  const bool collapsed = resolved == call_site() && span != call_site();
  return collapsed ? span : resolved;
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

wire::Reader Connection::trees_of(std::uint32_t stream) {
  wire::Reader reply = call(Method::TokenStreamIntoTrees, StreamOwned{stream});
  // The next request reuses the buffer: the rest of the reply moves to the arena in one copy,
  // and the trees' texts are views into that copy.
  const std::string_view kept = arena().copy(reply.rest());
  return wire::Reader(reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size());
}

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

std::uint32_t Connection::splice_trees(std::uint32_t stream, std::size_t at,
                                       std::span<TokenTree> trees) {
  // The request reuses the buffer: trees_of has moved the reply's trees to the arena.
  wire::Reader r = trees_of(stream);
  const std::string_view kept = r.rest();
  const std::optional<TreeBytes> found = canonical_trees(kept, at);
  if (!found) {
    TreeCollector collector;
    decode_trees(r, collector);
    return concat_with_trees_at(std::move(collector).take(), at, trees);
  }
  // The reply's trees go back byte for byte as this client would encode them, the new trees
  // between: the same request as decoding them and sending them all, without the trees.
  begin(Method::TokenStreamConcatTrees);
  wire::Writer w(buffer_);
  const std::string_view before = kept.substr(8, found->split - 8);
  const std::string_view after = kept.substr(found->split, found->end - found->split);
  wire::Fields f{w.room(1 + 8 + before.size() + encoded_size(trees) + after.size())};
  if (!protocol_.reversed_arguments) f.u8(kNone);
  f.usize(found->count + trees.size());
  f.bytes(before);
  for (TokenTree& tree : trees) put_tree(f, tree);
  f.bytes(after);
  if (protocol_.reversed_arguments) f.u8(kNone);
  w.commit(f.at);
  return send().u32();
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
  if (escapes_nothing(text)) return plain_string_literal(text);
  escaped_.clear();
  append_escaped_string(escaped_, text);
  return Literal::from_host(LitKind::Str, 0, arena().copy(escaped_), false, {}, call_site());
}

Literal Connection::plain_string_literal(std::string_view text) {
  return Literal::from_host(LitKind::Str, 0, arena().copy(text), false, {}, call_site());
}

Literal Connection::literal_from_str(std::string_view text) {
  wire::Reader r = call(Method::LiteralFromStr, text);
  if (r.u8() != 0) panic(std::string("invalid literal: ") + std::string(text));
  const Literal lit = read_literal(r);
  TextArena& texts = arena();
  return Literal::from_host(lit.kind(), lit.hashes(), texts.copy(lit.symbol()), lit.has_suffix(),
                            texts.copy(lit.suffix()), lit.span());
}

std::optional<std::string_view> Connection::normalize_ident(std::string_view text) {
  wire::Reader r = call(Method::SymbolNormalizeAndValidateIdent, text);
  if (r.u8() != 0) return std::nullopt;
  return arena().copy(r.str());
}

}  // namespace quarvex::host
