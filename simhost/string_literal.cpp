/*
 * Decodes the text between the quotes of a string literal in one pass, copying ordinary bytes
 * unchanged and giving no result at all once an escape is malformed.
 */
#include "simhost/string_literal.h"

#include "simhost/char_classes.h"

namespace quarvex::simhost {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> unescape_str(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    // Steps onto the character after the backslash; a backslash at the very end is an error.
    if (++i >= s.size()) return std::nullopt;
    switch (s[i]) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '\\':
        out += '\\';
        break;
      case '0':
        out += '\0';
        break;
      case '\'':
        out += '\'';
        break;
      case '"':
        out += '"';
        break;
      case 'x': {
        if (i + 2 >= s.size()) return std::nullopt;
        int hi = hex_value(s[i + 1]);
        int lo = hex_value(s[i + 2]);
        // A first digit above 7 would give a byte over 0x7F, which is not valid UTF-8 on its own.
        // `\x41` yields 4 * 16 + 1 = 65, "A".
        if (hi < 0 || lo < 0 || hi > 7) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      case 'u': {
        if (i + 1 >= s.size() || s[i + 1] != '{') return std::nullopt;
        std::size_t close = s.find('}', i + 2);
        if (close == std::string_view::npos) return std::nullopt;
        char32_t value = 0;
        int digits = 0;
        for (std::size_t k = i + 2; k < close; ++k) {
          if (s[k] == '_') continue;
          int v = hex_value(s[k]);
          // Six digits at most keep `value` within 24 bits; underscores are not counted.
          if (v < 0 || ++digits > 6) return std::nullopt;
          value = value * 16 + static_cast<char32_t>(v);
        }
        if (digits == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
          return std::nullopt;
        }
        append_utf8(out, value);
        // Left on the brace, because the loop's own increment moves past it.
        i = close;
        break;
      }
      case '\n':
        // A line continuation skips the newline and the whitespace after it.
        while (i + 1 < s.size() &&
               (s[i + 1] == ' ' || s[i + 1] == '\t' || s[i + 1] == '\n' || s[i + 1] == '\r')) {
          // Ends on the last skipped byte, so the next round starts at the first character kept.
          ++i;
        }
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace quarvex::simhost
