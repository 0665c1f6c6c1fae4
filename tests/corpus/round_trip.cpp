/*
 * Expands one function under a `corresponds` attribute and compares the printed result with the
 * function's own trees plus the generated attributes. The constructor prepares both attribute
 * texts once, and the const checks only read them, while the host that does the work comes from
 * the caller. Both checks first rule out a call that went wrong, as errors and output mean little
 * after one. Then one wants no errors and equal output, the other at least one error; an empty
 * optional means success.
 */
#include "tests/corpus/round_trip.h"

#include <algorithm>

#include "simhost/lexer.h"
#include "simhost/printer.h"
#include "tests/expected_doc_line.h"

namespace quarvex::corpus {
namespace {

using simhost::Expansion;
using simhost::Position;

// The item starts on line 2 of the expanded source, after the attribute; its first line is
// shifted by the item's column in the file.
std::string file_position(const Position& at, const Position& origin) {
  // The added attribute has no place in the file, so only its column is given.
  if (at.line < 2) return "the attribute's line, column " + std::to_string(at.column);
  int line = origin.line + at.line - 2;
  // For an item at 10:5, expanded position 2:8 becomes 10:12 (8 + 5 - 1), while 3:8 becomes 11:8,
  // because later lines keep their own columns.
  int column = at.line == 2 ? at.column + origin.column - 1 : at.column;
  return std::to_string(line) + ":" + std::to_string(column);
}

std::string excerpt(const std::string& text, std::size_t at) {
  constexpr std::size_t kBefore = 40, kAfter = 60;
  // The offsets are unsigned, so the test prevents a wrap below zero. For `at` = 100 the piece
  // runs from 60 to 160. `at` must not exceed the text's size, or `substr` would throw.
  std::size_t from = at > kBefore ? at - kBefore : 0;
  std::string piece = text.substr(from, at - from + kAfter);
  return (from > 0 ? "..." : "") + piece + (at + kAfter < text.size() ? "..." : "");
}

// Faults, trees fetched twice, a failed reply or a source that did not lex: the call itself
// went wrong.
std::optional<RoundTripFailure> call_failure(const Expansion& expansion) {
  if (!expansion.source_error.empty()) return RoundTripFailure{"source", expansion.source_error};
  if (!expansion.faults.empty()) {
    std::string detail;
    for (const std::string& fault : expansion.faults)
      detail += (detail.empty() ? "" : "; ") + fault;
    // The kind holds just the first fault, so that the summary can group failures; the detail
    // joins them all.
    return RoundTripFailure{"fault: " + expansion.faults.front(), detail};
  }
  if (expansion.stats.repeated_group_fetches > 0) {
    std::string detail = std::to_string(expansion.stats.repeated_group_fetches) + " of " +
                         std::to_string(expansion.stats.into_trees) +
                         " fetches were of trees fetched before";
    return RoundTripFailure{"trees fetched twice", detail};
  }
  switch (expansion.reply) {
    case Expansion::Reply::Ok:
      return std::nullopt;
    case Expansion::Reply::OkNone:
      return RoundTripFailure{"reply without a stream", "reply without a stream"};
    case Expansion::Reply::PanicWithText:
      return RoundTripFailure{"panic: " + expansion.panic_text, "panic: " + expansion.panic_text};
    case Expansion::Reply::PanicWithoutText:
      return RoundTripFailure{"panic", "panic without text"};
  }
  return std::nullopt;
}

}  // namespace

RoundTrip::RoundTrip(std::string native_name, std::string_view base_url)
    : attribute_("#[corresponds(" + native_name + ")]\n") {
  generated_ = simhost::lex(expected::printed_attributes(native_name, true, base_url), 0).trees;
}

std::string RoundTrip::source(std::string_view text) const {
  return attribute_ + std::string(text);
}

std::string RoundTrip::expected_output(std::span<const simhost::Tree> trees,
                                       std::size_t outer_attribute_trees) const {
  // The generated attributes go between the outer attributes and the rest: `#[a] pub fn f() {}` is
  // expected as `#[a]`, the generated ones, then `pub fn f() {}`.
  simhost::Stream expected(trees.begin(), trees.begin() + outer_attribute_trees);
  expected.insert(expected.end(), generated_.begin(), generated_.end());
  expected.insert(expected.end(), trees.begin() + outer_attribute_trees, trees.end());
  // Printed from trees and not cut from the file, so the file's own spacing plays no part in the
  // comparison.
  return simhost::print_stream(expected);
}

std::optional<RoundTripFailure> RoundTrip::check(simhost::SimHost& host, std::string_view text,
                                                 std::span<const simhost::Tree> trees,
                                                 std::size_t outer_attribute_trees,
                                                 Position origin) const {
  Expansion expansion = host.expand(source(text));
  if (auto failure = call_failure(expansion)) return failure;
  if (!expansion.errors.empty()) {
    // Only the first error is reported. Its message alone is the kind, so the same error at
    // different places is counted together.
    const simhost::CompileError& error = expansion.errors.front();
    return RoundTripFailure{error.message, error.message + " @" +
                                               file_position(error.first.start, origin) + "-" +
                                               file_position(error.last.end, origin)};
  }
  std::string expected = expected_output(trees, outer_attribute_trees);
  if (expansion.output != expected) {
    // Given both ends, `mismatch` stops at the shorter text: "ab" against "abc" differs at 2,
    // which is a valid offset in both.
    auto [e, o] = std::mismatch(expected.begin(), expected.end(), expansion.output.begin(),
                                expansion.output.end());
    auto at = static_cast<std::size_t>(e - expected.begin());
    return RoundTripFailure{"output differs", "output differs at character " + std::to_string(at) +
                                                  ":\n      expected " + excerpt(expected, at) +
                                                  "\n      got      " +
                                                  excerpt(expansion.output, at)};
  }
  return std::nullopt;
}

std::optional<RoundTripFailure> RoundTrip::check_refused(simhost::SimHost& host,
                                                         std::string_view text) const {
  Expansion expansion = host.expand(source(text));
  // A panic or fault is not a refusal, so a left-out function still fails on one.
  if (auto failure = call_failure(expansion)) return failure;
  if (expansion.errors.empty()) {
    return RoundTripFailure{"left out but accepted",
                            "left out in exceptions.txt, but the expansion accepted it"};
  }
  return std::nullopt;
}

}  // namespace quarvex::corpus
