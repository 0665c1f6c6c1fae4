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

namespace quarvex::previous_syntax {

struct ErrorEntry {
  host::Span first;
  host::Span last;
  std::thread::id thread;
  std::string message;

  // The span pair on the owning thread; elsewhere the handles mean nothing, so the call site
  // stands for both ends.
  std::pair<host::Span, host::Span> spans() const;
};

class ParseError {
 public:
  // One entry at a single span.
  ParseError(host::Span span, std::string message);
  // One entry over a range of tokens.
  ParseError(host::Span first, host::Span last, std::string message);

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

  T& value() & { return *std::get_if<0>(&v_); }
  const T& value() const& { return *std::get_if<0>(&v_); }
  T&& value() && { return std::move(*std::get_if<0>(&v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const ParseError& error() const& { return *std::get_if<1>(&v_); }
  ParseError&& error() && { return std::move(*std::get_if<1>(&v_)); }

 private:
  std::variant<T, ParseError> v_;
};

// The value of a rule that only consumes.
struct Unit {};
using Status = Parsed<Unit>;
inline Status ok() {
  return Unit{};
}

}  // namespace quarvex::previous_syntax

// Propagates the error of a `Parsed` expression from the enclosing rule.
#define QUARVEX_PREVIOUS_TRY(expr)                                                                  \
  do {                                                                                     \
    if (auto quarvex_previous_try_ = (expr); !quarvex_previous_try_) return std::move(quarvex_previous_try_).error(); \
  } while (false)
