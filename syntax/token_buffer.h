// The trees of one input stream, flattened level by level. A level (the top level, or the
// contents of a delimited group) is filled once, when the grammar enters its group, and with
// it every invisible group on it, since every read looks through those anyway; after that the
// level is read-only. The siblings of a level are contiguous and end in an end node, so that
// skipping a group is one step; each token carries a code computed when it is filled.
//
// Reading is const and hands out values; only entering a group, printing and releasing the
// held handles change the buffer, and no storage is reachable from outside it.
#pragma once

#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/token_model.h"
#include "host/tree_records.h"
#include "syntax/always_inline.h"
#include "syntax/token_code.h"

namespace quarvex::syntax {

inline constexpr std::uint32_t kTopLevel = UINT32_MAX;

// A group found in a level.
struct GroupAt {
  std::uint32_t index;
  host::Delimiter delimiter;
  host::DelimSpan span;
};

class TokenBuffer {
 public:
  // Fetches the top level of `stream` and the invisible groups on it (one round trip each;
  // none for a stream without a handle).
  explicit TokenBuffer(host::TokenStream stream);
  // The same for a stream whose top level (and nothing else) was read into `top_level`.
  explicit TokenBuffer(host::TreeRecords&& top_level);
  TokenBuffer(const TokenBuffer&) = delete;
  TokenBuffer& operator=(const TokenBuffer&) = delete;
  // Talks to no one: handles still held are given up, and the compiler frees them when the
  // call ends. `release_held` is the way to drop them before that.
  ~TokenBuffer();

  std::uint32_t top_end() const { return top_end_; }

  // The code at `pos`, a position the records hold.
  TokenCode code(std::uint32_t pos) const {
    assert(pos < tables_.trees.size() && "a position the records hold");
    return codes_[pos];
  }
  // The code of the tree after `pos` on its level: the end code when `pos` is the end of a
  // level, whose next position belongs to another level or to none.
  TokenCode code_after(std::uint32_t pos) const {
    const TokenCode c = code(pos);
    return c == code::kEnd ? code::kEnd : code(pos + 1);
  }
  // The span of the tree at `pos` (a group: its whole span); at an end node, the closing
  // delimiter of its group, or the call site at the end of the stream.
  host::Span span(std::uint32_t pos) const { return node(pos).span; }
  host::Ident ident(std::uint32_t pos) const {
    const host::TreeRecord& n = node(pos);
    return host::Ident::from_host(n.name(), n.flag, n.span);
  }
  host::Literal literal(std::uint32_t pos) const { return tables_.literals[node(pos).link]; }
  host::Punct punct(std::uint32_t pos) const;
  GroupAt group(std::uint32_t pos) const {
    const host::GroupRecord& g = tables_.groups[node(pos).link];
    return GroupAt{pos, g.delimiter, g.spans};
  }
  // The group node that an end node closes, or kTopLevel.
  std::uint32_t group_of_end(std::uint32_t pos) const { return node(pos).link; }
  // Whether a group's level is filled, and its children [first, end) with end node `end`.
  bool is_filled(std::uint32_t group) const { return record(group).end != 0; }
  std::uint32_t first(std::uint32_t group) const { return record(group).first; }
  std::uint32_t end(std::uint32_t group) const { return record(group).end; }

  // Looks through invisible groups from `pos` on, as reading a token does: the first
  // position that holds neither an invisible group nor the end of one, or `scope`. `inside`
  // (when given) tells whether that position lies inside a group looked through.
  std::uint32_t look_through(std::uint32_t pos, std::uint32_t scope, bool* inside = nullptr) const;
  // Whether `pos` lies inside the filled invisible groups nested in group `index`.
  bool contains(std::uint32_t index, std::uint32_t pos) const;

  // Fills the level of a delimited group the first time it is entered; later calls cost
  // nothing.
  void enter(std::uint32_t group);
  // Enters the group and gives its children [first, end) with end node `end`, and the span
  // of its closing delimiter.
  struct Contents {
    std::uint32_t first;
    std::uint32_t end;
    host::Span close;
  };
  Contents contents(std::uint32_t group) {
    const std::uint32_t link = node(group).link;
    if (tables_.groups[link].end == 0) fill_group(group, link);
    const host::GroupRecord& g = tables_.groups[link];
    return {g.first, g.end, g.spans.close};
  }

  // Moves tree `index` to the end of `out`: as it came in, a group not filled by its handle,
  // a filled group rebuilt with its original spans from its children.
  void print(std::uint32_t index, std::vector<host::TokenTree>& out);
  // Moves the trees between positions `from` and `to` of the level ending at `scope` to `out`,
  // opening the invisible groups that hold `to`.
  void print_between(std::uint32_t from, std::uint32_t to, std::uint32_t scope,
                     std::vector<host::TokenTree>& out);
  // Drops the handles of every group neither entered nor printed, at once (two round trips).
  void release_held();

 private:
  // The same from group `first` (the first that holds its handle) on.
  [[gnu::noinline]] void release_held_from(std::size_t first);

  static constexpr std::uint32_t kHoldsNothing = UINT32_MAX;

  const host::TreeRecord& node(std::uint32_t pos) const { return tables_.trees[pos]; }
  // For a filled invisible group: the first position inside it (looking through the invisible
  // groups it holds) with a token, or kHoldsNothing.
  std::uint32_t landing(std::uint32_t group) const { return landings_[node(group).link]; }
  host::GroupRecord& record(std::uint32_t group) { return tables_.groups[node(group).link]; }
  const host::GroupRecord& record(std::uint32_t group) const {
    return tables_.groups[node(group).link];
  }
  // Fills the top level from `stream` (a handle the host owned, or 0), then the invisible
  // groups on it and in them.
  void fill_top(std::uint32_t stream);
  // The same for the level of the group at node `group`, entry `link` in the groups.
  void fill_group(std::uint32_t group, std::uint32_t link);
  // Reads the trees of one level straight from the host and gives their positions; their
  // codes are set, and the code of the end node after them (the caller appends the node).
  struct Level {
    std::uint32_t first;
    std::uint32_t end;
  };
  QUARVEX_ALWAYS_INLINE inline Level read_level(std::uint32_t stream);
  // The codes of the records from `first` on, the last level read.
  QUARVEX_ALWAYS_INLINE inline Level code_level(std::uint32_t first);
  // Closes the top level with its end node, then fills the invisible groups on it.
  void close_top(Level level);
  // Reads a group's level and closes it with its end node.
  QUARVEX_ALWAYS_INLINE inline void append_group(std::uint32_t group, std::uint32_t link);
  // Room for the codes up to position `end`, keeping those before `kept`.
  [[gnu::noinline]] void grow_codes(std::uint32_t kept, std::uint32_t end);
  // The invisible groups that the last level read holds, and those inside them.
  void fill_invisible();
  std::uint32_t landing_of(std::uint32_t group) const;

  // Every tree as the host read it, level after level (an end node: a record of kind End that
  // links the group it closes), and the tables of groups and literals.
  host::TreeRecords tables_;
  // Per node its code: the one thing nearly every step of the grammar reads, so a table of its
  // own, with room for as many nodes as the records have when it grows.
  // The first codes live in the buffer itself: an attribute's arguments, and most functions,
  // allocate no table.
  static constexpr std::size_t kInlineCodes = 512;
  TokenCode inline_codes_[kInlineCodes];
  TokenCode* codes_ = inline_codes_;
  // (A vector, not a std::unique_ptr: with C++20 <memory> brings <ostream> into every grammar
  // file.)
  std::vector<TokenCode> heap_codes_;
  std::size_t codes_room_ = kInlineCodes;
  // Per group (by its entry in the records) its landing; read for filled invisible groups only.
  std::vector<std::uint32_t> landings_;
  // While filling: the invisible groups still to fill, and those filled (kept for reuse).
  std::vector<std::uint32_t> invisible_;
  std::vector<std::uint32_t> filled_;
  std::uint32_t top_end_ = 0;
};

}  // namespace quarvex::syntax
