// Source files the simulated compiler knows, and spans into them. A span is a byte range of
// one file plus a hygiene context; line and column are worked out from the file text when
// asked, as the compiler's source map does.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvex::simhost {

struct Position {
  int line;    // 1-based
  int column;  // 1-based, in characters
  friend bool operator==(const Position&, const Position&) = default;
};

struct SpanInfo {
  Position start, end;
  std::size_t lo, hi;  // byte offsets in the file
  friend bool operator==(const SpanInfo&, const SpanInfo&) = default;
};

// Hygiene of a span. Source tokens are Root; the three spans of the call message carry the
// expansion's contexts, so `call_site` never equals the span of a source token.
enum class SyntaxContext : std::uint8_t { Root, DefSite, CallSite, MixedSite };

// The compiler-side value behind a span handle; equal values intern to one handle.
struct SpanData {
  std::uint32_t file = 0;
  std::uint32_t lo = 0;
  std::uint32_t hi = 0;
  SyntaxContext context = SyntaxContext::Root;
  // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 misreads the defaulted comparison
  friend auto operator<=>(const SpanData&, const SpanData&) = default;
};

// CRLF to LF, as the compiler normalises source files before lexing.
std::string normalize_newlines(std::string_view text);

class SourceMap {
 public:
  SourceMap();

  // Registers a file and returns its id. Real files are the ones a user wrote (the compiler's
  // `is_real`); the macro crate's own source and parsed snippets are not.
  std::uint32_t add_file(std::string name, std::string text, bool is_real = true);

  const std::string& name(std::uint32_t file) const { return files_.at(file).name; }
  std::string_view text(std::uint32_t file) const { return files_.at(file).text; }
  bool is_real(std::uint32_t file) const { return files_.at(file).is_real; }
  std::size_t file_count() const { return files_.size(); }

  // Line and character column of a byte offset (clamped to the file).
  Position position(std::uint32_t file, std::size_t byte) const;
  SpanInfo info(const SpanData& span) const;

  // File 0: the proc-macro crate's own source, where def_site points.
  static constexpr std::uint32_t kMacroCrate = 0;

 private:
  struct File {
    std::string name;
    std::string text;
    bool is_real;
    std::vector<std::size_t> line_starts;
  };
  std::vector<File> files_;
};

}  // namespace quarvex::simhost
