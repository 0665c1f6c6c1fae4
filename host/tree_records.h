// The trees of streams as plain records, appended level after level by the backend that reads
// them (`TokenStream::into_records`): a whole stream in one call, with no call per tree, into
// tables that its reader keeps as they are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "host/token_model.h"

namespace quarvex::host {

// One tree. Texts are views into the call's text arena.
struct TreeRecord {
  // `End` is never read from a host: a reader of the records may add it to close a level.
  enum class Kind : std::uint8_t { Group, Punct, Ident, Literal, End };

  // Ident: its name (without `r#`).
  const char* text;
  // Ident: the name's length; Group: its entry in `groups`; Literal: its entry in `literals`;
  // End: whatever the reader links it to.
  std::uint32_t link;
  // A group's whole span.
  Span span;
  // Group: the delimiter; Punct: the character; Literal: the kind. Just before the kind, so
  // that a little-endian machine reads the two as one number, kind * 256 + detail.
  std::uint8_t detail;
  Kind kind;
  // Punct: joint; Ident: raw.
  bool flag;

  std::string_view name() const { return {text, link}; }
};
// Three words on a 64-bit machine, four on a 32-bit one.
static_assert(sizeof(TreeRecord) == (sizeof(void*) == 8 ? 24 : 16));

struct GroupRecord {
  // Built in place in its table (a constructor: not every compiler builds aggregates from
  // parentheses yet).
  GroupRecord(Delimiter delimiter_, const DelimSpan& spans_, TokenStream&& stream_)
      : delimiter(delimiter_), spans(spans_), stream(stream_.release()) {}
  // From the handle as a reply carries it (0: none): no stream object on the way.
  GroupRecord(Delimiter delimiter_, const DelimSpan& spans_, std::uint32_t stream_)
      : delimiter(delimiter_), spans(spans_), stream(stream_) {}

  Delimiter delimiter;
  DelimSpan spans;
  // The compiler's handle (0: none, as for an empty group). A plain number, so that the tables
  // go away without a look at each group: their reader gives every handle it still holds to a
  // stream, or leaves it to the compiler, which frees it when the call ends.
  std::uint32_t stream;
  // Where the reader of the records put the group's own trees once it read them: positions
  // [first, end) in `trees`, `end` being the record it closes them with; 0 until then.
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};

class TreeRecords {
 public:
  std::vector<TreeRecord> trees;
  std::vector<GroupRecord> groups;
  std::vector<Literal> literals;

  // Room for `count` more trees and one record after them, at once. Each table starts at a size
  // that most of a function item fits in and then at least doubles, so that appending many
  // small levels stays linear.
  void expect(std::size_t count) {
    const std::size_t needed = trees.size() + count + 1;
    if (needed > trees.capacity()) {
      // A first stream of a few trees (an attribute's arguments) is all there is, nearly
      // always: room for just a little more, which the allocator serves from its cache.
      const std::size_t least = trees.empty() && needed <= kFewTrees ? kFewTrees : kLeastTrees;
      trees.reserve(std::max({needed, 2 * trees.capacity(), least}));
    }
  }
  // `stream` is a TokenStream, or a handle (0: none) as a reply carries it.
  template <class Stream>
  void group(Delimiter delimiter, Stream&& stream, const DelimSpan& spans) {
    const std::size_t link = groups.size();
    trees.push_back({nullptr, static_cast<std::uint32_t>(link), spans.entire,
                     static_cast<std::uint8_t>(delimiter), TreeRecord::Kind::Group, false});
    if (link == groups.capacity()) groups.reserve(std::max(kLeastGroups, 2 * link));
    groups.emplace_back(delimiter, spans, std::forward<Stream>(stream));
  }
  void punct(char ch, Spacing spacing, Span span) {
    trees.push_back({nullptr, 0, span, static_cast<std::uint8_t>(ch), TreeRecord::Kind::Punct,
                     spacing == Spacing::Joint});
  }
  void ident(std::string_view name, bool is_raw, Span span) {
    trees.push_back({name.data(), static_cast<std::uint32_t>(name.size()), span, 0,
                     TreeRecord::Kind::Ident, is_raw});
  }
  void literal(const Literal& literal) {
    trees.push_back({nullptr, static_cast<std::uint32_t>(literals.size()), literal.span(),
                     static_cast<std::uint8_t>(literal.kind()), TreeRecord::Kind::Literal, false});
    grow(literals, kLeastLiterals);
    literals.push_back(literal);
  }

 private:
  static constexpr std::size_t kLeastTrees = 512;
  static constexpr std::size_t kFewTrees = 8;
  static constexpr std::size_t kLeastGroups = 32;
  static constexpr std::size_t kLeastLiterals = 16;

  template <class T>
  static void grow(std::vector<T>& table, std::size_t least) {
    if (table.size() == table.capacity()) table.reserve(std::max(least, 2 * table.capacity()));
  }
};

}  // namespace quarvex::host
