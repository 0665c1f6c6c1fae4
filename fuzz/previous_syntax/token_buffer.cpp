#include "fuzz/previous_syntax/token_buffer.h"

#include <algorithm>
#include <functional>

namespace quarvex::previous_syntax {

TokenBuffer::TokenBuffer(host::TokenStream stream) {
  fill(std::move(stream), kTopLevel);
}

TokenBuffer::~TokenBuffer() {
  for (GroupEntry& g : groups_) (void)g.stream.release();
}

host::Span TokenBuffer::span(std::uint32_t pos) const {
  return nodes_[pos].span;
}

host::Punct TokenBuffer::punct(std::uint32_t pos) const {
  const Node& n = nodes_[pos];
  return host::Punct(punct_char(n.code),
                     is_joint(n.code) ? host::Spacing::Joint : host::Spacing::Alone, n.span);
}

GroupAt TokenBuffer::group(std::uint32_t pos) const {
  const GroupEntry& g = entry(pos);
  return GroupAt{pos, g.delimiter, g.spans};
}

namespace {

// The first room of each table: most of a function item fits in it, and each stays under
// 1 KiB, which glibc's allocator serves from its per-thread cache (larger blocks cost it
// several times as much). A buffer then makes one or two allocations per table.
constexpr std::size_t kLeastNodes = 85;
constexpr std::size_t kLeastIdents = 42;
constexpr std::size_t kLeastGroups = 16;
constexpr std::size_t kLeastLiterals = 8;

// Appends to a table that starts at `least` entries and then doubles.
template <class T>
void push_growing(std::vector<T>& table, T value, std::size_t least) {
  if (table.size() == table.capacity()) table.reserve(std::max(least, 2 * table.capacity()));
  table.push_back(std::move(value));
}

}  // namespace

// The trees of one level as the host read them, into the nodes.
class TokenBuffer::LevelSink {
 public:
  explicit LevelSink(TokenBuffer& buffer) : b_(buffer) {}

  void expect(std::size_t count) {
    // Room for the trees and their end node at once; growing at least twofold keeps entering
    // many small groups linear.
    const std::size_t needed = b_.nodes_.size() + count + 1;
    if (needed > b_.nodes_.capacity()) {
      b_.nodes_.reserve(std::max({needed, 2 * b_.nodes_.capacity(), kLeastNodes}));
    }
  }
  void group(host::Delimiter delimiter, host::TokenStream stream, const host::DelimSpan& spans) {
    const auto pos = static_cast<std::uint32_t>(b_.nodes_.size());
    b_.nodes_.push_back(
        {group_code(delimiter), static_cast<std::uint32_t>(b_.groups_.size()), spans.entire});
    push_growing(b_.groups_, GroupEntry{delimiter, spans, std::move(stream)}, kLeastGroups);
    if (delimiter == host::Delimiter::None) b_.invisible_.push_back(pos);
  }
  void punct(char ch, host::Spacing spacing, host::Span span) {
    b_.nodes_.push_back({punct_code(ch, spacing == host::Spacing::Joint), 0, span});
  }
  void ident(const host::Ident& ident) {
    b_.nodes_.push_back(
        {ident_code(ident), static_cast<std::uint32_t>(b_.idents_.size()), ident.span()});
    push_growing(b_.idents_, ident, kLeastIdents);
  }
  void literal(const host::Literal& literal) {
    b_.nodes_.push_back({literal_code(literal.kind()),
                         static_cast<std::uint32_t>(b_.literals_.size()), literal.span()});
    push_growing(b_.literals_, literal, kLeastLiterals);
  }

 private:
  TokenBuffer& b_;
};

void TokenBuffer::fill(host::TokenStream stream, std::uint32_t owner) {
  invisible_.clear();
  filled_.clear();
  append(std::move(stream), owner);
  // Every invisible group on the level, and those inside them, at once: a read looks through
  // them all. Their own delimited groups wait until the grammar enters them.
  while (!invisible_.empty()) {
    const std::uint32_t g = invisible_.back();
    invisible_.pop_back();
    filled_.push_back(g);
    append(std::move(entry(g).stream), g);
  }
  // Inner groups sit at higher positions than the groups holding them: compute theirs first.
  std::sort(filled_.begin(), filled_.end(), std::greater<>());
  for (std::uint32_t g : filled_) entry(g).landing = landing_of(g);
}

void TokenBuffer::append(host::TokenStream stream, std::uint32_t owner) {
  const auto first = static_cast<std::uint32_t>(nodes_.size());
  // The library's host reads levels as records now; this parser reads the same trees (one
  // round trip, as before) and hands them on one by one, as its host interface did.
  LevelSink sink(*this);
  std::vector<host::TokenTree> trees = std::move(stream).into_trees();
  sink.expect(trees.size());
  for (host::TokenTree& tree : trees) {
    if (tree.is_group()) {
      host::Group& g = tree.group();
      sink.group(g.delimiter(), g.take_stream(), g.delim_span());
    } else if (tree.is_punct()) {
      const host::Punct& p = tree.punct();
      sink.punct(p.as_char(), p.spacing(), p.span());
    } else if (tree.is_ident()) {
      sink.ident(tree.ident());
    } else {
      sink.literal(tree.literal());
    }
  }
  const auto end = static_cast<std::uint32_t>(nodes_.size());
  nodes_.push_back(
      {code::kEnd, owner, owner == kTopLevel ? host::Span::call_site() : entry(owner).spans.close});
  if (owner == kTopLevel) {
    top_end_ = end;
    return;
  }
  GroupEntry& g = entry(owner);
  g.first = first;
  g.end = end;
  g.filled = true;
}

std::uint32_t TokenBuffer::landing_of(std::uint32_t group) const {
  const GroupEntry& g = entry(group);
  for (std::uint32_t i = g.first; i < g.end; ++i) {
    if (nodes_[i].code != code::kNoneGroup) return i;
    if (entry(i).landing != kHoldsNothing) return entry(i).landing;
  }
  return kHoldsNothing;
}

void TokenBuffer::enter(std::uint32_t group) {
  GroupEntry& g = entry(group);
  if (g.filled) return;
  // Entering consumes the group's handle: an expansion that keeps the item as it is sends back
  // an untouched copy of the whole item, and only a part printed on its own rebuilds the
  // groups it entered.
  fill(std::move(g.stream), group);
}

std::uint32_t TokenBuffer::look_through(std::uint32_t pos, std::uint32_t scope,
                                        bool* inside) const {
  for (;;) {
    if (pos == scope) return pos;
    const TokenCode c = nodes_[pos].code;
    if (c == code::kEnd) {
      // The end of an invisible group looked through: continue after it.
      pos = nodes_[pos].link + 1;
    } else if (c != code::kNoneGroup) {
      return pos;
    } else if (const std::uint32_t landing = entry(pos).landing; landing != kHoldsNothing) {
      if (inside != nullptr) *inside = true;
      return landing;
    } else {
      ++pos;
    }
  }
}

bool TokenBuffer::contains(std::uint32_t index, std::uint32_t pos) const {
  // Most groups a printed part holds were never entered: nothing to search.
  if (!entry(index).filled) return false;
  std::vector<std::uint32_t> pending{index};
  while (!pending.empty()) {
    const GroupEntry& g = entry(pending.back());
    pending.pop_back();
    if (!g.filled) continue;
    if (pos >= g.first && pos <= g.end) return true;
    for (std::uint32_t i = g.first; i < g.end; ++i) {
      if (nodes_[i].code == code::kNoneGroup) pending.push_back(i);
    }
  }
  return false;
}

void TokenBuffer::print(std::uint32_t index, std::vector<host::TokenTree>& out) {
  const TokenCode c = nodes_[index].code;
  if (is_punct_code(c)) {
    out.emplace_back(punct(index));
  } else if (c == code::kIdent || codes::kAnyIdent.contains(c)) {
    out.emplace_back(ident(index));
  } else if (codes::kLiteral.contains(c)) {
    out.emplace_back(literal(index));
  } else if (c != code::kEnd) {
    GroupEntry& g = entry(index);
    if (!g.filled) {
      out.emplace_back(host::Group(g.delimiter, std::move(g.stream), g.spans));
      return;
    }
    // A filled group gave its handle to the compiler: rebuild it from its children.
    std::vector<host::TokenTree> children;
    const std::uint32_t first = g.first, end = g.end;
    const host::Delimiter delimiter = g.delimiter;
    const host::DelimSpan spans = g.spans;
    children.reserve(end - first);
    for (std::uint32_t i = first; i < end; ++i) print(i, children);
    out.emplace_back(host::Group(delimiter, host::TokenStream::from_trees(children), spans));
  }
}

void TokenBuffer::print_between(std::uint32_t from, std::uint32_t to, std::uint32_t scope,
                                std::vector<host::TokenTree>& out) {
  std::uint32_t pos = from;
  for (;;) {
    // Leave the invisible groups that close here (as a cursor does).
    while (pos != scope && nodes_[pos].code == code::kEnd) pos = nodes_[pos].link + 1;
    if (pos == to || pos == scope) return;
    if (nodes_[pos].code >= code::kParen && nodes_[pos].code <= code::kNoneGroup &&
        contains(pos, to)) {
      pos = entry(pos).first;
      continue;
    }
    print(pos, out);
    ++pos;
  }
}

void TokenBuffer::release_held() {
  std::vector<host::TokenTree> held;
  for (GroupEntry& g : groups_) {
    if (g.stream.handle() != 0) {
      held.emplace_back(host::Group(g.delimiter, std::move(g.stream), g.spans));
    }
  }
  // One stream of all of them, dropped at once: two round trips instead of one per handle.
  if (!held.empty()) host::TokenStream released = host::TokenStream::from_trees(held);
}

}  // namespace quarvex::previous_syntax
