// Parse failures as values. Inside a read a failure is a `ParseError`: sixteen bytes (the span
// range and the message's entry and fills), so that a rule's result is returned in registers
// and a failed speculative read costs no allocation and writes no text. When the read is over,
// its failure becomes an `ErrorReport`: entries with their texts written, each bound to the
// thread that reported it.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/token_model.h"
#include "fuzz/previous_syntax/messages.h"

namespace quarvex::previous_syntax {

template <class T, class E>
class Parsed;

// The value of a rule that only consumes.
struct Unit {};

// A failure inside a read: a message over a span range.
class ParseError {
 public:
  // One entry at a single span.
  constexpr ParseError(host::Span span, Message message)
      : message_(message), first_(span), last_(span) {}
  // One entry over a range of tokens.
  constexpr ParseError(host::Span first, host::Span last, Message message)
      : message_(message), first_(first), last_(last) {}

  host::Span first_span() const { return first_; }
  host::Span last_span() const { return last_; }
  MessageKind kind() const { return message_.kind(); }
  const Message& message() const { return message_; }
  static constexpr std::size_t message_offset() { return offsetof(ParseError, message_); }

 private:
  template <class T, class E>
  friend class Parsed;
  // What a small result holds in place of a message when it holds its value: a kind no entry
  // has.
  static constexpr MessageKind kNoMessage = static_cast<MessageKind>(255);

  // The message first: its kind is the first byte, which a small result reads.
  Message message_;
  host::Span first_;
  host::Span last_;
};
static_assert(sizeof(ParseError) == 16 && std::is_trivially_copyable_v<ParseError> &&
              ParseError::message_offset() == 0);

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
  // Entries written elsewhere (a parser of another make, for comparisons); at least one.
  explicit ErrorReport(std::vector<ErrorEntry> entries) : entries_(std::move(entries)) {
    assert(!entries_.empty() && "a report has an entry");
  }

  const std::vector<ErrorEntry>& entries() const { return entries_; }
  const ErrorEntry& first() const { return entries_.front(); }
  // Appends the entries of `other` after these.
  void combine(ErrorReport other);

 private:
  std::vector<ErrorEntry> entries_;
};

namespace result_storage {

// A value or a failure, both trivially copyable: so is the whole.
template <class T, class E>
struct Trivial {
  Trivial(T v) : value(v), has_value(true) {}
  Trivial(E e) : error(e), has_value(false) {}

  union {
    T value;
    E error;
  };
  bool has_value;
};

// A value or a failure of which one owns resources: copied, moved and destroyed by hand.
template <class T, class E>
struct Owning {
  Owning(T v) : value(std::move(v)), has_value(true) {}
  Owning(E e) : error(std::move(e)), has_value(false) {}
  Owning(const Owning& other) : has_value(other.has_value) {
    if (has_value) {
      ::new (static_cast<void*>(&value)) T(other.value);
    } else {
      ::new (static_cast<void*>(&error)) E(other.error);
    }
  }
  Owning(Owning&& other) noexcept : has_value(other.has_value) {
    if (has_value) {
      ::new (static_cast<void*>(&value)) T(std::move(other.value));
    } else {
      ::new (static_cast<void*>(&error)) E(std::move(other.error));
    }
  }
  Owning& operator=(const Owning&) = delete;
  Owning& operator=(Owning&& other) noexcept {
    if (this != &other) {
      destroy();
      ::new (static_cast<void*>(this)) Owning(std::move(other));
    }
    return *this;
  }
  ~Owning() { destroy(); }

  void destroy() {
    if (has_value) {
      value.~T();
    } else {
      error.~E();
    }
  }

  union {
    T value;
    E error;
  };
  bool has_value;
};

template <class T, class E>
using For = std::conditional_t<std::is_trivially_copyable_v<T> && std::is_trivially_copyable_v<E>,
                               Trivial<T, E>, Owning<T, E>>;

}  // namespace result_storage

// A parse result: the value, or the failure that stopped it. Never silently dropped; as cheap
// to copy as its value (trivially copyable whenever the value is).
template <class T, class E = ParseError>
class [[nodiscard]] Parsed {
 public:
  Parsed(T value) : held_(std::move(value)) {}
  Parsed(E error) : held_(std::move(error)) {}

  bool has_value() const { return held_.has_value; }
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
    return &held_.value;
  }
  const T* held_value() const {
    assert(has_value() && "value() of a failed parse");
    return &held_.value;
  }
  E* held_error() {
    assert(!has_value() && "error() of a successful parse");
    return &held_.error;
  }
  const E* held_error() const {
    assert(!has_value() && "error() of a successful parse");
    return &held_.error;
  }

  result_storage::For<T, E> held_;
};

// A value of at most twelve bytes shares the result with a failure: the failure's first byte is
// its message's kind, a value lies after it, and that byte says which the result holds (a kind
// no entry has, when it holds a value). Sixteen bytes, returned in two registers: a rule that
// only consumes, or gives a span, a flag, a path's or a pattern's shape, costs no memory round
// trip to return.
template <class T>
requires(sizeof(T) <= 12 && alignof(T) <= 4 &&
         std::is_trivially_copyable_v<T>) class [[nodiscard]] Parsed<T, ParseError> {
  static constexpr std::size_t kValueAt = 4;
  static constexpr auto kValueTag = static_cast<unsigned char>(ParseError::kNoMessage);

 public:
  // Every byte is set, so that a copy reads none unset.
  Parsed(T value) : bytes_{} {
    bytes_[0] = kValueTag;
    ::new (static_cast<void*>(bytes_.data() + kValueAt)) T(value);
  }
  Parsed(ParseError error) : bytes_(std::bit_cast<Bytes>(error)) {}

  bool has_value() const { return bytes_[0] == kValueTag; }
  explicit operator bool() const { return has_value(); }

  T& value() {
    assert(has_value() && "value() of a failed parse");
    return *std::launder(reinterpret_cast<T*>(bytes_.data() + kValueAt));
  }
  const T& value() const {
    assert(has_value() && "value() of a failed parse");
    return *std::launder(reinterpret_cast<const T*>(bytes_.data() + kValueAt));
  }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  ParseError error() const {
    assert(!has_value() && "error() of a successful parse");
    return std::bit_cast<ParseError>(bytes_);
  }

 private:
  using Bytes = std::array<unsigned char, sizeof(ParseError)>;
  alignas(ParseError) Bytes bytes_;
};

using Status = Parsed<Unit>;
static_assert(sizeof(Status) == 16 && std::is_trivially_copyable_v<Status>);

inline Status ok() {
  return Unit{};
}

// What a whole read gives its caller: the value, or the failure as reported.
template <class T>
using Reported = Parsed<T, ErrorReport>;

}  // namespace quarvex::previous_syntax

// Propagates the error of a `Parsed` expression from the enclosing rule.
#define QUARVEX_TRY(expr)                                                                  \
  do {                                                                                     \
    if (auto quarvex_try_ = (expr); !quarvex_try_) return std::move(quarvex_try_).error(); \
  } while (false)
