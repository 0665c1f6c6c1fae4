#include "tests/corpus/function_scanner.h"

#include <array>
#include <string_view>

#include "simhost/printer.h"

namespace quarvex::corpus {
namespace {

using simhost::Delimiter;
using simhost::LitKind;
using simhost::Stream;
using simhost::Tree;

// Words that can stand before a `!` that is a negation, not a macro invocation
// (`return !(a && b)`), so the group after it is still scanned.
bool is_keyword(const Tree& tree) {
  static constexpr std::array<std::string_view, 38> kKeywords = {
      "as",     "async",  "await", "box",  "break", "const",  "continue", "crate", "dyn",  "else",
      "enum",   "extern", "false", "fn",   "for",   "if",     "impl",     "in",    "let",  "loop",
      "match",  "mod",    "move",  "mut",  "pub",   "ref",    "return",   "self",  "Self", "static",
      "struct", "super",  "trait", "true", "type",  "unsafe", "where",    "while"};
  if (tree.kind != Tree::Kind::Ident || tree.raw) return false;
  for (std::string_view keyword : kKeywords) {
    if (tree.text == keyword) return true;
  }
  return false;
}

bool is_group(const Tree& tree, Delimiter delimiter) {
  return tree.kind == Tree::Kind::Group && tree.delimiter == delimiter;
}

bool is_plain_ident(const Tree& tree) {
  return tree.kind == Tree::Kind::Ident && !is_keyword(tree);
}

// The tree `n` places before `i`, or one that matches no test here.
const Tree& before(const Stream& s, std::size_t i, std::size_t n) {
  static const Tree kNothing;  // a Punct without a character
  return i >= n ? s[i - n] : kNothing;
}

// The group at `i` holds tokens that are not items: an attribute's content, a macro
// invocation's input, or a macro definition's rules.
bool holds_no_items(const Stream& s, std::size_t i) {
  const Tree& b1 = before(s, i, 1);
  const Tree& b2 = before(s, i, 2);
  const Tree& b3 = before(s, i, 3);
  bool attribute = is_group(s[i], Delimiter::Bracket) &&
                   (b1.is_punct('#') || (b1.is_punct('!') && b2.is_punct('#')));
  bool invocation = b1.is_punct('!') && is_plain_ident(b2);  // `path!(...)`, `path! { ... }`
  bool rules = b1.kind == Tree::Kind::Ident && b2.is_punct('!') && b3.is_ident("macro_rules");
  bool macro = (b2.is_ident("macro") && b1.kind == Tree::Kind::Ident) ||
               (b3.is_ident("macro") && b2.kind == Tree::Kind::Ident &&
                is_group(b1, Delimiter::Parenthesis));  // `macro m { ... }`, `macro m(...) {...}`
  return attribute || invocation || rules || macro;
}

// Index of the body of the function whose name is at `name`, or 0 when the signature ends in
// `;` or the sequence ends. A `{` inside generic arguments (`Foo<{ N }>`) is a const
// argument, not the body, so angle brackets are counted, the `>` of `->` aside.
std::size_t body_index(const Stream& s, std::size_t name) {
  int angles = 0;
  for (std::size_t j = name + 1; j < s.size(); ++j) {
    const Tree& t = s[j];
    if (t.kind == Tree::Kind::Group) {
      if (t.delimiter == Delimiter::Brace && angles == 0) return j;
      continue;
    }
    if (t.is_punct(';') && angles == 0) return 0;
    if (t.is_punct('<')) {
      ++angles;
    } else if (t.is_punct('>') && !(s[j - 1].is_punct('-') && s[j - 1].joint) && angles > 0) {
      --angles;
    }
  }
  return 0;
}

// Index of the first token of the item whose `fn` is at `fn`: back over qualifiers, the
// visibility and the outer attributes. Sets `attribute_trees`.
std::size_t item_start(const Stream& s, std::size_t fn, std::size_t& attribute_trees) {
  std::size_t k = fn;
  while (k > 0) {
    const Tree& t = s[k - 1];
    if (t.is_ident("const") || t.is_ident("async") || t.is_ident("unsafe") ||
        t.is_ident("extern") || t.is_ident("default") || t.is_ident("pub")) {
      --k;
    } else if (t.kind == Tree::Kind::Literal &&
               (t.lit_kind == LitKind::Str || t.lit_kind == LitKind::StrRaw) && k >= 2 &&
               s[k - 2].is_ident("extern")) {
      k -= 2;
    } else if (is_group(t, Delimiter::Parenthesis) && k >= 2 && s[k - 2].is_ident("pub")) {
      k -= 2;
    } else {
      break;
    }
  }
  std::size_t qualifiers_start = k;
  while (k >= 2 && is_group(s[k - 1], Delimiter::Bracket) && s[k - 2].is_punct('#')) k -= 2;
  attribute_trees = qualifiers_start - k;
  return k;
}

void scan(const Stream& s, std::vector<FoundFunction>& out) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const Tree& t = s[i];
    if (t.is_ident("fn") && i + 1 < s.size() && s[i + 1].kind == Tree::Kind::Ident) {
      std::size_t body = body_index(s, i + 1);
      if (body == 0) continue;
      FoundFunction found;
      std::size_t start = item_start(s, i, found.outer_attribute_trees);
      found.name = simhost::print_ident(s[i + 1]);
      found.trees = std::span<const Tree>(s.data() + start, body + 1 - start);
      found.lo = s[start].span.lo;
      found.hi = s[body].span.hi;
      found.fn_lo = t.span.lo;
      out.push_back(std::move(found));
      scan(s[body].children, out);
      i = body;
    } else if (t.kind == Tree::Kind::Group && !holds_no_items(s, i)) {
      scan(t.children, out);
    }
  }
}

}  // namespace

std::vector<FoundFunction> find_functions(const simhost::Stream& file) {
  std::vector<FoundFunction> out;
  scan(file, out);
  return out;
}

}  // namespace quarvex::corpus
