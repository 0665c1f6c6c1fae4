// Parse failures as values: a non-empty list of entries, each a message over a span range that
// only the thread that made it may read.
#pragma once

#include <cassert>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "host/token_model.h"
#include "syntax/messages.h"

namespace quarvex::syntax {

struct ErrorEntry {
  host::Span first;
  host::Span last;
  std::thread::id thread;
  MessageKind kind;  // the catalogue entry the message comes from
  std::string message;

  // The span pair on the owning thread; elsewhere the handles mean nothing, so the call site
  // stands for both ends.
  std::pair<host::Span, host::Span> spans() const;
};

class ParseError {
 public:
  // One entry at a single span.
  ParseError(host::Span span, Message message);
  // One entry over a range of tokens.
  ParseError(host::Span first, host::Span last, Message message);
  // The same for an entry without places. Out of line, so that the recursive rules that name
  // one keep no message text in their own frames.
  ParseError(host::Span span, MessageKind kind);
  ParseError(host::Span first, host::Span last, MessageKind kind);

  const std::vector<ErrorEntry>& entries() const { return entries_; }
  const ErrorEntry& first() const { return entries_.front(); }
  // Appends the entries of `other` after these.
  void combine(ParseError other);

 private:
  std::vector<ErrorEntry> entries_;
};

// A parse result: the value, or the error that stopped it. Never silently dropped.
template <class T>
class [[nodiscard]] Parsed {
 public:
  Parsed(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Parsed(ParseError error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  // Only on a value, and `error()` only on an error: each asserts which it holds.
  T& value() & { return *held_value(); }
  const T& value() const& { return *held_value(); }
  T&& value() && { return std::move(*held_value()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const ParseError& error() const& { return *held_error(); }
  ParseError&& error() && { return std::move(*held_error()); }

 private:
  T* held_value() {
    assert(has_value() && "value() of a failed parse");
    return std::get_if<0>(&v_);
  }
  const T* held_value() const {
    assert(has_value() && "value() of a failed parse");
    return std::get_if<0>(&v_);
  }
  ParseError* held_error() {
    assert(!has_value() && "error() of a successful parse");
    return std::get_if<1>(&v_);
  }
  const ParseError* held_error() const {
    assert(!has_value() && "error() of a successful parse");
    return std::get_if<1>(&v_);
  }

  std::variant<T, ParseError> v_;
};

// The value of a rule that only consumes.
struct Unit {};
using Status = Parsed<Unit>;
inline Status ok() {
  return Unit{};
}

}  // namespace quarvex::syntax

// Propagates the error of a `Parsed` expression from the enclosing rule.
#define QUARVEX_TRY(expr)                                                                  \
  do {                                                                                     \
    if (auto quarvex_try_ = (expr); !quarvex_try_) return std::move(quarvex_try_).error(); \
  } while (false)
