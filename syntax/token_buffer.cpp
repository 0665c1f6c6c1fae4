#include "syntax/token_buffer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <functional>

#include "host/backend.h"

namespace quarvex::syntax {

namespace {

// The code of a record by kind and detail, one table: no branch per kind. An identifier's is
// kIdent, for the test of its words; for the others the flag (a punctuation's joint, false
// for the rest) adds one, which turns an Alone code into the Joint one.
constexpr std::size_t kKinds = 5;
using RecordCodes = std::array<TokenCode, kKinds * 256>;
constexpr std::size_t record_index(host::TreeRecord::Kind kind, std::size_t detail) {
  return static_cast<std::size_t>(kind) * 256 + detail;
}
constexpr RecordCodes kRecordCode = [] {
  RecordCodes t{};
  for (std::size_t d = 0; d < 256; ++d) {
    t[record_index(host::TreeRecord::Kind::Group, d)] =
        d <= static_cast<std::size_t>(host::Delimiter::None)
            ? group_code(static_cast<host::Delimiter>(d))
            : code::kEnd;
    t[record_index(host::TreeRecord::Kind::Punct, d)] = punct_code(static_cast<char>(d), false);
    t[record_index(host::TreeRecord::Kind::Ident, d)] = code::kIdent;
    t[record_index(host::TreeRecord::Kind::Literal, d)] =
        d <= static_cast<std::size_t>(host::LitKind::ErrWithGuar)
            ? literal_code(static_cast<host::LitKind>(d))
            : code::kEnd;
  }
  return t;
}();
static_assert(static_cast<std::size_t>(host::TreeRecord::Kind::End) < kKinds);

// The same index from a record: its detail and kind are adjacent bytes, which one load reads
// as this number on a little-endian machine.
QUARVEX_ALWAYS_INLINE inline std::size_t record_index(const host::TreeRecord& t) {
  static_assert(offsetof(host::TreeRecord, kind) == offsetof(host::TreeRecord, detail) + 1);
  if constexpr (std::endian::native == std::endian::little) {
    std::uint16_t index;
    std::memcpy(&index, reinterpret_cast<const char*>(&t) + offsetof(host::TreeRecord, detail),
                sizeof index);
    return index;
  } else {
    return record_index(t.kind, t.detail);
  }
}

}  // namespace

TokenBuffer::TokenBuffer(host::TokenStream stream) {
  fill_top(stream.release());
}

TokenBuffer::TokenBuffer(host::TreeRecords&& top_level) : tables_(std::move(top_level)) {
  close_top(code_level(0));
}

TokenBuffer::~TokenBuffer() = default;

host::Punct TokenBuffer::punct(std::uint32_t pos) const {
  const TokenCode c = code(pos);
  return host::Punct(punct_char(c), is_joint(c) ? host::Spacing::Joint : host::Spacing::Alone,
                     node(pos).span);
}

inline TokenBuffer::Level TokenBuffer::read_level(std::uint32_t stream) {
  const auto first = static_cast<std::uint32_t>(tables_.trees.size());
  // No handle: an empty group, with nothing to fetch.
  if (stream != 0) host::backend().into_records(stream, tables_);
  return code_level(first);
}

inline TokenBuffer::Level TokenBuffer::code_level(std::uint32_t first) {
  std::vector<host::TreeRecord>& trees = tables_.trees;
  const auto end = static_cast<std::uint32_t>(trees.size());
  if (codes_room_ <= end) grow_codes(first, end);  // the new trees and their end node
  // The codes of the new trees, in one pass over their records. Local pointers: the stores of
  // codes would otherwise make every record's address be loaded again.
  TokenCode* const codes = codes_;
  // One pointer per table and no index: the position is worked out for the rare invisible group.
  const host::TreeRecord* t = trees.data() + first;
  static_assert(code::kIdent == code::kNoneGroup + 1);
  for (TokenCode *at = codes + first, *const stop = codes + end; at != stop; ++at, ++t) {
    const TokenCode c = kRecordCode[record_index(*t)];
    // One test for the two codes that need more than the table: the identifier's words, and
    // the invisible group (a group's flag is false) that is filled with the level.
    if (static_cast<TokenCode>(c - code::kNoneGroup) > 1) {
      *at = static_cast<TokenCode>(c + t->flag);
    } else if (c == code::kIdent) {
      *at = ident_code(t->name(), t->flag);
    } else [[unlikely]] {
      *at = c;
      invisible_.push_back(static_cast<std::uint32_t>(at - codes));
    }
  }
  codes[end] = code::kEnd;
  return {first, end};
}

inline void TokenBuffer::append_group(std::uint32_t group, std::uint32_t link) {
  const Level level = read_level(std::exchange(tables_.groups[link].stream, 0));
  // The table of groups may have moved while the level was read.
  host::GroupRecord& g = tables_.groups[link];
  tables_.trees.push_back({nullptr, group, g.spans.close, 0, host::TreeRecord::Kind::End, false});
  g.first = level.first;
  g.end = level.end;
}

void TokenBuffer::fill_top(std::uint32_t stream) {
  close_top(read_level(stream));
}

void TokenBuffer::close_top(Level level) {
  tables_.trees.push_back(
      {nullptr, kTopLevel, host::Span::call_site(), 0, host::TreeRecord::Kind::End, false});
  top_end_ = level.end;
  // A read looks through every invisible group on the level at once: they are filled with it.
  if (!invisible_.empty()) fill_invisible();
}

void TokenBuffer::fill_group(std::uint32_t group, std::uint32_t link) {
  append_group(group, link);
  if (!invisible_.empty()) fill_invisible();
}

void TokenBuffer::fill_invisible() {
  // The invisible groups inside these too; their own delimited groups wait until the grammar
  // enters them.
  filled_.clear();
  while (!invisible_.empty()) {
    const std::uint32_t owner = invisible_.back();
    invisible_.pop_back();
    filled_.push_back(owner);
    append_group(owner, node(owner).link);
  }
  landings_.resize(tables_.groups.size());
  // Inner groups sit at higher positions than the groups holding them: compute theirs first.
  std::sort(filled_.begin(), filled_.end(), std::greater<>());
  for (std::uint32_t g : filled_) landings_[node(g).link] = landing_of(g);
}

void TokenBuffer::grow_codes(std::uint32_t kept, std::uint32_t end) {
  // As much room as the records have, so that growing follows theirs.
  const std::size_t room = std::max<std::size_t>(tables_.trees.capacity(), end + 1);
  std::vector<TokenCode> more(room);
  if (kept != 0) std::memcpy(more.data(), codes_, kept);
  heap_codes_ = std::move(more);
  codes_ = heap_codes_.data();
  codes_room_ = room;
}

std::uint32_t TokenBuffer::landing_of(std::uint32_t group) const {
  const host::GroupRecord& g = record(group);
  for (std::uint32_t i = g.first; i < g.end; ++i) {
    if (code(i) != code::kNoneGroup) return i;
    if (landing(i) != kHoldsNothing) return landing(i);
  }
  return kHoldsNothing;
}

void TokenBuffer::enter(std::uint32_t group) {
  if (is_filled(group)) return;
  // Entering consumes the group's handle: an expansion that keeps the item as it is sends back
  // an untouched copy of the whole item, and only a part printed on its own rebuilds the
  // groups it entered.
  fill_group(group, node(group).link);
}

std::uint32_t TokenBuffer::look_through(std::uint32_t pos, std::uint32_t scope,
                                        bool* inside) const {
  for (;;) {
    if (pos == scope) return pos;
    const TokenCode c = code(pos);
    if (c == code::kEnd) {
      // The end of an invisible group looked through: continue after it.
      pos = node(pos).link + 1;
    } else if (c != code::kNoneGroup) {
      return pos;
    } else if (const std::uint32_t to = landing(pos); to != kHoldsNothing) {
      if (inside != nullptr) *inside = true;
      return to;
    } else {
      ++pos;
    }
  }
}

bool TokenBuffer::contains(std::uint32_t index, std::uint32_t pos) const {
  // Most groups a printed part holds were never entered: nothing to search.
  if (!is_filled(index)) return false;
  std::vector<std::uint32_t> pending{index};
  while (!pending.empty()) {
    const host::GroupRecord& g = record(pending.back());
    pending.pop_back();
    if (g.end == 0) continue;
    if (pos >= g.first && pos <= g.end) return true;
    for (std::uint32_t i = g.first; i < g.end; ++i) {
      if (code(i) == code::kNoneGroup) pending.push_back(i);
    }
  }
  return false;
}

void TokenBuffer::print(std::uint32_t index, std::vector<host::TokenTree>& out) {
  const TokenCode c = code(index);
  if (is_punct_code(c)) {
    out.emplace_back(punct(index));
  } else if (c == code::kIdent || codes::kAnyIdent.contains(c)) {
    out.emplace_back(ident(index));
  } else if (codes::kLiteral.contains(c)) {
    out.emplace_back(literal(index));
  } else if (c != code::kEnd) {
    host::GroupRecord& g = record(index);
    if (g.end == 0) {
      out.emplace_back(
          host::Group(g.delimiter, host::TokenStream(std::exchange(g.stream, 0)), g.spans));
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
    while (pos != scope && code(pos) == code::kEnd) pos = node(pos).link + 1;
    if (pos == to || pos == scope) return;
    if (code(pos) >= code::kParen && code(pos) <= code::kNoneGroup && contains(pos, to)) {
      pos = first(pos);
      continue;
    }
    print(pos, out);
    ++pos;
  }
}

void TokenBuffer::release_held() {
  // Nearly always the grammar entered every group, or the parts took them: nothing to send.
  for (std::size_t i = 0; i < tables_.groups.size(); ++i) {
    if (tables_.groups[i].stream != 0) return release_held_from(i);
  }
}

void TokenBuffer::release_held_from(std::size_t first) {
  std::vector<host::TokenTree> held;
  for (std::size_t i = first; i < tables_.groups.size(); ++i) {
    host::GroupRecord& g = tables_.groups[i];
    if (g.stream != 0) {
      held.emplace_back(
          host::Group(g.delimiter, host::TokenStream(std::exchange(g.stream, 0)), g.spans));
    }
  }
  // One stream of all of them, dropped at once: two round trips instead of one per handle.
  host::TokenStream released = host::TokenStream::from_trees(held);
}

}  // namespace quarvex::syntax
