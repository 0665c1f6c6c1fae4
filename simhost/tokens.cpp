/*
 * Builds the four kinds of token tree, turns enum values into names, and manages the child lists
 * that groups share. Each factory fills in just the fields of its kind and leaves the rest at
 * their defaults, so `kind` decides which fields mean anything. A group's children become a
 * reference-counted list that copies of the tree share, and its last owner takes it apart with a
 * work list.
 */
#include "simhost/tokens.h"

#include <string_view>

namespace quarvex::simhost {

bool is_raw_kind(LitKind kind) {
  return kind == LitKind::StrRaw || kind == LitKind::ByteStrRaw || kind == LitKind::CStrRaw;
}

const char* delimiter_name(Delimiter delimiter) {
  switch (delimiter) {
    case Delimiter::Parenthesis:
      return "Parenthesis";
    case Delimiter::Brace:
      return "Brace";
    case Delimiter::Bracket:
      return "Bracket";
    case Delimiter::None:
      return "None";
  }
  return "?";
}

const char* lit_kind_name(LitKind kind) {
  static constexpr const char* kNames[] = {"Byte", "Char",    "Integer",    "Float",
                                           "Str",  "StrRaw",  "ByteStr",    "ByteStrRaw",
                                           "CStr", "CStrRaw", "ErrWithGuar"};
  // The names follow the numbering of LitKind, so ByteStr = 6 picks the seventh entry; a value
  // past the table gives "?".
  auto index = static_cast<std::size_t>(kind);
  return index < std::size(kNames) ? kNames[index] : "?";
}

// An empty list is kept as a null pointer, so leaves and empty groups allocate nothing.
SharedTrees::SharedTrees(std::vector<Tree> trees)
    : trees_(trees.empty() ? nullptr : std::make_shared<std::vector<Tree>>(std::move(trees))) {}

SharedTrees::~SharedTrees() {
  std::vector<std::shared_ptr<std::vector<Tree>>> pending;
  if (trees_.use_count() == 1) pending.push_back(std::move(trees_));
  while (!pending.empty()) {
    std::shared_ptr<std::vector<Tree>> trees = std::move(pending.back());
    pending.pop_back();
    // Children no one else holds are taken out first, so freeing these trees goes one level
    // deep only.
    for (Tree& t : *trees) {
      // Moving the pointer out leaves the child null, so its own destructor finds a count of 0 and
      // does not recurse.
      if (t.children.trees_.use_count() == 1) pending.push_back(std::move(t.children.trees_));
    }
  }
}

const std::vector<Tree>& SharedTrees::trees() const {
  static const std::vector<Tree> kNone;
  return trees_ ? *trees_ : kNone;
}

const Tree& SharedTrees::operator[](std::size_t i) const {
  // The index must be below size(); an empty list has no vector to dereference.
  return (*trees_)[i];
}

Tree Tree::group(Delimiter delimiter, std::vector<Tree> children, SpanData open, SpanData close,
                 SpanData entire) {
  Tree t;
  t.kind = Kind::Group;
  t.delimiter = delimiter;
  t.children = std::move(children);
  t.open = open;
  t.close = close;
  t.span = entire;
  return t;
}

Tree Tree::punct(char ch, bool joint, SpanData span) {
  Tree t;
  t.kind = Kind::Punct;
  t.ch = ch;
  t.joint = joint;
  t.span = span;
  return t;
}

Tree Tree::ident(std::string name, bool raw, SpanData span) {
  Tree t;
  t.kind = Kind::Ident;
  t.text = std::move(name);
  t.raw = raw;
  t.span = span;
  return t;
}

Tree Tree::literal(LitKind kind, std::uint8_t hashes, std::string symbol, bool has_suffix,
                   std::string suffix, SpanData span) {
  Tree t;
  t.kind = Kind::Literal;
  t.lit_kind = kind;
  t.hashes = hashes;
  t.text = std::move(symbol);
  t.has_suffix = has_suffix;
  t.suffix = std::move(suffix);
  t.span = span;
  return t;
}

void push_literal(Stream& out, Tree literal) {
  bool number = literal.lit_kind == LitKind::Integer || literal.lit_kind == LitKind::Float;
  // Integer `-5` is pushed as `-` and then `5`, both with the literal's span; any suffix stays on
  // the number.
  if (number && !literal.text.empty() && literal.text[0] == '-') {
    out.push_back(Tree::punct('-', false, literal.span));
    literal.text.erase(0, 1);
  }
  out.push_back(std::move(literal));
}

bool is_punct_char(char c) {
  return c != 0 && std::string_view("=<>!~+-*/%^&|@.,;:#$?'").find(c) != std::string_view::npos;
}

}  // namespace quarvex::simhost
