/*
 * Takes the printed text of a literal apart and builds a `Literal` from the pieces.
 * `split_literal` chooses by prefix between `split_quoted` and `split_number`; both find where the
 * body ends and leave whatever follows as the suffix, unchecked. `literal_from_text` then lets
 * `is_suffix` judge that remainder, which is how trailing text that belongs to no literal gets
 * rejected. Until that point the pieces are views into the caller's text.
 */
#include "glue/literal_text.h"

#include <cstddef>

namespace quarvex::host {
namespace {

// `symbol` and `suffix` point into the text being split. A number's symbol keeps its sign and base
// prefix; a quoted literal's symbol leaves out prefix, `#`s and quotes, and its escapes stay as
// written.
struct Parts {
  LitKind kind;
  std::uint8_t hashes = 0;
  std::string_view symbol;
  std::string_view suffix;
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The start of a suffix: an identifier's first character (non-ASCII ones included).
bool starts_identifier(char c) {
  // The cast matters where `char` is signed: bytes of a non-ASCII character would be negative
  // there and fail the comparison.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Returns the first position that is neither digit nor `_`, which is `at` itself when there is
// none to skip.
std::size_t skip_digits(std::string_view text, std::size_t at, bool hex) {
  while (at < text.size() &&
         (text[at] == '_' || (hex ? is_hex_digit(text[at]) : is_digit(text[at])))) {
    ++at;
  }
  return at;
}

// A number: `0x`/`0o`/`0b` integers, decimal integers, floats with a fraction or an exponent;
// whatever follows is the suffix (so `1f32` is an integer with the suffix `f32`, as lexed).
std::optional<Parts> split_number(std::string_view text) {
  // The sign is only stepped over for the checks; the symbol is cut from position 0 and so
  // includes it.
  std::size_t start = text.starts_with('-') ? 1 : 0;
  if (start == text.size() || !is_digit(text[start])) return std::nullopt;
  Parts parts{LitKind::Integer, 0, {}, {}};
  std::size_t at = start;
  std::string_view rest = text.substr(start);
  if (rest.starts_with("0x") || rest.starts_with("0o") || rest.starts_with("0b")) {
    // Hex digits take in letters that could start a suffix: `0x1f32` is all symbol, with no
    // suffix.
    at = skip_digits(text, start + 2, rest[1] == 'x');
  } else {
    at = skip_digits(text, start, false);
    // A dot belongs to the number in `1.` and `1.5`, but not in `1..2` or `1.foo`. There it stays
    // in the remainder, which `is_suffix` refuses.
    if (at < text.size() && text[at] == '.' &&
        (at + 1 == text.size() || (text[at + 1] != '.' && !starts_identifier(text[at + 1])))) {
      parts.kind = LitKind::Float;
      at = skip_digits(text, at + 1, false);
    }
    // For `2.5e-3f32` the fraction ends at 3, the exponent's digits start at 5 and end at 6,
    // giving the symbol `2.5e-3` and the suffix `f32`.
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
      std::size_t exponent = at + 1;
      if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
      std::size_t end = skip_digits(text, exponent, false);
      if (end == exponent) return std::nullopt;
      parts.kind = LitKind::Float;
      at = end;
    }
  }
  parts.symbol = text.substr(0, at);
  parts.suffix = text.substr(at);
  return parts;
}

// A quoted literal after its prefix: the symbol up to the closing quote (skipping escapes, or
// up to the quote and `#`s of a raw one), then the suffix.
std::optional<Parts> split_quoted(std::string_view text, std::size_t at, LitKind kind, bool raw) {
  Parts parts{kind, 0, {}, {}};
  if (raw) {
    std::size_t hashes = 0;
    while (at < text.size() && text[at] == '#') ++at, ++hashes;
    // The limit of 255 keeps the count within the `uint8_t` of `Parts`.
    if (hashes > 255 || at == text.size() || text[at] != '"') return std::nullopt;
    // A quote closes a raw literal only with as many `#`s as opened it: in `r#"a"b"#` the search
    // for `"#` passes the inner quote, and the symbol is `a"b`.
    const std::string closing = std::string(1, '"').append(hashes, '#');
    std::size_t end = text.find(closing, at + 1);
    if (end == std::string_view::npos) return std::nullopt;
    parts.hashes = static_cast<std::uint8_t>(hashes);
    parts.symbol = text.substr(at + 1, end - at - 1);
    parts.suffix = text.substr(end + closing.size());
    return parts;
  }
  if (at == text.size()) return std::nullopt;
  const char quote = text[at];
  std::size_t end = at + 1;
  while (end < text.size() && text[end] != quote) end += text[end] == '\\' ? 2 : 1;
  // A backslash moves `end` by two, so that an escaped quote does not close the literal. A text
  // ending in a backslash can thus push `end` one past the size, hence `>=`.
  if (end >= text.size()) return std::nullopt;
  parts.symbol = text.substr(at + 1, end - at - 1);
  parts.suffix = text.substr(end + 1);
  return parts;
}

std::optional<Parts> split_literal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.starts_with("br")) return split_quoted(text, 2, LitKind::ByteStrRaw, true);
  if (text.starts_with("cr")) return split_quoted(text, 2, LitKind::CStrRaw, true);
  if (text.starts_with("b'")) return split_quoted(text, 1, LitKind::Byte, false);
  if (text.starts_with("b\"")) return split_quoted(text, 1, LitKind::ByteStr, false);
  if (text.starts_with("c\"")) return split_quoted(text, 1, LitKind::CStr, false);
  if (text.starts_with('r')) return split_quoted(text, 1, LitKind::StrRaw, true);
  if (text.starts_with('"')) return split_quoted(text, 0, LitKind::Str, false);
  if (text.starts_with('\'')) return split_quoted(text, 0, LitKind::Char, false);
  // Words such as `true` end up here too and are refused because no digit starts them.
  return split_number(text);
}

bool is_suffix(std::string_view suffix) {
  if (suffix.empty()) return true;
  // Refuses remainders such as the ` + 2` of `1 + 2`, so that only a single literal is accepted.
  if (!starts_identifier(suffix[0])) return false;
  for (char c : suffix) {
    if (!starts_identifier(c) && !is_digit(c)) return false;
  }
  return true;
}

}  // namespace

std::optional<Literal> literal_from_text(std::string_view text, Span span, TextArena& arena) {
  std::optional<Parts> parts = split_literal(text);
  if (!parts || !is_suffix(parts->suffix)) return std::nullopt;
  bool has_suffix = !parts->suffix.empty();
  // The arena copies let the literal outlive `text`, and they are made only once the whole text
  // has been accepted.
  return Literal::from_host(parts->kind, parts->hashes, arena.copy(parts->symbol), has_suffix,
                            has_suffix ? arena.copy(parts->suffix) : std::string_view{}, span);
}

}  // namespace quarvex::host
