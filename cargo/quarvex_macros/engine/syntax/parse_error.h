// Parse failures as values. Inside a read a failure is a `ParseError`: sixteen bytes (the span
// range and the message's entry and fills), so that a rule's result is returned in registers
// and a failed speculative read costs no allocation and writes no text. When the read is over,
// its failure becomes an `ErrorReport`: entries with their texts written, each bound to the
// thread that reported it.
#pragma once

#include <array>
#include <cassert>
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/token_model.h"
#include "syntax/messages.h"

namespace quarvex::syntax {

template <class T, class E>
class Parsed;

// The value of a rule that only consumes.
struct Unit {};

// A failure inside a read: a message over a span range.
class ParseError {
 public:
  // One entry at a single span.
  constexpr ParseError(host::Span span, Message message)
      : first_(span), last_(span), message_(message) {}
  // One entry over a range of tokens.
  constexpr ParseError(host::Span first, host::Span last, Message message)
      : first_(first), last_(last), message_(message) {}

  host::Span first_span() const { return first_; }
  host::Span last_span() const { return last_; }
  MessageKind kind() const { return message_.kind(); }
  const Message& message() const { return message_; }

 private:
  template <class T, class E>
  friend class Parsed;
  // What a small result holds in place of a message when it holds its value: a kind no entry
  // has.
  static constexpr MessageKind kNoMessage = static_cast<MessageKind>(255);

  host::Span first_;
  host::Span last_;
  Message message_;
};
static_assert(sizeof(ParseError) == 16 && std::is_trivially_copyable_v<ParseError>);

// Which thread reported an error, without the thread library in every grammar file.
class ThreadTag {
 public:
  static ThreadTag current();
  friend bool operator==(const ThreadTag&, const ThreadTag&) = default;

 private:
  std::uintptr_t id_ = 0;
};

// One reported entry: its spans, the thread that reported it, and the message as written.
struct ErrorEntry {
  host::Span first;
  host::Span last;
  ThreadTag thread;
  MessageKind kind;  // the catalogue entry the message comes from
  std::string message;

  // The span pair on the owning thread; elsewhere the handles mean nothing, so the call site
  // stands for both ends.
  std::pair<host::Span, host::Span> spans() const;
};

// A read's failure as reported: a non-empty list of entries.
class ErrorReport {
 public:
  // The entry of `error`, on this thread; a message that lists alternatives reads them from
  // the lists of the read that made it.
  explicit ErrorReport(const ParseError& error, const NamedLists* lists = nullptr);

  const std::vector<ErrorEntry>& entries() const { return entries_; }
  const ErrorEntry& first() const { return entries_.front(); }
  // Appends the entries of `other` after these.
  void combine(ErrorReport other);

 private:
  std::vector<ErrorEntry> entries_;
};

// A parse result: the value, or the failure that stopped it. Never silently dropped; as cheap
// to copy as its value (trivially copyable whenever the value is).
template <class T, class E = ParseError>
class [[nodiscard]] Parsed {
  static constexpr bool kTrivial =
      std::is_trivially_copyable_v<T> && std::is_trivially_copyable_v<E>;

 public:
  Parsed(T value) : value_(std::move(value)), has_value_(true) {}
  Parsed(E error) : error_(std::move(error)), has_value_(false) {}

  Parsed(const Parsed&) requires kTrivial = default;
  Parsed(const Parsed& other) requires(!kTrivial && std::copy_constructible<T> &&
                                       std::copy_constructible<E>)
      : has_value_(other.has_value_) {
    if (has_value_) {
      std::construct_at(&value_, other.value_);
    } else {
      std::construct_at(&error_, other.error_);
    }
  }
  Parsed(Parsed&&) requires kTrivial = default;
  Parsed(Parsed&& other) noexcept requires(!kTrivial) : has_value_(other.has_value_) {
    if (has_value_) {
      std::construct_at(&value_, std::move(other.value_));
    } else {
      std::construct_at(&error_, std::move(other.error_));
    }
  }
  Parsed& operator=(const Parsed&) requires kTrivial = default;
  Parsed& operator=(Parsed&&) requires kTrivial = default;
  Parsed& operator=(Parsed&& other) noexcept requires(!kTrivial) {
    if (this != &other) {
      destroy();
      std::construct_at(this, std::move(other));
    }
    return *this;
  }
  ~Parsed() requires kTrivial = default;
  ~Parsed() requires(!kTrivial) { destroy(); }

  bool has_value() const { return has_value_; }
  explicit operator bool() const { return has_value(); }

  // Only on a value, and `error()` only on an error: each asserts which it holds.
  T& value() & { return *held_value(); }
  const T& value() const& { return *held_value(); }
  T&& value() && { return std::move(*held_value()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const& { return *held_error(); }
  E&& error() && { return std::move(*held_error()); }

 private:
  T* held_value() {
    assert(has_value() && "value() of a failed parse");
    return &value_;
  }
  const T* held_value() const {
    assert(has_value() && "value() of a failed parse");
    return &value_;
  }
  E* held_error() {
    assert(!has_value() && "error() of a successful parse");
    return &error_;
  }
  const E* held_error() const {
    assert(!has_value() && "error() of a successful parse");
    return &error_;
  }
  void destroy() {
    if (has_value_) {
      std::destroy_at(&value_);
    } else {
      std::destroy_at(&error_);
    }
  }

  union {
    T value_;
    E error_;
  };
  bool has_value_;
};

// A value of at most eight bytes shares the result with a failure: it lies where the failure's
// spans lie, and the message's kind byte tells which the result holds. Sixteen bytes, returned
// in two registers: a rule that only consumes, or gives a span or a flag, costs no memory
// round trip to return.
template <class T>
requires(sizeof(T) <= 2 * sizeof(host::Span) && alignof(T) <= alignof(host::Span) &&
         std::is_trivially_copyable_v<T>) class [[nodiscard]] Parsed<T, ParseError> {
 public:
  // The bytes past a smaller value are set too, so that a copy reads no unset bytes.
  Parsed(T value) : spans_{}, message_(ParseError::kNoMessage) {
    std::construct_at(&value_, value);
  }
  Parsed(ParseError error)
      : spans_{error.first_span(), error.last_span()}, message_(error.message()) {}

  bool has_value() const { return message_.kind() == ParseError::kNoMessage; }
  explicit operator bool() const { return has_value(); }

  T& value() {
    assert(has_value() && "value() of a failed parse");
    return value_;
  }
  const T& value() const {
    assert(has_value() && "value() of a failed parse");
    return value_;
  }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  ParseError error() const {
    assert(!has_value() && "error() of a successful parse");
    return ParseError(spans_[0], spans_[1], message_);
  }

 private:
  union {
    T value_;
    std::array<host::Span, 2> spans_;
  };
  Message message_;
};

using Status = Parsed<Unit>;
static_assert(sizeof(Status) == 16 && std::is_trivially_copyable_v<Status>);

inline Status ok() {
  return Unit{};
}

// What a whole read gives its caller: the value, or the failure as reported.
template <class T>
using Reported = Parsed<T, ErrorReport>;

}  // namespace quarvex::syntax

// Propagates the error of a `Parsed` expression from the enclosing rule.
#define QUARVEX_TRY(expr)                                                                  \
  do {                                                                                     \
    if (auto quarvex_try_ = (expr); !quarvex_try_) return std::move(quarvex_try_).error(); \
  } while (false)
