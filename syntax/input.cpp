#include "syntax/input.h"

#include <memory>
#include <utility>

#include "syntax/keywords.h"

namespace quarvex::syntax {

void Read::more_record() {
  more_records_.emplace_back();
}

std::uint32_t Read::resolve(std::uint32_t at) {
  while (record(at).chain != LeftoverRecord::kNoChain) at = record(at).chain;
  return at;
}

Input Input::top_level(Read& read) {
  const TokenBuffer& buffer = read.buffer();
  // A level holds no end node before its own, so position 0 holds a token or is the end; and
  // the top level's end node carries the call site, the span of the end of the stream.
  const std::uint32_t end = buffer.top_end();
  return Input(&read, Cursor::at_token(&buffer, 0, end), buffer.span(end), read.new_record(),
               Kind::TopLevel);
}

void Input::note_leftover() {
  // The level is filled: finding what is left reads the buffer and talks to no one.
  if (std::optional<Leftover> leftover = first_leftover(cursor_)) {
    LeftoverRecord& r = read_->record(read_->resolve(record_));
    if (!r.value) r.value = leftover;
  }
}

host::Span Input::span() const {
  return cursor_.eof() ? scope_ : cursor_.open_span();
}

ParseError Input::error(Message message) const {
  return error_at(scope_, cursor_, message);
}

ParseError Input::error(MessageKind kind) const {
  return error_at(scope_, cursor_, Message(kind));
}

Input Input::fork() const {
  return Input(read_, cursor_, scope_, read_->new_record(), Kind::Fork);
}

void Input::advance_to(const Input& fork) {
  const std::uint32_t mine = read_->resolve(record_);
  const std::uint32_t theirs = read_->resolve(fork.record_);
  LeftoverRecord& m = read_->record(mine);
  if (mine != theirs && !m.value) {
    if (const LeftoverRecord& t = read_->record(theirs); t.value) {
      m.value = t.value;
    } else {
      // Groups the fork entered and that close later still report to this read.
      read_->record(theirs).chain = mine;
    }
  }
  cursor_ = fork.cursor_;
}

ParseError error_at(host::Span scope, Cursor at, Message message) {
  if (at.eof()) return ParseError(scope, message.at_end_of_input());
  return ParseError(at.open_span(), message);
}

std::optional<Leftover> first_leftover(Cursor at) {
  if (at.eof()) return std::nullopt;
  bool inside = false;
  Cursor found(at.buffer(), at.buffer()->look_through(at.pos(), at.scope(), &inside), at.scope());
  if (found.eof()) return std::nullopt;
  // A token inside an invisible group is left over in that group.
  return Leftover{found.span(), inside ? host::Delimiter::None : at.scope_delimiter()};
}

Status finish_read(Input& top) {
  if (const LeftoverRecord& r = top.read_->record(top.read_->resolve(top.record_)); r.value) {
    return ParseError(r.value->span, leftover_message(r.value->delimiter));
  }
  // A whole read nearly always ends at the end of the stream: nothing to look into.
  if (top.cursor().eof()) return ok();
  if (std::optional<Leftover> leftover = first_leftover(top.cursor())) {
    return ParseError(leftover->span, MessageKind::UnexpectedToken);
  }
  return ok();
}

}  // namespace quarvex::syntax
