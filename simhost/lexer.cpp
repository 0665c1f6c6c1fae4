/*
 * Turns Rust source text into token trees in two stages. `lex` has a `Scanner` decode the text and
 * cut it into a flat list of raw tokens, then a `TreeBuilder` pairs the delimiters into groups and
 * expands lifetimes and doc comments into several trees. The scanner moves by character and
 * converts to byte offsets when a token or an error is complete. Both stages stop at the first
 * error, and the result then holds no trees. `lex_literal` takes the same path and uses the byte
 * spans to make sure that the literal fills its text.
 */
#include "simhost/lexer.h"

#include <vector>

#include "simhost/char_classes.h"

namespace quarvex::simhost {
namespace {

// One past the last Unicode code point, 0x10FFFF, so no decoded character can equal it.
constexpr char32_t kEof = 0x110000;

// One token before delimiters are matched into groups.
struct RawToken {
  enum class Kind : std::uint8_t { Open, Close, Punct, Ident, Lifetime, Literal, DocComment };
  Kind kind;
  // Byte offsets into the text, with `hi` one past the token's last byte.
  std::uint32_t lo, hi;
  // Also true after an ordinary comment. The builder reads it to decide whether two punctuation
  // characters are joint.
  bool preceded_by_whitespace;
  Delimiter delimiter = Delimiter::None;
  char ch = 0;
  std::string text;  // ident or lifetime name, literal symbol, doc comment text
  bool raw = false;
  bool inner = false;  // doc comment style
  LitKind lit_kind = LitKind::Integer;
  // One byte is enough because `scan_raw_string` refuses more than 255.
  std::uint8_t hashes = 0;
  bool has_suffix = false;
  std::string suffix;
};

// The range is in bytes without a file; `lex` adds the file or puts the override span in its
// place.
struct ScanError {
  std::string message;
  std::uint32_t lo, hi;
};

bool is_raw_forbidden(std::string_view name) {
  return name == "_" || name == "crate" || name == "self" || name == "super" || name == "Self";
}

bool is_dec_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
bool is_hex_digit(char32_t c) {
  return is_dec_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Turns text into raw tokens, skipping whitespace and ordinary comments.
class Scanner {
 public:
  // Keeps a view of the text and a reference to the options, so both must outlive the scanner.
  Scanner(std::string_view text, const LexOptions& options) : text_(text), options_(options) {}

  // Decodes the whole text first so that lookahead is by character; false on bad UTF-8.
  bool decode() {
    // `decode_utf8` sets `len` to the size of the character it read, and the loop advances by
    // that.
    for (std::size_t pos = 0, len = 0; pos < text_.size(); pos += len) {
      std::optional<char32_t> c = decode_utf8(text_, pos, len);
      if (!c) {
        // The error covers one byte: a bad sequence that starts at byte 5 is reported as 5..6.
        error_ = ScanError{"stream did not contain valid UTF-8", static_cast<std::uint32_t>(pos),
                           static_cast<std::uint32_t>(pos + 1)};
        return false;
      }
      chars_.push_back(*c);
      offsets_.push_back(static_cast<std::uint32_t>(pos));
    }
    // The extra entry gives the last character an end. For `é=` the offsets are 0, 2, 3, so the
    // `=` covers bytes 2..3.
    offsets_.push_back(static_cast<std::uint32_t>(text_.size()));
    return true;
  }

  // Scans every token; false (with error()) on a lexing error.
  bool scan(std::vector<RawToken>& out) {
    while (true) {
      bool whitespace = skip_trivia();
      // An unterminated comment is reported through `error_` and not by the return value. It also
      // runs to the end of the text, so without this test first the scan would end as a success.
      if (error_) return false;
      if (peek() == kEof) return true;
      RawToken token{};
      token.preceded_by_whitespace = whitespace;
      // Taken after the trivia, so a token's span does not include the space or comments before
      // it.
      std::size_t start = index_;
      if (!scan_token(token)) return false;
      token.lo = offsets_[start];
      token.hi = offsets_[index_];
      out.push_back(std::move(token));
    }
  }

  const std::optional<ScanError>& error() const { return error_; }

 private:
  // Reading past the end yields `kEof`, which lets callers look several characters ahead without a
  // bounds check.
  char32_t peek(std::size_t ahead = 0) const {
    return index_ + ahead < chars_.size() ? chars_[index_ + ahead] : kEof;
  }
  // Does not stop at the end. Callers look at the characters first, because an index beyond the
  // end would have no entry in `offsets_`.
  void bump(std::size_t n = 1) { index_ += n; }
  std::string_view slice(std::size_t from, std::size_t to) const {
    return text_.substr(offsets_[from], offsets_[to] - offsets_[from]);
  }
  bool fail(std::string message, std::size_t from, std::size_t to) {
    // `from` and `to` are character indexes. Taking the larger one keeps the range from ending
    // before it starts.
    error_ = ScanError{std::move(message), offsets_[from], offsets_[std::max(to, from)]};
    return false;
  }
  bool fail_here(std::string message, std::size_t from) {
    return fail(std::move(message), from, index_);
  }

  // Skips whitespace and non-doc comments; true when anything was skipped.
  bool skip_trivia() {
    // Goes round until neither whitespace nor an ordinary comment is next. A line comment stops
    // before its newline, which the next round skips as whitespace. Doc comments are left in place
    // because they become tokens.
    bool skipped = false;
    while (true) {
      char32_t c = peek();
      if (c != kEof && is_rust_whitespace(c)) {
        bump();
      } else if (c == '/' && peek(1) == '/' && !is_line_doc()) {
        while (peek() != kEof && peek() != '\n') bump();
      } else if (c == '/' && peek(1) == '*' && !is_block_doc()) {
        std::size_t start = index_;
        if (!skip_block_comment()) {
          fail_here("unterminated block comment", start);
          return skipped;
        }
      } else {
        return skipped;
      }
      skipped = true;
    }
  }

  // `///` but not `////`, or `//!`.
  bool is_line_doc() const { return peek(2) == '!' || (peek(2) == '/' && peek(3) != '/'); }
  // `/*!`, or `/**` not followed by `*` or `/`.
  bool is_block_doc() const {
    return peek(2) == '!' || (peek(2) == '*' && peek(3) != '*' && peek(3) != '/');
  }

  // Block comments nest. Positioned on `/*`; false when unterminated.
  bool skip_block_comment() {
    bump(2);
    int depth = 1;
    while (depth > 0) {
      if (peek() == kEof) return false;
      if (peek() == '/' && peek(1) == '*') {
        bump(2);
        ++depth;
      } else if (peek() == '*' && peek(1) == '/') {
        bump(2);
        --depth;
      } else {
        bump();
      }
    }
    return true;
  }

  // The order of the tests matters: the prefixed forms come before plain identifiers, since `r`,
  // `b` and `c` can start a name too.
  bool scan_token(RawToken& token) {
    char32_t c = peek();
    std::size_t start = index_;
    if (c == '/' && peek(1) == '/') return scan_line_doc(token);
    if (c == '/' && peek(1) == '*') return scan_block_doc(token);
    // The third character decides: `r#a` is a raw identifier, while `r#"` goes on to the raw
    // string test below.
    if (c == 'r' && peek(1) == '#' && is_id_start(peek(2))) return scan_raw_ident(token);
    if (c == 'r' && (peek(1) == '"' || peek(1) == '#')) {
      // Only the prefix letters are skipped. `start` still points at them, so that an error range
      // includes the prefix.
      bump();
      return scan_raw_string(token, LitKind::StrRaw, start);
    }
    if (c == 'b' && peek(1) == '\'') {
      bump(2);
      return scan_quoted(token, LitKind::Byte, '\'', start);
    }
    if (c == 'b' && peek(1) == '"') {
      bump(2);
      return scan_quoted(token, LitKind::ByteStr, '"', start);
    }
    if (c == 'b' && peek(1) == 'r' && (peek(2) == '"' || peek(2) == '#')) {
      bump(2);
      return scan_raw_string(token, LitKind::ByteStrRaw, start);
    }
    if (c == 'c' && peek(1) == '"') {
      bump(2);
      return scan_quoted(token, LitKind::CStr, '"', start);
    }
    if (c == 'c' && peek(1) == 'r' && (peek(2) == '"' || peek(2) == '#')) {
      bump(2);
      return scan_raw_string(token, LitKind::CStrRaw, start);
    }
    if (is_id_start(c)) return scan_ident(token);
    if (is_dec_digit(c)) return scan_number(token);
    if (c == '\'') return scan_lifetime_or_char(token);
    if (c == '"') {
      bump();
      return scan_quoted(token, LitKind::Str, '"', start);
    }
    // These two characters are delimiters only with the option set; otherwise they end up as an
    // unknown token below.
    if (options_.invisible_groups && (c == U'«' || c == U'»')) {
      bump();
      token.kind = c == U'«' ? RawToken::Kind::Open : RawToken::Kind::Close;
      token.delimiter = Delimiter::None;
      return true;
    }
    switch (c) {
      case '(':
      case '[':
      case '{':
        bump();
        token.kind = RawToken::Kind::Open;
        token.delimiter = c == '('   ? Delimiter::Parenthesis
                          : c == '[' ? Delimiter::Bracket
                                     : Delimiter::Brace;
        return true;
      case ')':
      case ']':
      case '}':
        bump();
        token.kind = RawToken::Kind::Close;
        token.delimiter = c == ')'   ? Delimiter::Parenthesis
                          : c == ']' ? Delimiter::Bracket
                                     : Delimiter::Brace;
        return true;
      default:
        break;
    }
    // The range is tested before the narrowing cast. Without it U+012B would be cut to 0x2B and
    // pass as `+`.
    if (c < 0x80 && is_punct_char(static_cast<char>(c))) {
      bump();
      token.kind = RawToken::Kind::Punct;
      token.ch = static_cast<char>(c);
      return true;
    }
    // The character is consumed first so that the error range covers it.
    bump();
    std::string shown;
    append_utf8(shown, c);
    return fail_here("unknown start of token: " + shown, start);
  }

  bool scan_line_doc(RawToken& token) {
    token.kind = RawToken::Kind::DocComment;
    token.inner = peek(2) == '!';
    // Passes the three characters of `///` or `//!`. The space after them is kept, so `/// a`
    // gives the text ` a`, and the newline is left for `skip_trivia`.
    bump(3);
    std::size_t content = index_;
    while (peek() != kEof && peek() != '\n') bump();
    token.text = std::string(slice(content, index_));
    return true;
  }

  bool scan_block_doc(RawToken& token) {
    std::size_t start = index_;
    token.kind = RawToken::Kind::DocComment;
    token.inner = peek(2) == '!';
    if (!skip_block_comment()) return fail_here("unterminated block doc-comment", start);
    token.text = std::string(slice(start + 3, index_ - 2));
    return true;
  }

  void eat_identifier_chars() {
    while (peek() != kEof && is_id_continue(peek())) bump();
  }

  bool scan_raw_ident(RawToken& token) {
    std::size_t start = index_;
    bump(2);
    std::size_t name_start = index_;
    eat_identifier_chars();
    token.kind = RawToken::Kind::Ident;
    token.raw = true;
    // The name is stored without `r#` and normalised before it is checked against the forbidden
    // names.
    token.text = nfc_normalize(slice(name_start, index_));
    if (is_raw_forbidden(token.text)) {
      return fail_here("`" + token.text + "` cannot be a raw identifier", start);
    }
    return true;
  }

  // The known literal prefixes were handled in `scan_token`, so a quote or `#` directly after a
  // name is an error: `foo"x"` fails, and `foo "x"` gives two tokens.
  bool scan_ident(RawToken& token) {
    std::size_t start = index_;
    eat_identifier_chars();
    // Edition 2021 reserves every other `prefix#`, `prefix"` and `prefix'`.
    if (peek() == '#' || peek() == '"' || peek() == '\'') {
      return fail_here("prefix `" + std::string(slice(start, index_)) + "` is unknown", start);
    }
    token.kind = RawToken::Kind::Ident;
    token.text = nfc_normalize(slice(start, index_));
    return true;
  }

  // Takes a name that follows a literal without a gap, so `1u8` has the text `1` and the suffix
  // `u8`. Any name is accepted, known type or not, and it is not normalised.
  void scan_suffix(RawToken& token) {
    if (peek() == kEof || !is_id_start(peek())) return;
    std::size_t start = index_;
    eat_identifier_chars();
    token.has_suffix = true;
    token.suffix = std::string(slice(start, index_));
  }

  // Positioned after the opening quote (and prefix).
  bool scan_quoted(RawToken& token, LitKind kind, char32_t quote, std::size_t start) {
    std::size_t content = index_;
    if (quote == '\'') {
      if (!scan_single_quoted()) {
        return fail_here(
            kind == LitKind::Byte ? "unterminated byte constant" : "unterminated character literal",
            start);
      }
    } else {
      while (true) {
        char32_t c = peek();
        if (c == kEof) {
          return fail_here(kind == LitKind::Str ? "unterminated double quote string"
                                                : "unterminated double quote byte string",
                           start);
        }
        bump();
        if (c == '"') break;
        // Skips the character after a backslash so that `\"` does not close the string. Escapes
        // are kept as written and are not checked.
        if (c == '\\' && peek() != kEof) bump();
      }
    }
    token.kind = RawToken::Kind::Literal;
    token.lit_kind = kind;
    // The scan has passed the closing quote, hence the minus one.
    token.text = std::string(slice(content, index_ - 1));
    scan_suffix(token);
    return true;
  }

  // The body of a char or byte literal and its closing quote; false when unterminated.
  bool scan_single_quoted() {
    // A single character directly before the closing quote is taken as it is. That lets `'/'`
    // through, although the loop below gives up at a `/`.
    if (peek(1) == '\'' && peek() != '\\' && peek() != kEof) {
      bump(2);
      return true;
    }
    while (true) {
      char32_t c = peek();
      if (c == '\'') {
        bump();
        return true;
      }
      // Giving up at a `/` or a line end keeps a stray quote from swallowing the text that
      // follows. A newline directly before the closing quote is let through.
      if (c == kEof || c == '/' || (c == '\n' && peek(1) != '\'')) return false;
      bump();
      if (c == '\\' && peek() != kEof) bump();
    }
  }

  // Positioned after the prefix letters, on the first `#` or the quote.
  bool scan_raw_string(RawToken& token, LitKind kind, std::size_t start) {
    // Counts the `#` characters in a wide type, so that the limit is tested before the number is
    // narrowed to a byte.
    std::size_t hashes = 0;
    while (peek() == '#') {
      bump();
      ++hashes;
    }
    if (hashes > 255) {
      return fail_here(
          "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols", start);
    }
    if (peek() != '"') {
      // Consumes the wrong character so that the error range includes it.
      if (peek() != kEof) bump();
      return fail_here("found invalid character; only `#` is allowed in raw string delimitation",
                       start);
    }
    bump();
    std::size_t content = index_;
    while (true) {
      if (peek() == kEof) return fail_here("unterminated raw string", start);
      if (peek() == '"') {
        // A quote closes only when as many `#` follow it as came before. In `r##"a"#b"##` the
        // quote after `a` has one, so the scan goes on and the text becomes `a"#b`.
        std::size_t n = 0;
        while (n < hashes && peek(1 + n) == '#') ++n;
        if (n == hashes) {
          token.text = std::string(slice(content, index_));
          // Passes the quote and exactly the counted `#` characters; a further `#` is left for the
          // next token.
          bump(1 + hashes);
          break;
        }
      }
      bump();
    }
    token.kind = RawToken::Kind::Literal;
    token.lit_kind = kind;
    token.hashes = static_cast<std::uint8_t>(hashes);
    scan_suffix(token);
    return true;
  }

  // Underscores are consumed but do not count as digits, so `0x_` returns false and is refused by
  // `scan_number`.
  bool eat_digits(bool hex) {
    bool any = false;
    while (true) {
      char32_t c = peek();
      if (c == '_') {
        bump();
      } else if (hex ? is_hex_digit(c) : is_dec_digit(c)) {
        bump();
        any = true;
      } else {
        return any;
      }
    }
  }

  // Exponent after `e`/`E`: optional sign, then digits.
  bool eat_exponent() {
    if (peek() == '+' || peek() == '-') bump();
    return eat_digits(false);
  }

  bool scan_number(RawToken& token) {
    std::size_t start = index_;
    token.kind = RawToken::Kind::Literal;
    token.lit_kind = LitKind::Integer;
    // A number with a base prefix stays an integer: the dot and exponent steps are for decimals
    // only.
    bool decimal = true;
    if (peek() == '0' && (peek(1) == 'b' || peek(1) == 'o' || peek(1) == 'x')) {
      bool hex = peek(1) == 'x';
      decimal = false;
      bump(2);
      if (!eat_digits(hex)) return fail_here("no valid digits found for number", start);
    } else {
      eat_digits(false);
    }
    if (decimal) {
      // The character after the dot decides whether the dot belongs to the number. `1..2` and
      // `1.foo` keep the integer `1`, while `1.` and `1.5` are floats.
      char32_t next = peek(1);
      if (peek() == '.' && next != '.' && !is_id_start(next)) {
        bump();
        token.lit_kind = LitKind::Float;
        if (is_dec_digit(peek())) {
          eat_digits(false);
          if (peek() == 'e' || peek() == 'E') {
            bump();
            if (!eat_exponent()) {
              return fail_here("expected at least one digit in exponent", start);
            }
          }
        }
      } else if (peek() == 'e' || peek() == 'E') {
        bump();
        token.lit_kind = LitKind::Float;
        if (!eat_exponent()) return fail_here("expected at least one digit in exponent", start);
      }
    }
    token.text = std::string(slice(start, index_));
    scan_suffix(token);
    return true;
  }

  bool scan_lifetime_or_char(RawToken& token) {
    std::size_t start = index_;
    bump();
    // Looks one character past the first: `'a'` has a quote there and is a character, `'a` has
    // none and may be a lifetime. An escape such as `'\n'` fails on the backslash and takes the
    // character path.
    bool can_be_lifetime = peek(1) != '\'' && (is_id_start(peek()) || is_dec_digit(peek()));
    if (!can_be_lifetime) {
      std::size_t content = index_;
      if (!scan_single_quoted()) return fail_here("unterminated character literal", start);
      token.kind = RawToken::Kind::Literal;
      token.lit_kind = LitKind::Char;
      token.text = std::string(slice(content, index_ - 1));
      scan_suffix(token);
      return true;
    }
    // `'r#name` is a raw lifetime; its stored name has neither the quote nor `r#`.
    if (peek() == 'r' && peek(1) == '#' && is_id_start(peek(2))) {
      bump(2);
      std::size_t name_start = index_;
      eat_identifier_chars();
      token.kind = RawToken::Kind::Lifetime;
      token.raw = true;
      token.text = std::string(slice(name_start, index_));
      return true;
    }
    // Remembered because the error has to wait. `'12'` closes with a quote and is lexed as a
    // literal, and only a form like `'1a` is refused below.
    bool starts_with_number = is_dec_digit(peek());
    std::size_t name_start = index_;
    bump();
    eat_identifier_chars();
    if (peek() == '\'') {
      // `'ab'`: a character literal with more than one character, as the compiler lexes it.
      bump();
      token.kind = RawToken::Kind::Literal;
      token.lit_kind = LitKind::Char;
      token.text = std::string(slice(name_start, index_ - 1));
      scan_suffix(token);
      return true;
    }
    if (starts_with_number) return fail_here("lifetimes cannot start with a number", start);
    token.kind = RawToken::Kind::Lifetime;
    token.text = std::string(slice(name_start, index_));
    return true;
  }

  std::string_view text_;
  const LexOptions& options_;
  std::vector<char32_t> chars_;
  // One entry longer than `chars_`, the last being the size of the text in bytes.
  std::vector<std::uint32_t> offsets_;
  // Counts characters, not bytes.
  std::size_t index_ = 0;
  std::optional<ScanError> error_;
};

const char* closing_text(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return ")";
    case Delimiter::Brace:
      return "}";
    case Delimiter::Bracket:
      return "]";
    case Delimiter::None:
      return "»";
  }
  // Reached only if `d` holds a value that is none of the enumerators.
  return "?";
}

// Matches delimiters into groups with an explicit stack (no recursion per nesting level).
class TreeBuilder {
 public:
  // Holds the open frames and the finished trees of one token list, so each call of `lex` makes a
  // new builder.
  TreeBuilder(std::uint32_t file, const LexOptions& options) : file_(file), options_(options) {}

  LexResult build(const std::vector<RawToken>& tokens) {
    LexResult result;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const RawToken& t = tokens[i];
      SpanData span = span_of(t.lo, t.hi);
      switch (t.kind) {
        case RawToken::Kind::Open:
          // From here on `out()` gives the children of this frame, until its closing delimiter
          // arrives.
          frames_.push_back(Frame{t.delimiter, span, {}});
          break;
        case RawToken::Kind::Close: {
          if (frames_.empty()) {
            result.error = LexError{
                std::string("unexpected closing delimiter: `") + closing_text(t.delimiter) + "`",
                span};
            return result;
          }
          if (frames_.back().delimiter != t.delimiter) {
            result.error = LexError{
                std::string("mismatched closing delimiter: `") + closing_text(t.delimiter) + "`",
                span};
            return result;
          }
          // The frame is popped before `out()` is called, so the finished group lands in its
          // parent and not in itself.
          Frame frame = std::move(frames_.back());
          frames_.pop_back();
          // The whole span runs from the start of the opening delimiter to the end of the closing
          // one: `(a)` gives 0..3.
          SpanData entire = options_.override_span ? *options_.override_span
                                                   : SpanData{file_, frame.open.lo, t.hi};
          out().push_back(
              Tree::group(frame.delimiter, std::move(frame.children), frame.open, span, entire));
          break;
        }
        case RawToken::Kind::Punct: {
          // Joint needs another punctuation token with nothing between them: in `+=` the `+` is
          // joint, in `+ =` it is not. A lifetime is a separate kind here, so `&` before `'a` is
          // not joint.
          bool joint = i + 1 < tokens.size() && tokens[i + 1].kind == RawToken::Kind::Punct &&
                       !tokens[i + 1].preceded_by_whitespace;
          out().push_back(Tree::punct(t.ch, joint, span));
          break;
        }
        case RawToken::Kind::Ident:
          out().push_back(Tree::ident(t.text, t.raw, span));
          break;
        case RawToken::Kind::Lifetime:
          // One raw token becomes two trees, a joint `'` and the name, and both carry the span of
          // the whole lifetime.
          out().push_back(Tree::punct('\'', true, span));
          out().push_back(Tree::ident(t.text, t.raw, span));
          break;
        case RawToken::Kind::Literal:
          out().push_back(
              Tree::literal(t.lit_kind, t.hashes, t.text, t.has_suffix, t.suffix, span));
          break;
        case RawToken::Kind::DocComment:
          push_doc_comment(t, span);
          break;
      }
    }
    // Reports the innermost delimiter still open: for `([` that is the `[`.
    if (!frames_.empty()) {
      result.error = LexError{"this file contains an unclosed delimiter", frames_.back().open};
      return result;
    }
    result.trees = std::move(root_);
    return result;
  }

 private:
  struct Frame {
    Delimiter delimiter;
    SpanData open;
    Stream children;
  };

  // The reference is good only until a frame is pushed or popped, so each caller uses it at once.
  Stream& out() { return frames_.empty() ? root_ : frames_.back().children; }

  SpanData span_of(std::uint32_t lo, std::uint32_t hi) const {
    return options_.override_span ? *options_.override_span : SpanData{file_, lo, hi};
  }

  // `#`, `!` for an inner comment, then `[doc = "<escaped text>"]`, all with the comment's span.
  void push_doc_comment(const RawToken& t, SpanData span) {
    out().push_back(Tree::punct('#', false, span));
    if (t.inner) out().push_back(Tree::punct('!', false, span));
    Stream content;
    content.push_back(Tree::ident("doc", false, span));
    content.push_back(Tree::punct('=', false, span));
    // The comment text is escaped because it becomes the inside of a string literal: `/// hi`
    // turns into `#[doc = " hi"]`.
    content.push_back(Tree::literal(LitKind::Str, 0, escape_debug(t.text), false, "", span));
    out().push_back(Tree::group(Delimiter::Bracket, std::move(content), span, span, span));
  }

  std::uint32_t file_;
  const LexOptions& options_;
  std::vector<Frame> frames_;
  Stream root_;
};

}  // namespace

std::variant<Tree, std::string> lex_literal(std::string_view text, const SpanData& span) {
  // Lexed with the default options, so the spans are byte positions in `text`, which the checks
  // below need. The caller's span replaces them at the end.
  LexResult lexed = lex(text, 0);
  if (!lexed.ok()) return lexed.error->message;
  const Stream& trees = lexed.trees;
  std::size_t index = 0;
  bool minus = !trees.empty() && trees[0].is_punct('-');
  if (minus) index = 1;
  if (index >= trees.size() || trees[index].kind != Tree::Kind::Literal) {
    return std::string("not a literal");
  }
  const Tree& literal = trees[index];
  // The first tree must start at 0, the literal must end at the last byte, and nothing may follow.
  // ` 1` fails on the start and `1 ` on the end; `-1` passes with two trees and index 1.
  if (trees[0].span.lo != 0 || literal.span.hi != text.size() || trees.size() != index + 1) {
    return std::string("comment or whitespace around literal");
  }
  Tree result = literal;
  if (minus) {
    // `- 1` fails here, because the minus ends at 1 and the literal starts at 2.
    if (trees[0].span.hi != literal.span.lo)
      return std::string("comment or whitespace after minus");
    if (literal.lit_kind != LitKind::Integer && literal.lit_kind != LitKind::Float) {
      return std::string("non-numeric literal may not be negated");
    }
    // The sign becomes part of the text, so `-1` is returned as one literal and not as two trees.
    result.text.insert(0, "-");
  }
  result.span = span;
  return result;
}

LexResult lex(std::string_view text, std::uint32_t file, const LexOptions& options) {
  Scanner scanner(text, options);
  std::vector<RawToken> tokens;
  if (!scanner.decode() || !scanner.scan(tokens)) {
    // Both steps set the error before they return false, so there is a value to read here.
    const ScanError& e = *scanner.error();
    SpanData span = options.override_span ? *options.override_span : SpanData{file, e.lo, e.hi};
    return LexResult{{}, LexError{e.message, span}};
  }
  return TreeBuilder(file, options).build(tokens);
}

}  // namespace quarvex::simhost
