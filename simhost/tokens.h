// The simulated compiler's own token trees: what a stream handle stands for on the server.
// Spans are held as values; they become handles only when a tree is sent to the client.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "simhost/source_map.h"

namespace quarvex::simhost {

// Wire numbering of the bridge's enums.
enum class Delimiter : std::uint8_t { Parenthesis = 0, Brace = 1, Bracket = 2, None = 3 };

enum class LitKind : std::uint8_t {
  Byte = 0,
  Char = 1,
  Integer = 2,
  Float = 3,
  Str = 4,
  StrRaw = 5,
  ByteStr = 6,
  ByteStrRaw = 7,
  CStr = 8,
  CStrRaw = 9,
  ErrWithGuar = 10,
};

bool is_raw_kind(LitKind kind);
const char* delimiter_name(Delimiter delimiter);
const char* lit_kind_name(LitKind kind);

struct Tree;

// A group's children, shared between copies as the compiler shares them (a clone of a stream
// copies its top level only; deep nesting stays linear). Never changed once made.
class SharedTrees {
 public:
  SharedTrees() = default;
  SharedTrees(std::vector<Tree> trees);  // NOLINT: a vector of trees is what it stands for
  SharedTrees(const SharedTrees&) = default;
  SharedTrees(SharedTrees&&) noexcept = default;
  // By value, so that the trees given up go through the destructor below.
  SharedTrees& operator=(SharedTrees other) noexcept {
    trees_.swap(other.trees_);
    return *this;
  }
  // Frees nested groups with a loop rather than one frame per level: the trees of a deeply
  // nested input are freed during a call, on whatever stack the macro runs on.
  ~SharedTrees();

  operator const std::vector<Tree>&() const { return trees(); }  // NOLINT
  const std::vector<Tree>& trees() const;
  std::size_t size() const;
  bool empty() const;
  const Tree& operator[](std::size_t i) const;
  std::vector<Tree>::const_iterator begin() const;
  std::vector<Tree>::const_iterator end() const;

 private:
  // Changed only by the destructor of its last owner.
  std::shared_ptr<std::vector<Tree>> trees_;
};

struct Tree {
  enum class Kind : std::uint8_t { Group, Punct, Ident, Literal };

  Kind kind = Kind::Punct;
  SpanData span;  // a group's whole span

  // Group
  Delimiter delimiter = Delimiter::None;
  SpanData open, close;
  SharedTrees children;

  // Punct
  char ch = 0;
  bool joint = false;

  // Ident (name without `r#`) or Literal (symbol: the text without quotes, prefix or suffix)
  std::string text;
  bool raw = false;

  // Literal
  LitKind lit_kind = LitKind::Integer;
  std::uint8_t hashes = 0;
  bool has_suffix = false;
  std::string suffix;

  static Tree group(Delimiter delimiter, std::vector<Tree> children, SpanData open, SpanData close,
                    SpanData entire);
  static Tree punct(char ch, bool joint, SpanData span);
  static Tree ident(std::string name, bool raw, SpanData span);
  static Tree literal(LitKind kind, std::uint8_t hashes, std::string symbol, bool has_suffix,
                      std::string suffix, SpanData span);

  bool is_punct(char c) const { return kind == Kind::Punct && ch == c; }
  bool is_ident(std::string_view name) const { return kind == Kind::Ident && !raw && text == name; }
};

using Stream = std::vector<Tree>;

inline std::size_t SharedTrees::size() const {
  return trees().size();
}
inline bool SharedTrees::empty() const {
  return trees().empty();
}
inline std::vector<Tree>::const_iterator SharedTrees::begin() const {
  return trees().begin();
}
inline std::vector<Tree>::const_iterator SharedTrees::end() const {
  return trees().end();
}

// Appends a literal that a macro handed over, as the compiler takes it: a negative number
// becomes a `-` token and the number.
void push_literal(Stream& out, Tree literal);

// The characters a Punct may hold.
bool is_punct_char(char c);

}  // namespace quarvex::simhost
