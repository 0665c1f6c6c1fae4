// The compiler's token model, as the rest of the library sees it. Tokens are the host's:
// streams are handles into the compiler, and every operation that needs the compiler goes to
// the backend of the call in progress on this thread (host/backend.h). Making trees, reading their
// fields, `Span::call_site` and literal escaping stay local, as in the compiler's own client.
//
// Texts (identifier names, literal symbols) are views into the call's text arena: they are
// valid until the call ends, like every handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quarvex::host {

class TokenTree;
class TreeRecords;

struct Span {
  std::uint32_t handle = 0;

  // The call site of the running expansion (the second span of the call message).
  static Span call_site();
  // The call's mixed-site span (the third): resolves paths like `macro_rules!` hygiene, in
  // the edition of the macro's crate.
  static Span mixed_site();
  // This span's source location with the hygiene (name resolution) of `at`. A round trip.
  Span resolved_at(Span at) const;
  friend bool operator==(Span, Span) = default;
};

enum class Delimiter : std::uint8_t { Parenthesis = 0, Brace = 1, Bracket = 2, None = 3 };
enum class Spacing : std::uint8_t { Alone, Joint };

// Wire order of the compiler's literal kinds.
enum class LitKind : std::uint8_t {
  Byte,
  Char,
  Integer,
  Float,
  Str,
  StrRaw,
  ByteStr,
  ByteStrRaw,
  CStr,
  CStrRaw,
  ErrWithGuar,
};

// An owned stream handle; no handle stands for the empty stream and costs no round trip.
class TokenStream {
 public:
  TokenStream() = default;
  explicit TokenStream(std::uint32_t handle) : handle_(handle) {}
  TokenStream(TokenStream&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
  TokenStream& operator=(TokenStream&& other) noexcept;
  TokenStream(const TokenStream&) = delete;
  TokenStream& operator=(const TokenStream&) = delete;
  // Inline, because nearly every stream destroyed has given its handle away already.
  ~TokenStream() {
    if (handle_ != 0) drop();
  }

  // Parses source text into tokens (spans: the call site).
  static TokenStream from_str(std::string_view source);
  // One stream of the given trees, in order; the trees are consumed. One round trip.
  static TokenStream from_trees(std::span<TokenTree> trees);

  // Appends trees, then streams, keeping order (one round trip each, none when nothing to add).
  void append(std::span<TokenTree> trees);
  void append(TokenStream&& stream);
  // This stream's trees with `trees` placed before its tree number `at`, as a new stream; both
  // are consumed. Two round trips.
  TokenStream with_trees_at(std::size_t at, std::span<TokenTree> trees) &&;

  // The trees of the stream in order; consumes it. One round trip (none for no handle).
  std::vector<TokenTree> into_trees() &&;
  // The same trees appended to `records` in one call of the backend.
  void into_records(TreeRecords& records) &&;
  TokenStream clone() const;
  bool is_empty() const;
  std::string to_string() const;

  std::uint32_t handle() const { return handle_; }
  // Gives up ownership without dropping (the handle was sent by value).
  std::uint32_t release() { return std::exchange(handle_, 0); }

 private:
  void drop() noexcept;

  std::uint32_t handle_ = 0;
};

struct DelimSpan {
  Span open, close, entire;
};

class Group {
 public:
  // A new group: all three spans are the call site.
  Group(Delimiter delimiter, TokenStream stream);
  Group(Delimiter delimiter, TokenStream stream, DelimSpan spans)
      : delimiter_(delimiter), stream_(std::move(stream)), spans_(spans) {}

  Delimiter delimiter() const { return delimiter_; }
  const TokenStream& stream() const { return stream_; }
  TokenStream& stream() { return stream_; }
  TokenStream take_stream() { return std::move(stream_); }
  Span span() const { return spans_.entire; }
  Span span_open() const { return spans_.open; }
  Span span_close() const { return spans_.close; }
  const DelimSpan& delim_span() const { return spans_; }
  // Sets the opening, closing and whole span.
  void set_span(Span span) { spans_ = {span, span, span}; }

 private:
  Delimiter delimiter_;
  TokenStream stream_;
  DelimSpan spans_;
};

// The characters a Punct may hold, as one bit each: replies are checked tree by tree, inline.
struct PunctChars {
  std::uint64_t bits[4] = {};
  constexpr PunctChars() {
    for (char c : std::string_view("!#$%&'*+,-./:;<=>?@^|~")) {
      const auto u = static_cast<unsigned char>(c);
      bits[u >> 6] |= std::uint64_t{1} << (u & 63);
    }
  }
};
inline constexpr PunctChars kPunctCharBits;

// Whether `ch` is one of the characters a Punct may hold.
inline bool is_punct_char(char ch) {
  const auto u = static_cast<unsigned char>(ch);
  return ((kPunctCharBits.bits[u >> 6] >> (u & 63)) & 1) != 0;
}

class Punct {
 public:
  // Only ! # $ % & ' * + , - . / : ; < = > ? @ ^ | ~ are punctuation; anything else panics.
  Punct(char ch, Spacing spacing);
  Punct(char ch, Spacing spacing, Span span) : ch_(ch), spacing_(spacing), span_(span) {}

  char as_char() const { return ch_; }
  Spacing spacing() const { return spacing_; }
  Span span() const { return span_; }
  void set_span(Span span) { span_ = span; }

 private:
  char ch_;
  Spacing spacing_;
  Span span_;
};

// The text of an identifier that the library spells itself, checked when the library is
// compiled (an ASCII identifier): no check and no copy when the identifier is made.
class StaticIdentText {
 public:
  consteval StaticIdentText(const char* text) : text_(text) {
    const auto start = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    if (text_.empty() || !start(text_[0])) throw "not an identifier";
    for (char c : text_) {
      if (!start(c) && !(c >= '0' && c <= '9')) throw "not an identifier";
    }
  }
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

class Ident {
 public:
  // Any identifier, keywords and `_` included; an invalid one panics. Non-ASCII text is
  // checked (and normalised) by the compiler.
  Ident(std::string_view text, Span span);
  // An identifier the library spells itself: no round trip, check or copy.
  static Ident known(StaticIdentText text, Span span) { return Ident(text.text(), false, span); }
  // A raw identifier; refuses `_`, `super`, `self`, `Self`, `crate`.
  static Ident new_raw(std::string_view text, Span span);
  // Trusted constructor for trees that came from the compiler.
  static Ident from_host(std::string_view text, bool is_raw, Span span) {
    return Ident(text, is_raw, span);
  }

  // The name without `r#`.
  std::string_view name() const { return name_; }
  bool is_raw() const { return is_raw_; }
  // The text as the compiler prints it: `r#` first when raw.
  std::string to_string() const;
  // Compares with a text as printed (so `r#fn` never equals "fn").
  bool operator==(std::string_view text) const {
    if (is_raw_) {
      return text.size() == name_.size() + 2 && text.substr(0, 2) == "r#" &&
             text.substr(2) == name_;
    }
    // The first byte rejects most of the keywords a peek tries, before any memcmp.
    return name_.size() == text.size() && (text.empty() || name_[0] == text[0]) && name_ == text;
  }
  Span span() const { return span_; }
  void set_span(Span span) { span_ = span; }

 private:
  Ident(std::string_view name, bool is_raw, Span span)
      : name_(name), is_raw_(is_raw), span_(span) {}
  std::string_view name_;
  bool is_raw_;
  Span span_;
};

class Literal {
 public:
  // A string literal of `text`, escaped as the compiler's client escapes it; call-site span.
  // No round trip over the bridge.
  static Literal string(std::string_view text);
  // The same for a text known to escape nothing (printable ASCII without `\` or `"`): it is
  // its own escaped form, and nothing reads it again.
  static Literal plain_string(std::string_view text);
  static Literal i64_unsuffixed(std::int64_t value);
  // Parses one literal from text (a round trip); panics if the text is not a literal.
  static Literal from_str(std::string_view text);
  static Literal from_host(LitKind kind, std::uint8_t hashes, std::string_view symbol,
                           bool has_suffix, std::string_view suffix, Span span) {
    return Literal(kind, hashes, symbol, has_suffix, suffix, span);
  }
  // `read` as a literal that the host keeps as it read it, under handle `original`: sent
  // back, it is the host's own literal again (with the span it has then), whatever its text.
  static Literal kept_by_host(Literal read, std::uint32_t original) {
    read.original_ = original;
    return read;
  }

  LitKind kind() const { return kind_; }
  // Number of `#` of a raw string literal.
  std::uint8_t hashes() const { return hashes_; }
  // The literal's text without quotes, prefix, `#`s or suffix, still escaped.
  std::string_view symbol() const { return symbol_; }
  bool has_suffix() const { return has_suffix_; }
  std::string_view suffix() const { return suffix_; }
  // The literal as it reads in source.
  std::string to_string() const;
  Span span() const { return span_; }
  void set_span(Span span) { span_ = span; }
  // The host's handle of the literal this one was read as; 0 for one made here, or read from
  // a host that keeps none.
  std::uint32_t original() const { return original_; }

 private:
  Literal(LitKind kind, std::uint8_t hashes, std::string_view symbol, bool has_suffix,
          std::string_view suffix, Span span)
      : kind_(kind),
        hashes_(hashes),
        has_suffix_(has_suffix),
        symbol_(symbol),
        suffix_(suffix),
        span_(span) {}
  LitKind kind_;
  std::uint8_t hashes_;
  bool has_suffix_;
  std::uint32_t original_ = 0;
  std::string_view symbol_;
  std::string_view suffix_;
  Span span_;
};

class TokenTree {
 public:
  TokenTree(Group g) : v_(std::move(g)) {}
  TokenTree(Punct p) : v_(p) {}
  TokenTree(Ident i) : v_(i) {}
  TokenTree(Literal l) : v_(l) {}

  bool is_group() const { return v_.index() == 0; }
  bool is_punct() const { return v_.index() == 1; }
  bool is_ident() const { return v_.index() == 2; }
  bool is_literal() const { return v_.index() == 3; }
  const Group& group() const { return std::get<Group>(v_); }
  Group& group() { return std::get<Group>(v_); }
  const Punct& punct() const { return std::get<Punct>(v_); }
  const Ident& ident() const { return std::get<Ident>(v_); }
  const Literal& literal() const { return std::get<Literal>(v_); }

  // For a group its whole span.
  Span span() const;
  // For a group all three spans.
  void set_span(Span span);

 private:
  std::variant<Group, Punct, Ident, Literal> v_;
};

// True while a call of the run function is in progress on this thread.
bool is_available();

}  // namespace quarvex::host
