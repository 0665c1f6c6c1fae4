/*
 * Picks a reader by the kind of file, then brings whatever it returns to one form: version
 * suffixes cut, names sorted, repeats dropped. An error from a reader is passed on unchanged.
 */
#include "tools/quarvex-coverage/native_library.h"

#include <algorithm>

#include "tools/quarvex-coverage/archive_symbols.h"
#include "tools/quarvex-coverage/elf_symbols.h"
#include "tools/quarvex-coverage/name_list.h"

namespace quarvex::coverage_tool {

// The result is a view into `symbol` and must not outlive it; a name without `@` comes back whole.
std::string_view without_version(std::string_view symbol) {
  return symbol.substr(0, symbol.find('@'));
}

Read<std::vector<std::string>> library_functions(std::span<const std::uint8_t> contents) {
  const ByteView file(contents);
  Read<std::vector<std::string>> found = InputError{};
  if (is_elf(file)) {
    found = elf_functions(file);
  } else if (is_archive(file)) {
    // Archives start with printable bytes, so both archive tests must come before the text test.
    found = archive_functions(file);
  } else if (is_thin_archive(file)) {
    return InputError{
        "a thin archive, whose members lie in other files: give an archive that "
        "holds its objects (`ar rc`, not `ar rcT`)"};
  } else if (std::string_view text = file.text(0, file.size()); looks_like_text(text)) {
    found = listed_functions(text);
  } else {
    return InputError{"neither an ELF file, an archive nor a name list"};
  }
  if (auto* error = std::get_if<InputError>(&found)) return *error;

  std::vector<std::string> names;
  for (const std::string& symbol : std::get<std::vector<std::string>>(found)) {
    std::string_view name = without_version(symbol);
    if (!name.empty()) names.emplace_back(name);
  }
  // Cutting versions can make two symbols equal, and `unique` drops only neighbours, so the sort
  // has to come first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace quarvex::coverage_tool
