/*
 * Gives the token types their behaviour by forwarding to the current backend, which does the work
 * on streams and spans through handles. A stream with handle 0 is empty, and questions about it
 * are answered here without a request. Operations that consume a stream release its handle first,
 * so that the object no longer owns what the backend takes over. Identifiers are checked when they
 * are built, and a bad one panics. Literals are kept in parts and put together again as source
 * text on demand.
 */
#include "host/token_model.h"

#include <charconv>

#include "host/backend.h"
#include "host/panic.h"

namespace quarvex::host {
namespace {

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

// The empty test comes first because `text[0]` needs a character. `x1` and `_` pass; `1x` fails on
// its first character.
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
  Backend& host = backend();
  // `$crate` fails the identifier test on its dollar sign, so it is admitted by name. The arena
  // copy frees the returned view from the lifetime of the caller's text.
  if (is_ascii_ident(text) || text == "$crate") return host.arena().copy(text);
  // ASCII text that gets here, such as `1x`, has already failed and panics without a request. A
  // non-ASCII text panics only when the backend returns no normalised form.
  if (!is_ascii(text)) {
    if (auto normalized = host.normalize_ident(text)) return *normalized;
  }
  panic(std::string("`").append(text).append("` is not a valid identifier"));
}

}  // namespace

Span Span::call_site() {
  return backend().call_site();
}

Span Span::mixed_site() {
  return backend().mixed_site();
}

Span Span::resolved_at(Span at) const {
  return backend().resolved_at(*this, at);
}

// ---- TokenStream -------------------------------------------------------------------------

TokenStream& TokenStream::operator=(TokenStream&& other) noexcept {
  // Without this test, self-assignment would drop the very handle that the stream goes on holding.
  if (this != &other) {
    TokenStream previous(handle_);  // dropped at the end of this scope
    handle_ = other.release();
  }
  return *this;
}

void TokenStream::drop() noexcept {
  Backend* host = current_backend();
  if (host == nullptr) return;  // the call is over: the compiler has freed its handles
  try {
    host->drop(handle_);
  } catch (...) {
    // A failed drop leaves nothing to undo; a destructor must not unwind.
  }
}

TokenStream TokenStream::from_str(std::string_view source) {
  return TokenStream(backend().from_str(source));
}

TokenStream TokenStream::from_trees(std::span<TokenTree> trees) {
  TokenStream stream;
  // The new stream has no handle, so the trees are joined to base 0; with no trees it stays empty
  // and nothing is sent.
  stream.append(trees);
  return stream;
}

void TokenStream::append(std::span<TokenTree> trees) {
  if (trees.empty()) return;
  // The base goes by value: it is the compiler's from here on.
  handle_ = backend().concat_trees(release(), trees);
}

void TokenStream::append(TokenStream&& stream) {
  if (stream.handle_ == 0) return;
  // With nothing to join to, taking over the other stream's handle is enough and saves a request.
  if (handle_ == 0) {
    handle_ = stream.release();
    return;
  }
  handle_ = backend().concat_streams(release(), std::span<TokenStream>(&stream, 1));
}

TokenStream TokenStream::with_trees_at(std::size_t at, std::span<TokenTree> trees) && {
  // An empty stream has one valid position, 0, and inserting there is the same as building a
  // stream from the trees.
  if (handle_ == 0) {
    if (at != 0) panic("trees inserted past the end of a stream");
    return from_trees(trees);
  }
  if (trees.empty()) return std::move(*this);
  return TokenStream(backend().splice_trees(release(), at, trees));
}

std::vector<TokenTree> TokenStream::into_trees() && {
  if (handle_ == 0) return {};
  return backend().into_trees(release());
}

void TokenStream::into_records(TreeRecords& records) && {
  // For an empty stream `records` is left as the caller passed it.
  if (handle_ == 0) return;
  backend().into_records(release(), records);
}

TokenStream TokenStream::clone() const {
  if (handle_ == 0) return {};
  // The copy needs a handle of its own: two streams sharing one would both drop it.
  return TokenStream(backend().clone(handle_));
}

bool TokenStream::is_empty() const {
  if (handle_ == 0) return true;
  return backend().is_empty(handle_);
}

std::string TokenStream::to_string() const {
  if (handle_ == 0) return {};
  return backend().to_string(handle_);
}

// ---- Trees -------------------------------------------------------------------------------

Group::Group(Delimiter delimiter, TokenStream stream)
    : delimiter_(delimiter), stream_(std::move(stream)) {
  // Fetched once and used for all three of the group's spans.
  Span call_site = Span::call_site();
  spans_ = {call_site, call_site, call_site};
}

Punct::Punct(char ch, Spacing spacing) : ch_(ch), spacing_(spacing) {
  if (!is_punct_char(ch)) {
    panic(std::string("unsupported character `").append(1, ch).append("`"));
  }
  span_ = Span::call_site();
}

Ident::Ident(std::string_view text, Span span)
    : name_(validated_ident(text)), is_raw_(false), span_(span) {}

Ident Ident::new_raw(std::string_view text, Span span) {
  // These words have no raw form in Rust, yet `validated_ident` would accept each of them, so they
  // must be refused before it runs.
  if (text == "_" || text == "super" || text == "self" || text == "Self" || text == "crate" ||
      text == "$crate") {
    panic(std::string("`").append(text).append("` cannot be a raw identifier"));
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
  return backend().string_literal(text);
}

Literal Literal::plain_string(std::string_view text) {
  return backend().plain_string_literal(text);
}

Literal Literal::i64_unsuffixed(std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
  // of room and `ec` needs no check.
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  Backend& host = backend();
  // `digits` dies with this function, hence the arena copy. A negative value keeps its minus sign
  // inside the symbol.
  return Literal(LitKind::Integer, 0, host.arena().copy(std::string_view(digits, end - digits)),
                 false, {}, host.call_site());
}

Literal Literal::from_str(std::string_view text) {
  return backend().literal_from_str(text);
}

std::string Literal::to_string() const {
  // Views, not strings: assigning literals to std::string made g++ -O3 warn (-Wrestrict).
  std::string_view quote;
  std::string_view prefix;
  const std::string hashes(hashes_, '#');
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
      // These kinds leave prefix and quote empty, so the symbol stands bare: `1` with suffix `u8`
      // gives `1u8`.
      break;
  }
  std::string text;
  text.reserve(2 * (quote.size() + hashes.size()) + prefix.size() + symbol_.size() +
               suffix_.size());
  // The symbol goes in as stored, with no escaping here. A raw string with two hashes and symbol
  // `a"b` becomes `r##"a"b"##`, 10 characters: 2 * (1 + 2) + 1 + 3, as reserved above.
  text.append(prefix).append(hashes).append(quote).append(symbol_).append(quote).append(hashes);
  if (has_suffix_) text.append(suffix_);
  return text;
}

Span TokenTree::span() const {
  return std::visit([](const auto& t) { return t.span(); }, v_);
}

void TokenTree::set_span(Span span) {
  // The tree is visited by reference, so the span changes in the held token and not in a copy.
  std::visit([span](auto& t) { t.set_span(span); }, v_);
}

}  // namespace quarvex::host
