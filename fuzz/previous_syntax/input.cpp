/*
 * Moves a read position through a token buffer and turns tokens that no rule consumed into an
 * error. A read starts with `top_level`, enters groups through `contents` and closes with
 * `finish_read`, which must run after the group inputs are destroyed, because their destructors
 * file the leftovers. A group shares its parent's record by pointer, while a fork starts a new one
 * that `advance_to` joins to the original by copying a value or linking a chain.
 */
#include "fuzz/previous_syntax/input.h"

#include <string>

#include "fuzz/previous_syntax/keywords.h"

namespace quarvex::previous_syntax {

LeftoverRecord* LeftoverRecord::resolve() {
  LeftoverRecord* r = this;
  while (r->chain != nullptr) r = r->chain;
  return r;
}

Input Input::top_level(Read& read) {
  return Input(&read, read.buffer().begin(), host::Span::call_site(), read.new_record(),
               Kind::TopLevel);
}

Input Input::contents(const Input& parent, const GroupAt& group) {
  return Input(parent.read_, parent.cursor_.enter(group), group.span.close, parent.record_,
               Kind::Contents);
}

Input::Input(Input&& other) noexcept
    : read_(other.read_),
      cursor_(other.cursor_),
      scope_(other.scope_),
      record_(other.record_),
      kind_(other.kind_) {
  // Keeps the destructor of the moved-from input from reporting tokens that the new owner may
  // still read.
  other.kind_ = Kind::Moved;
}

Input::~Input() {
  if (kind_ != Kind::Contents) return;
  if (std::optional<Leftover> leftover = first_leftover(cursor_)) {
    LeftoverRecord* r = record_->resolve();
    // The first report wins; an inner group destroyed before its parent therefore takes
    // precedence.
    if (!r->value) r->value = leftover;
  }
}

host::Span Input::span() const {
  return cursor_.eof() ? scope_ : cursor_.open_span();
}

ParseError Input::error(std::string_view message) const {
  return error_at(scope_, cursor_, message);
}

Input Input::fork() const {
  return Input(read_, cursor_, scope_, read_->new_record(), Kind::Fork);
}

void Input::advance_to(const Input& fork) {
  LeftoverRecord* mine = record_->resolve();
  LeftoverRecord* theirs = fork.record_->resolve();
  // Without the identity test, committing the same fork twice would chain a record to itself and
  // `resolve` would loop forever.
  if (mine != theirs && !mine->value) {
    if (theirs->value) {
      mine->value = theirs->value;
    } else {
      // Groups the fork entered and that close later still report to this read.
      theirs->chain = mine;
    }
  }
  cursor_ = fork.cursor_;
}

ParseError error_at(host::Span scope, Cursor at, std::string_view message) {
  if (at.eof()) {
    std::string text(message::kEndOfInputPrefix);
    text += message;
    return ParseError(scope, std::move(text));
  }
  return ParseError(at.open_span(), std::string(message));
}

std::optional<Leftover> first_leftover(Cursor at) {
  if (at.eof()) return std::nullopt;
  bool inside = false;
  // `inside` is an output of `look_through`: it selects `None` as the delimiter when the token
  // lies in an invisible group.
  Cursor found(at.buffer(), at.buffer()->look_through(at.pos(), at.scope(), inside), at.scope());
  if (found.eof()) return std::nullopt;
  // A token inside an invisible group is left over in that group.
  return Leftover{found.span(), inside ? host::Delimiter::None : at.scope_delimiter()};
}

Status finish_read(Input& top) {
  if (LeftoverRecord* r = top.record_->resolve(); r->value) {
    return ParseError(r->value->span, std::string(leftover_message(r->value->delimiter)));
  }
  if (std::optional<Leftover> leftover = first_leftover(top.cursor())) {
    return ParseError(leftover->span, std::string(message::kUnexpectedToken));
  }
  return ok();
}

}  // namespace quarvex::previous_syntax
