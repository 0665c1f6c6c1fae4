#include "host/literal_escape.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/unicode.h"

namespace quarvex::host {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// ASCII that goes out as it is: printable, and neither a backslash nor a quotation mark. A
// table, since the run loop tests every byte of every doc line.
struct PlainAscii {
  bool plain[256] = {};
  constexpr PlainAscii() {
    for (unsigned b = 0x20; b < 0x7F; ++b) plain[b] = b != '\\' && b != '"';
  }
};
constexpr PlainAscii kPlainAscii;

bool is_plain_ascii(unsigned char b) {
  return kPlainAscii.plain[b];
}

// Whether a word of eight bytes holds a byte that is not plain ASCII: a control, DEL or
// above, a quotation mark or a backslash. Each test flags a byte's high bit, exactly for the
// lowest such byte, which is all a yes-or-no answer needs.
bool word_needs_escape(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  const auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  const std::uint64_t below_space = (x - kOnes * 0x20) & ~x & kHigh;
  return ((x & kHigh) | below_space | has_zero(x ^ (kOnes * 0x7F)) | has_zero(x ^ (kOnes * '"')) |
          has_zero(x ^ (kOnes * '\\'))) != 0;
}

// The end of the run of plain ASCII that starts at `i`: sixteen bytes at a time where the
// target has SSE2, then eight while a whole word is plain, then byte by byte.
std::size_t plain_run_end(std::string_view text, std::size_t i) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  while (text.size() - i >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    // Compared as signed bytes, everything from 0x80 on is below the space too.
    const __m128i escaped =
        _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(x, space), _mm_cmpeq_epi8(x, del)),
                     _mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)));
    if (const int mask = _mm_movemask_epi8(escaped); mask != 0) {
      return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    i += 16;
  }
#endif
  while (text.size() - i >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word_needs_escape(word)) break;
    i += 8;
  }
  while (i < text.size() && is_plain_ascii(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

struct Decoded {
  char32_t code_point;
  std::size_t length;  // bytes taken from the input
  bool valid;
};

bool is_continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// Decodes the sequence that starts `text` (at least one byte, not ASCII). Overlong forms,
// surrogates, values past U+10FFFF and cut-off sequences give U+FFFD for their first byte.
Decoded decode_multibyte(std::string_view text) {
  const auto b0 = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t min = 0;
  char32_t c = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, min = 0x80, c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, min = 0x800, c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, min = 0x10000, c = b0 & 0x07;
  } else {
    return {kReplacement, 1, false};
  }
  if (text.size() < length) return {kReplacement, 1, false};
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (!is_continuation(b)) return {kReplacement, 1, false};
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {kReplacement, 1, false};
  return {c, length, true};
}

void append_unicode_escape(std::string& out, char32_t c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  char digits[8];
  int count = 0;
  do {
    digits[count++] = kDigits[c & 0xF];
    c >>= 4;
  } while (c != 0);
  out += "\\u{";
  while (count > 0) out += digits[--count];
  out += '}';
}

void append_escaped_ascii(std::string& out, unsigned char b) {
  switch (b) {
    case '\0':
      out += "\\0";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\\':
    case '"':
      out += '\\';
      out += static_cast<char>(b);
      return;
    default:
      append_unicode_escape(out, b);  // the other controls and DEL
  }
}

}  // namespace

bool escapes_nothing(std::string_view text) {
  return plain_run_end(text, 0) == text.size();
}

void append_escaped_string(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // Runs of plain ASCII, the usual case, are copied in one piece.
    const std::size_t run_end = plain_run_end(text, i);
    out.append(text, i, run_end - i);
    i = run_end;
    if (i == text.size()) break;

    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      append_escaped_ascii(out, b);
      ++i;
      continue;
    }
    const Decoded d = decode_multibyte(text.substr(i));
    if (is_grapheme_extend(d.code_point) || !is_printable(d.code_point)) {
      append_unicode_escape(out, d.code_point);
    } else if (!d.valid) {
      out += kReplacementUtf8;
    } else {
      out.append(text, i, d.length);
    }
    i += d.length;
  }
}

}  // namespace quarvex::host
