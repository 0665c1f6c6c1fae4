// The stream a grammar rule reads: a cursor, the span that stands for its end, and the
// leftover record of the read. Each delimited group the grammar enters gets its own input;
// when that input goes out of scope with tokens unread, it records the first of them, unless
// the read already holds a leftover. A fork reads ahead on its own record, which counts only
// once the fork is committed with `advance_to`.
#pragma once

#include <deque>
#include <optional>
#include <string_view>

#include "host/token_model.h"
#include "fuzz/previous_syntax/cursor.h"
#include "fuzz/previous_syntax/parse_error.h"

namespace quarvex::previous_syntax {

struct Leftover {
  host::Span span;
  host::Delimiter delimiter;  // of the group that directly holds the token
};

// Either holds a leftover (or nothing yet), or forwards to the record of the input that a
// committed fork read for.
struct LeftoverRecord {
  std::optional<Leftover> value;
  LeftoverRecord* chain = nullptr;

  LeftoverRecord* resolve();
};

// State shared by every input of one read of a whole stream.
class Read {
 public:
  explicit Read(TokenBuffer& buffer) : buffer_(buffer) {}
  TokenBuffer& buffer() { return buffer_; }
  LeftoverRecord* new_record() { return &records_.emplace_back(); }

 private:
  TokenBuffer& buffer_;
  std::deque<LeftoverRecord> records_;  // stable addresses
};

class Input {
 public:
  // The top level of a read; its leftovers are checked by `finish_read`.
  static Input top_level(Read& read);
  // The contents of a group entered at `group` from `parent`.
  static Input contents(const Input& parent, const GroupAt& group);

  Input(Input&& other) noexcept;
  Input& operator=(Input&&) = delete;
  Input(const Input&) = delete;
  ~Input();

  Cursor cursor() const { return cursor_; }
  void advance(Cursor to) { cursor_ = to; }
  bool is_empty() const { return cursor_.eof(); }
  host::Span scope_span() const { return scope_; }
  Read& read() const { return *read_; }

  // The span of the next token (a group: its opening delimiter), or the end's span.
  host::Span span() const;
  // An entry for `message` at the position: with the end-of-input prefix at the end.
  ParseError error(std::string_view message) const;

  // Reads ahead without committing; the fork's leftovers count only after `advance_to`.
  Input fork() const;
  void advance_to(const Input& fork);

 private:
  enum class Kind { TopLevel, Contents, Fork, Moved };
  Input(Read* read, Cursor cursor, host::Span scope, LeftoverRecord* record, Kind kind)
      : read_(read), cursor_(cursor), scope_(scope), record_(record), kind_(kind) {}

  Read* read_;
  Cursor cursor_;
  host::Span scope_;
  LeftoverRecord* record_;
  Kind kind_;

  friend Status finish_read(Input& top);
};

// An entry at cursor `at` of a stream whose end is `scope` (placement at the parse position).
ParseError error_at(host::Span scope, Cursor at, std::string_view message);

// The first token left in `at`, looking into invisible groups (empty ones are passed over).
std::optional<Leftover> first_leftover(Cursor at);

// The whole-input rule after a successful read: a recorded leftover first, then whatever is
// left at the top level.
Status finish_read(Input& top);

}  // namespace quarvex::previous_syntax
