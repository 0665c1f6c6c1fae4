#include "fuzz/fuzz_case.h"

#include <array>
#include <string_view>
#include <vector>

#include "simhost/lexer.h"

namespace quarvex::fuzz {
namespace {

using simhost::Delimiter;
using simhost::SpanData;
using simhost::Stream;
using simhost::Tree;

// Layout of the first byte.
constexpr std::uint8_t kTrees = 1;      // trees from opcodes, else text
constexpr std::uint8_t kWrapFn = 2;     // trees: the item is `fn f() { <trees> }`
constexpr std::uint8_t kOwnArgs = 4;    // the argument stream comes from the bytes too
constexpr std::uint8_t kOuterAttr = 8;  // trees: `#[a]` before the wrapped function

// Words, literals and lifetimes as the compiler's lexer makes them; the opcodes pick them.
constexpr std::array<std::string_view, 72> kSnippets = {
    "fn",       "pub",    "crate",      "self",       "Self",   "super",       "in",      "let",
    "if",       "else",   "match",      "while",      "loop",   "for",         "return",  "break",
    "continue", "unsafe", "async",      "await",      "const",  "static",      "mut",     "ref",
    "move",     "dyn",    "impl",       "where",      "as",     "struct",      "enum",    "union",
    "trait",    "type",   "use",        "mod",        "extern", "macro_rules", "raw",     "box",
    "try",      "yield",  "become",     "_",          "x",      "y",           "f",       "T",
    "u8",       "Vec",    "Option",     "default",    "safe",   "builtin",     "r#type",  "r#x",
    "0",        "1u8",    "0x_ff_u64",  "1.5",        "1.",     "1e3f32",      "0.1.2",   "'a'",
    "b'a'",     "\"s\"",  "r#\"raw\"#", "b\"bytes\"", "c\"c\"", "'a",          "'static", "'_"};

constexpr std::string_view kPunctChars = "=<>!~+-*/%^&|@.,;:#$?'";

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool at_end() const { return pos_ >= bytes_.size(); }
  std::uint8_t byte() { return at_end() ? 0 : bytes_[pos_++]; }
  std::span<const std::uint8_t> rest() const { return bytes_.subspan(pos_); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// Spans: distinct per token, in file 0, so that messages have somewhere to point.
class Spans {
 public:
  SpanData next() {
    SpanData s{0, n_, n_ + 1, simhost::SyntaxContext::Root};
    ++n_;
    return s;
  }

 private:
  std::uint32_t n_ = 0;
};

// The trees of one snippet, lexed once per process.
const Stream& snippet_trees(std::size_t index) {
  static const std::vector<Stream> kLexed = [] {
    std::vector<Stream> out;
    for (std::string_view text : kSnippets) out.push_back(simhost::lex(text, 0).trees);
    return out;
  }();
  return kLexed[index];
}

void append_snippet(Stream& out, std::size_t index, Spans& spans) {
  for (Tree tree : snippet_trees(index % kSnippets.size())) {
    tree.span = spans.next();
    out.push_back(std::move(tree));
  }
}

// Opcodes until the bytes end or a top-level end marker: the low three bits choose the kind
// of token, the rest its details. Groups nest through an explicit stack, as deep as the
// bytes make them.
Stream read_trees(Reader& r, Spans& spans) {
  struct Open {
    Delimiter delimiter;
    SpanData open;
    Stream children;
  };
  std::vector<Open> open;
  Stream top;
  auto out = [&]() -> Stream& { return open.empty() ? top : open.back().children; };
  auto close = [&] {
    Open g = std::move(open.back());
    open.pop_back();
    SpanData end = spans.next();
    SpanData entire{0, g.open.lo, end.hi, simhost::SyntaxContext::Root};
    out().push_back(Tree::group(g.delimiter, std::move(g.children), g.open, end, entire));
  };
  while (!r.at_end()) {
    std::uint8_t op = r.byte();
    std::uint8_t detail = op >> 3;
    switch (op & 7) {
      case 0:
      case 1:
      case 2:
        append_snippet(out(), r.byte(), spans);
        break;
      case 3:
        out().push_back(Tree::punct(kPunctChars[detail % kPunctChars.size()], (detail & 16) != 0,
                                    spans.next()));
        break;
      case 4:
        open.push_back(Open{static_cast<Delimiter>(detail & 3), spans.next(), {}});
        break;
      case 5:
        if (!open.empty()) close();
        break;
      case 6:
        // A literal that only another macro makes: a negative number, of the kind its text
        // reads as (the Cargo glue sees nothing but the text).
        out().push_back(
            Tree::literal(detail & 1 ? simhost::LitKind::Integer : simhost::LitKind::Float, 0,
                          detail & 1 ? "-1" : "-2.5", false, "", spans.next()));
        break;
      case 7:
        if (open.empty()) return top;  // end of this stream
        close();
        break;
    }
  }
  while (!open.empty()) close();
  return top;
}

Stream ident_stream(std::string_view name, Spans& spans) {
  return Stream{Tree::ident(std::string(name), false, spans.next())};
}

Stream wrap_in_function(Stream body, bool outer_attribute, Spans& spans) {
  Stream item;
  if (outer_attribute) {
    item.push_back(Tree::punct('#', false, spans.next()));
    SpanData open = spans.next(), close = spans.next();
    item.push_back(Tree::group(Delimiter::Bracket, ident_stream("a", spans), open, close, open));
  }
  item.push_back(Tree::ident("fn", false, spans.next()));
  item.push_back(Tree::ident("f", false, spans.next()));
  SpanData p = spans.next();
  item.push_back(Tree::group(Delimiter::Parenthesis, {}, p, p, p));
  SpanData b = spans.next();
  item.push_back(Tree::group(Delimiter::Brace, std::move(body), b, b, b));
  return item;
}

}  // namespace

FuzzCase decode_case(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  const std::uint8_t flags = r.byte();
  FuzzCase c;
  if ((flags & kTrees) == 0) {
    std::span<const std::uint8_t> rest = r.rest();
    std::string text(rest.begin(), rest.end());
    std::size_t split = (flags & kOwnArgs) != 0 ? text.find('\0') : std::string::npos;
    if (split == std::string::npos) {
      c.args_text = "xq_open";
      c.item_text = std::move(text);
    } else {
      c.args_text = text.substr(0, split);
      c.item_text = text.substr(split + 1);
    }
    return c;
  }
  c.form = FuzzCase::Form::Trees;
  Spans spans;
  c.args = (flags & kOwnArgs) != 0 ? read_trees(r, spans) : ident_stream("xq_open", spans);
  Stream item = read_trees(r, spans);
  c.item = (flags & kWrapFn) != 0 ? wrap_in_function(std::move(item), flags & kOuterAttr, spans)
                                  : std::move(item);
  return c;
}

}  // namespace quarvex::fuzz
