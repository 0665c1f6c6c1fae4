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
#include <cstring>
#include <new>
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

// A failure inside a read: a message over a span range. Two words, so that it and any result
// that holds it stay in two registers: the message (its kind in the low byte), then the
// handles of the first and the last span.
class ParseError {
 public:
  // One entry at a single span.
  constexpr ParseError(host::Span span, Message message)
      : message_(message.bits()), spans_(pack(span, span)) {}
  // One entry over a range of tokens.
  constexpr ParseError(host::Span first, host::Span last, Message message)
      : message_(message.bits()), spans_(pack(first, last)) {}

  host::Span first_span() const { return host::Span{static_cast<std::uint32_t>(spans_)}; }
  host::Span last_span() const { return host::Span{static_cast<std::uint32_t>(spans_ >> 32)}; }
  MessageKind kind() const { return message().kind(); }
  Message message() const { return Message::from_bits(message_); }

 private:
  template <class T, class E>
  friend class Parsed;
  // What a small result holds in place of a message when it holds its value: a kind no entry
  // has.
  static constexpr MessageKind kNoMessage = static_cast<MessageKind>(255);

  constexpr ParseError(std::uint64_t message, std::uint64_t spans)
      : message_(message), spans_(spans) {}
  static constexpr std::uint64_t pack(host::Span first, host::Span last) {
    return first.handle | std::uint64_t{last.handle} << 32;
  }

  // The message first: its kind is the low byte of the first word, which a small result reads.
  std::uint64_t message_;
  std::uint64_t spans_;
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

// A value of at most twelve bytes shares the result with a failure: the failure's first word
// is its message, whose low byte is its kind; the value lies beside that byte, and the byte says
// which the result holds (a kind no entry has, when it holds a value). Two words, returned in
// two registers and read and written as words: a rule that only consumes, or gives a span, a
// flag, a path's or a pattern's shape, costs no memory round trip to return, and a result kept
// in a rule's frame is no byte array (which would cost that rule a stack canary). A value of up
// to eight bytes lies in the second word, so that the first is the tag alone: a caller that
// tests a result made in the rule it inlined sees a constant.
template <class T>
requires(sizeof(T) <= 12 && alignof(T) <= 4 &&
         std::is_trivially_copyable_v<T>) class [[nodiscard]] Parsed<T, ParseError> {
  static constexpr bool kLittleEndian = std::endian::native == std::endian::little;
  static_assert(kLittleEndian || std::endian::native == std::endian::big, "a byte order");
  // Where the value's bytes begin: in the value word, at its low-order end; a value of more
  // than eight bytes also takes the high half of the tag word, which comes first in memory on
  // a little-endian machine and last on a big-endian one.
  static constexpr std::size_t kValueAt =
      kLittleEndian ? (sizeof(T) <= 8 ? 8 : 4) : (sizeof(T) <= 8 ? 8 - sizeof(T) : 0);
  static constexpr std::uint64_t kValueTag = static_cast<std::uint8_t>(ParseError::kNoMessage);

 public:
  // Every byte is set, so that a copy reads none unset. The value's bytes are taken as integers
  // (a copy through memory would keep the result there).
  Parsed(T value) {
    words_.tag = kValueTag;
    words_.value = 0;
    if constexpr (std::is_empty_v<T>) {
      // Nothing to keep.
    } else if constexpr (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4) {
      words_.value = std::bit_cast<Unsigned<sizeof(T)>>(value);
    } else if constexpr (sizeof(T) == 8) {
      words_.value = std::bit_cast<std::uint64_t>(value);
    } else if constexpr (sizeof(T) == 12) {
      const auto image = std::bit_cast<TwelveBytes>(value);
      if constexpr (kLittleEndian) {
        words_.tag |= std::uint64_t{image.first} << 32;
        words_.value = image.second | std::uint64_t{image.third} << 32;
      } else {
        words_.value = std::uint64_t{image.first} << 32 | image.second;
        words_.tag |= std::uint64_t{image.third} << 32;
      }
    } else {
      // No integer has this size: the bytes go through memory.
      std::memcpy(value_bytes(), &value, sizeof(T));
    }
  }
  Parsed(ParseError error) {
    words_.tag = error.message_;
    words_.value = error.spans_;
  }

  bool has_value() const { return static_cast<std::uint8_t>(words_.tag) == kValueTag; }
  explicit operator bool() const { return has_value(); }

  // The value where the words hold it; no std::launder, which would keep the result in memory.
  T& value() {
    assert(has_value() && "value() of a failed parse");
    return *reinterpret_cast<T*>(value_bytes());
  }
  const T& value() const {
    assert(has_value() && "value() of a failed parse");
    return *reinterpret_cast<const T*>(value_bytes());
  }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  ParseError error() const {
    assert(!has_value() && "error() of a successful parse");
    return ParseError(words_.tag, words_.value);
  }

 private:
  // Reads and writes of the words may alias the value or the failure they hold.
  using Word [[gnu::may_alias]] = std::uint64_t;
  // The unsigned integer of `n` bytes, for a value of up to four.
  template <std::size_t n>
  using Unsigned = std::conditional_t<n == 1, std::uint8_t,
                                      std::conditional_t<n == 2, std::uint16_t, std::uint32_t>>;
  // A value of twelve bytes as four-byte integers.
  struct TwelveBytes {
    std::uint32_t first, second, third;
  };
  // The tag word (the tag in its low byte) and the value word, in memory order: a value of
  // twelve bytes then runs on from the tag word's high half into the value word, or from the
  // value word into the tag word's high half.
  struct TagFirst {
    Word tag;
    Word value;
  };
  struct ValueFirst {
    Word value;
    Word tag;
  };

  unsigned char* value_bytes() { return reinterpret_cast<unsigned char*>(this) + kValueAt; }
  const unsigned char* value_bytes() const {
    return reinterpret_cast<const unsigned char*>(this) + kValueAt;
  }

  std::conditional_t<kLittleEndian, TagFirst, ValueFirst> words_;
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
