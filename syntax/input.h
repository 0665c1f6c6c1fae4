// The stream a grammar rule reads: a cursor, the span that stands for its end, and the
// leftover record of the read. Each delimited group the grammar enters gets its own input;
// when that input goes out of scope with tokens unread, it records the first of them, unless
// the read already holds a leftover. A fork reads ahead on its own record, which counts only
// once the fork is committed with `advance_to`.
#pragma once

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "host/token_model.h"
#include "syntax/cursor.h"
#include "syntax/parse_error.h"

namespace quarvex::syntax {

struct Leftover {
  host::Span span;
  host::Delimiter delimiter;  // of the group that directly holds the token
};

// Either holds a leftover (or nothing yet), or forwards to the record of the input that a
// committed fork read for.
struct LeftoverRecord {
  static constexpr std::uint32_t kNoChain = UINT32_MAX;
  std::optional<Leftover> value;
  std::uint32_t chain = kNoChain;
};

// State shared by every input of one read of a whole stream.
class Read {
 public:
  explicit Read(TokenBuffer& buffer) : buffer_(buffer) {}
  TokenBuffer& buffer() { return buffer_; }

  // Records by number: a read makes one for the top level and one per fork, and most reads
  // make few, so the first ones live in the read itself.
  std::uint32_t new_record() {
    const std::uint32_t at = records_++;
    if (at >= kInlineRecords) [[unlikely]] {
      more_record();
    } else {
      ::new (static_cast<void*>(&inline_records_[at].record)) LeftoverRecord;
    }
    return at;
  }
  LeftoverRecord& record(std::uint32_t at) {
    return at < kInlineRecords ? inline_records_[at].record : more_records_[at - kInlineRecords];
  }
  // The record that `at` forwards to, at the end of its chain.
  std::uint32_t resolve(std::uint32_t at);

  // Where the messages of this read keep their lists of alternatives.
  NamedLists& named_lists() { return named_lists_; }
  // A failure of this read as its caller receives it.
  ErrorReport report(const ParseError& error) const { return ErrorReport(error, &named_lists_); }

 private:
  static constexpr std::uint32_t kInlineRecords = 16;
  // A record past the inline ones.
  [[gnu::noinline]] void more_record();

  TokenBuffer& buffer_;
  std::uint32_t records_ = 0;
  // Left uninitialised until `new_record` hands them out: a read uses few of them.
  union InlineRecord {
    InlineRecord() {}
    LeftoverRecord record;
  };
  std::array<InlineRecord, kInlineRecords> inline_records_;
  std::vector<LeftoverRecord> more_records_;
  NamedLists named_lists_;
};

class Input {
 public:
  // The top level of a read; its leftovers are checked by `finish_read`.
  static Input top_level(Read& read);
  // The contents of the group at position `group`, entered from `parent`.
  static Input contents(const Input& parent, std::uint32_t group) {
    // The only change a parse makes to the buffer: filling the level of the group it enters.
    TokenBuffer& buffer = parent.read_->buffer();
    const TokenBuffer::Contents c = buffer.contents(group);
    // A level's own trees hold no end node: the first is a token, or the end.
    return Input(parent.read_, Cursor::at_token(&buffer, c.first, c.end), c.close, parent.record_,
                 Kind::Contents);
  }

  Input(Input&& other) noexcept
      : read_(other.read_),
        cursor_(other.cursor_),
        scope_(other.scope_),
        record_(other.record_),
        kind_(other.kind_) {
    other.kind_ = Kind::Moved;
  }
  Input& operator=(Input&&) = delete;
  Input(const Input&) = delete;
  ~Input() {
    if (kind_ == Kind::Contents && !cursor_.eof()) note_leftover();
  }

  Cursor cursor() const { return cursor_; }
  void advance(Cursor to) { cursor_ = to; }
  bool is_empty() const { return cursor_.eof(); }
  host::Span scope_span() const { return scope_; }
  Read& read() const { return *read_; }

  // The span of the next token (a group: its opening delimiter), or the end's span.
  host::Span span() const;
  // An entry for `message` at the position: with the end-of-input prefix at the end.
  ParseError error(Message message) const;
  ParseError error(MessageKind kind) const;

  // Reads ahead without committing; the fork's leftovers count only after `advance_to`.
  Input fork() const;
  void advance_to(const Input& fork);

 private:
  enum class Kind { TopLevel, Contents, Fork, Moved };
  // Records the first token left unread in this group, unless the read holds a leftover.
  void note_leftover();
  Input(Read* read, Cursor cursor, host::Span scope, std::uint32_t record, Kind kind)
      : read_(read), cursor_(cursor), scope_(scope), record_(record), kind_(kind) {}

  Read* read_;
  Cursor cursor_;
  host::Span scope_;
  std::uint32_t record_;  // in `read_`
  Kind kind_;

  friend Status finish_read(Input& top);
};

// An entry at cursor `at` of a stream whose end is `scope` (placement at the parse position).
ParseError error_at(host::Span scope, Cursor at, Message message);

// The first token left in `at`, looking into invisible groups (empty ones are passed over).
std::optional<Leftover> first_leftover(Cursor at);

// The whole-input rule after a successful read: a recorded leftover first, then whatever is
// left at the top level.
Status finish_read(Input& top);

}  // namespace quarvex::syntax
