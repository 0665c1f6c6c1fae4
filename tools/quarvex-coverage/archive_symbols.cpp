/*
 * Walks a static archive member by member and gathers the function names of each ELF object in it
 * into one list. The walk steps from one 60-byte header to the next. The long-name table is
 * remembered as it passes, because later headers refer to it by offset, and symbol indexes are
 * skipped. What remains goes to the ELF reader, and the first malformed or non-ELF member ends the
 * whole read with an error.
 */
#include "tools/quarvex-coverage/archive_symbols.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "tools/quarvex-coverage/elf_symbols.h"

namespace quarvex::coverage_tool {
namespace {

constexpr std::string_view kMagic = "!<arch>\n";
constexpr std::string_view kThinMagic = "!<thin>\n";
constexpr std::size_t kHeaderSize = 60;

bool starts_with(const ByteView& file, std::string_view prefix) {
  return file.size() >= prefix.size() && file.text(0, prefix.size()) == prefix;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The whole trimmed field must be digits: `1234      ` gives 1234, while `12a`, a blank field or
// an overflowing number gives nothing.
std::optional<std::uint64_t> decimal(std::string_view text) {
  text = trimmed(text);
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// A member's name for messages: GNU `name/`, `/OFFSET` into the long-name table, or BSD
// `#1/LENGTH` with the name in front of the data (`name_length` then says how long).
std::string member_name(std::string_view field, std::string_view long_names, const ByteView& data,
                        std::uint64_t& name_length) {
  name_length = 0;
  field = trimmed(field);
  if (field.starts_with("#1/")) {
    // With `#1/20` the first 20 data bytes are the name, cut at the first NUL because the name may
    // be padded. If the length does not fit the data, `name_length` stays 0 and the raw field
    // serves as the name.
    if (auto length = decimal(field.substr(3)); length && data.has(0, *length)) {
      name_length = *length;
      std::string_view name = data.text(0, *length);
      return std::string(name.substr(0, name.find('\0')));
    }
    return std::string(field);
  }
  if (field.size() > 1 && field[0] == '/') {
    // `/17` means the name starts at byte 17 of the table and ends at the next `/` or newline. An
    // offset beyond the table falls back to the raw field.
    if (auto offset = decimal(field.substr(1)); offset && *offset < long_names.size()) {
      std::string_view rest = long_names.substr(*offset);
      return std::string(rest.substr(0, rest.find_first_of("/\n")));
    }
    return std::string(field);
  }
  if (field.ends_with('/')) field.remove_suffix(1);
  return std::string(field);
}

bool is_symbol_index(std::string_view field) {
  field = trimmed(field);
  return field == "/" || field == "/SYM64/" || field.starts_with("__.SYMDEF");
}

}  // namespace

bool is_archive(const ByteView& file) {
  return starts_with(file, kMagic);
}

bool is_thin_archive(const ByteView& file) {
  return starts_with(file, kThinMagic);
}

Read<std::vector<std::string>> archive_functions(const ByteView& file) {
  if (!is_archive(file)) return InputError{"not an archive"};
  std::vector<std::string> names;
  std::string_view long_names;
  std::uint64_t at = kMagic.size();
  while (at < file.size()) {
    // A lone newline may pad the end (some tools write one after an odd-sized last member).
    if (at + 1 == file.size() && file.text(at, 1) == "\n") break;
    // `text` does no bounds check of its own, so `has` must come first; the fields read below rely
    // on it too.
    if (!file.has(at, kHeaderSize) || file.text(at + 58, 2) != "`\n") {
      return InputError{"malformed member header at byte " + std::to_string(at)};
    }
    const std::string_view field = file.text(at, 16);
    const std::optional<std::uint64_t> size = decimal(file.text(at + 48, 10));
    std::optional<ByteView> data;
    // An unreadable size and one that exceeds the file both leave `data` empty and share the error
    // below. Ten digits at most keep the sums here far from 64-bit overflow.
    if (size) data = file.sub(at + kHeaderSize, *size);
    if (!data) return InputError{"member at byte " + std::to_string(at) + " runs past the end"};
    // Members start at even offsets: a 7-byte member at 8 is followed by one at 8 + 60 + 7 + 1 =
    // 76.
    at += kHeaderSize + *size + (*size % 2);

    if (trimmed(field) == "//") {
      long_names = data->text(0, data->size());
      continue;
    }
    std::uint64_t name_length = 0;
    const std::string name = member_name(field, long_names, *data, name_length);
    // The name is tested as well as the field, since a BSD index can carry its `__.SYMDEF` name in
    // front of the data, behind a `#1/` field.
    if (is_symbol_index(field) || is_symbol_index(name)) continue;
    const ByteView object = *data->sub(name_length, data->size() - name_length);
    if (!is_elf(object)) return InputError{"member " + name + " is not an ELF object"};
    auto functions = elf_functions(object);
    if (auto* error = std::get_if<InputError>(&functions)) {
      return InputError{"member " + name + ": " + error->message};
    }
    for (std::string& function : std::get<std::vector<std::string>>(functions)) {
      names.push_back(std::move(function));
    }
  }
  return names;
}

}  // namespace quarvex::coverage_tool
