/*
 * Stores source texts under ids that are their index in `files_`, and turns byte offsets into
 * lines and columns by searching the line starts recorded when a file is added.
 */
#include "simhost/source_map.h"

#include <algorithm>

namespace quarvex::simhost {

// Only a CR directly before an LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR stays.
std::string normalize_newlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

SourceMap::SourceMap() {
  // Must be the first file added, so that it gets id 0, which is `kMacroCrate`.
  add_file("quarvex_macros/src/lib", "", false);
}

std::uint32_t SourceMap::add_file(std::string name, std::string text, bool is_real) {
  File file{std::move(name), std::move(text), is_real, {0}};
  for (std::size_t i = 0; i < file.text.size(); ++i) {
    if (file.text[i] == '\n') file.line_starts.push_back(i + 1);
  }
  files_.push_back(std::move(file));
  return static_cast<std::uint32_t>(files_.size() - 1);
}

Position SourceMap::position(std::uint32_t file_id, std::size_t byte) const {
  const File& file = files_.at(file_id);
  byte = std::min(byte, file.text.size());
  auto next_line = std::upper_bound(file.line_starts.begin(), file.line_starts.end(), byte);
  std::size_t line_index = static_cast<std::size_t>(next_line - file.line_starts.begin()) - 1;
  int column = 1;
  for (std::size_t i = file.line_starts[line_index]; i < byte; ++i) {
    // Count characters: every byte that does not continue a UTF-8 sequence starts one.
    if ((static_cast<unsigned char>(file.text[i]) & 0xC0) != 0x80) ++column;
  }
  return Position{static_cast<int>(line_index) + 1, column};
}

SpanInfo SourceMap::info(const SpanData& span) const {
  return SpanInfo{position(span.file, span.lo), position(span.file, span.hi), span.lo, span.hi};
}

}  // namespace quarvex::simhost
