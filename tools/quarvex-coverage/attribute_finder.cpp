#include "tools/quarvex-coverage/attribute_finder.h"

#include <span>

namespace quarvex::coverage_tool {
namespace {

using simhost::Delimiter;
using simhost::SpanData;
using simhost::Stream;
using simhost::Tree;

using Trees = std::span<const Tree>;

bool is_group(const Tree& tree, Delimiter delimiter) {
  return tree.kind == Tree::Kind::Group && tree.delimiter == delimiter;
}

bool is_path_separator(Trees trees, std::size_t at) {
  return at + 1 < trees.size() && trees[at].is_punct(':') && trees[at].joint &&
         trees[at + 1].is_punct(':');
}

// Length of the attribute's path at the start of `meta` when it names this attribute; 0 when
// it does not.
std::size_t corresponds_path_length(Trees meta) {
  std::size_t at = is_path_separator(meta, 0) ? 2 : 0;
  if (at == 0 && !meta.empty() && meta[0].is_ident("corresponds")) return 1;
  if (meta.size() >= at + 4 && meta[at].is_ident("quarvex_macros") &&
      is_path_separator(meta, at + 1) && meta[at + 3].is_ident("corresponds")) {
    return at + 4;
  }
  return 0;
}

// The pieces of a comma-separated list, each as a range of trees.
std::vector<Trees> split_at_commas(Trees trees) {
  std::vector<Trees> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= trees.size(); ++i) {
    if (i == trees.size() || trees[i].is_punct(',')) {
      if (i > start) parts.push_back(trees.subspan(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

SpanData joined(const SpanData& first, const SpanData& last) {
  return SpanData{first.file, first.lo, last.hi, first.context};
}

// Where the item the attribute at `pound` stands on begins and ends in `level`: back over the
// outer attributes before it, forward to the `;` or the brace group that ends the item. A
// brace group inside generic arguments (`Foo<{ N }>`) is a const argument, so angle brackets
// are counted, the `>` of `->` aside.
struct ItemRange {
  std::size_t begin, end;
};

ItemRange item_around(Trees level, std::size_t pound) {
  std::size_t begin = pound;
  while (begin >= 2 && is_group(level[begin - 1], Delimiter::Bracket) &&
         level[begin - 2].is_punct('#')) {
    begin -= 2;
  }
  std::size_t at = pound + 2;
  while (at + 1 < level.size() && level[at].is_punct('#') &&
         is_group(level[at + 1], Delimiter::Bracket)) {
    at += 2;
  }
  int angles = 0;
  for (; at < level.size(); ++at) {
    const Tree& t = level[at];
    if (angles == 0 && (t.is_punct(';') || is_group(t, Delimiter::Brace))) return {begin, at + 1};
    const bool arrow = level[at - 1].is_punct('-') && level[at - 1].joint;
    if (t.is_punct('<')) {
      ++angles;
    } else if (t.is_punct('>') && angles > 0 && !arrow) {
      --angles;
    }
  }
  return {begin, level.size()};
}

class Finder {
 public:
  explicit Finder(std::vector<AttributeUse>& out) : out_(out) {}

  void scan(Trees level) {
    for (std::size_t i = 0; i < level.size(); ++i) {
      const Tree& t = level[i];
      if (t.is_punct('#') && i + 1 < level.size() && is_group(level[i + 1], Delimiter::Bracket)) {
        attribute(level, i);
        ++i;  // an attribute's own tokens hold no items
      } else if (t.is_punct('#') && i + 2 < level.size() && level[i + 1].is_punct('!') &&
                 is_group(level[i + 2], Delimiter::Bracket)) {
        i += 2;  // an inner attribute: this one is not written there
      } else if (t.kind == Tree::Kind::Group && !is_macro_definition(level, i)) {
        scan(t.children.trees());
      }
    }
  }

 private:
  void attribute(Trees level, std::size_t pound) {
    const Tree& brackets = level[pound + 1];
    const SpanData whole = joined(level[pound].span, brackets.span);
    meta(level, pound, brackets.children.trees(), whole);
  }

  // One attribute's meta item; `cfg_attr(condition, meta, ...)` holds more of them.
  void meta(Trees level, std::size_t pound, Trees tokens, const SpanData& call_site) {
    if (tokens.size() == 2 && tokens[0].is_ident("cfg_attr") &&
        is_group(tokens[1], Delimiter::Parenthesis)) {
      std::vector<Trees> parts = split_at_commas(tokens[1].children.trees());
      for (std::size_t p = 1; p < parts.size(); ++p) {
        meta(level, pound, parts[p], joined(parts[p].front().span, parts[p].back().span));
      }
      return;
    }
    const std::size_t path = corresponds_path_length(tokens);
    if (path == 0) return;
    AttributeUse use;
    use.call_site = call_site;
    const Trees rest = tokens.subspan(path);
    if (rest.size() == 1 && rest[0].kind == Tree::Kind::Group &&
        rest[0].delimiter != Delimiter::None) {
      use.args = rest[0].children.trees();
    } else if (!rest.empty() && rest[0].is_punct('=')) {
      use.form_error = "key-value macro attributes are not supported";
    } else if (!rest.empty()) {
      use.form_error = "expected one of `(`, `[`, `{` or `=` after the attribute's path";
    }
    const ItemRange item = item_around(level, pound);
    for (std::size_t k = item.begin; k < item.end; ++k) {
      if (k != pound && k != pound + 1) use.item.push_back(level[k]);
    }
    out_.push_back(std::move(use));
  }

  // `macro_rules! name { ... }` and `macro name(...) { ... }`: rules, not items.
  static bool is_macro_definition(Trees level, std::size_t i) {
    auto at = [&](std::size_t back) -> const Tree* {
      return i >= back ? &level[i - back] : nullptr;
    };
    const Tree* b1 = at(1);
    const Tree* b2 = at(2);
    const Tree* b3 = at(3);
    if (b1 && b2 && b3 && b1->kind == Tree::Kind::Ident && b2->is_punct('!') &&
        b3->is_ident("macro_rules")) {
      return true;
    }
    if (b1 && b2 && b2->is_ident("macro") && b1->kind == Tree::Kind::Ident) return true;
    return b1 && b2 && b3 && b3->is_ident("macro") && b2->kind == Tree::Kind::Ident &&
           is_group(*b1, Delimiter::Parenthesis);
  }

  std::vector<AttributeUse>& out_;
};

}  // namespace

std::vector<AttributeUse> find_attribute_uses(const Stream& file) {
  std::vector<AttributeUse> uses;
  Finder(uses).scan(file);
  return uses;
}

}  // namespace quarvex::coverage_tool
