/*
 * Lists the functions an ELF file offers to others, for either class and byte order. The
 * identification bytes pick a field layout and a byte order, the section headers are read into a
 * table, and the first symbol table of the wanted kind is filtered down to defined, visible,
 * global or weak functions. Later steps lean on earlier checks: `field` yields 0 for anything
 * outside the file, so the header and section table ranges are verified before their values are
 * relied on.
 */
#include "tools/quarvex-coverage/elf_symbols.h"

#include <cstring>
#include <optional>

namespace quarvex::coverage_tool {
namespace {

constexpr unsigned kClass32 = 1, kClass64 = 2;
constexpr unsigned kLittleEndian = 1, kBigEndian = 2;
constexpr std::uint64_t kRelocatable = 1;
constexpr std::uint64_t kSymbolTable = 2, kDynamicSymbols = 11, kNoBits = 8;
constexpr unsigned kFunction = 2, kIndirectFunction = 10;
constexpr unsigned kGlobal = 1, kWeak = 2;
constexpr unsigned kHidden = 2, kInternal = 1;
constexpr std::uint64_t kUndefined = 0;

// Where the fields of the header, a section header and a symbol lie, by class.
struct Layout {
  unsigned word;  // 4 or 8: addresses, offsets and sizes
  std::uint64_t header_size, shoff, shentsize, shnum, shstrndx;
  std::uint64_t section_size, sh_type, sh_offset, sh_size, sh_link, sh_entsize;
  std::uint64_t symbol_size, st_name, st_info, st_other, st_shndx;
};

// The values follow the member order of `Layout`, so both lines must change with it. The symbol
// fields are not merely wider in the 64-bit class but reordered: `st_info` is at 12 in a 16-byte
// symbol and at 4 in a 24-byte one.
constexpr Layout kLayout32{4, 52, 32, 46, 48, 50, 40, 4, 16, 20, 24, 36, 16, 0, 12, 13, 14};
constexpr Layout kLayout64{8, 64, 40, 58, 60, 62, 64, 4, 24, 32, 40, 56, 24, 0, 4, 5, 6};

struct Section {
  std::uint64_t type, offset, size, link, entsize;
};

class ElfFile {
 public:
  // `layout` is kept by reference and must outlive the object; the two constants above do.
  ElfFile(const ByteView& bytes, const Layout& layout) : bytes_(bytes), layout_(layout) {}

  Read<std::vector<std::string>> functions() {
    if (!bytes_.has(0, layout_.header_size)) return InputError{"truncated ELF header"};
    // The type field is at offset 16 in both classes, so it needs no entry in `Layout`.
    const bool relocatable = field(16, 2) == kRelocatable;
    if (auto error = read_sections()) return *error;
    // A relocatable object is searched for its full symbol table. Any other file must have a
    // dynamic one, since that holds what other modules can link to; a full table there is ignored.
    const std::uint64_t wanted = relocatable ? kSymbolTable : kDynamicSymbols;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      if (sections_[i].type == wanted) return symbols(sections_[i]);
    }
    return InputError{relocatable ? "the object has no symbol table (stripped?)"
                                  : "no dynamic symbol table: not a shared library?"};
  }

 private:
  std::uint64_t field(std::uint64_t offset, unsigned width) const {
    return bytes_.uint(offset, width).value_or(0);
  }

  std::optional<InputError> read_sections() {
    const std::uint64_t offset = field(layout_.shoff, layout_.word);
    const std::uint64_t entsize = field(layout_.shentsize, 2);
    std::uint64_t count = field(layout_.shnum, 2);
    if (offset == 0) return InputError{"no section headers"};
    // A larger entry size is accepted and used as the stride. Refusing smaller ones also rules out
    // 0, by which the count check below divides.
    if (entsize < layout_.section_size) {
      return InputError{"section header size " + std::to_string(entsize) + " is too small"};
    }
    // Past 0xff00 sections the count is kept in the first section header.
    if (count == 0) {
      auto first = bytes_.uint(offset + layout_.sh_size, layout_.word);
      if (!first) return InputError{"section headers lie outside the file"};
      count = *first;
    }
    // Dividing first keeps `count * entsize` from overflowing: in a 4096-byte file with 64-byte
    // headers, a count over 64 is refused before the product is formed.
    if (count > bytes_.size() / entsize || !bytes_.has(offset, count * entsize)) {
      return InputError{"section headers lie outside the file"};
    }
    sections_.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t at = offset + i * entsize;
      sections_.push_back(
          Section{field(at + layout_.sh_type, 4), field(at + layout_.sh_offset, layout_.word),
                  field(at + layout_.sh_size, layout_.word), field(at + layout_.sh_link, 4),
                  field(at + layout_.sh_entsize, layout_.word)});
    }
    return std::nullopt;
  }

  std::optional<ByteView> contents(const Section& section) const {
    // Such a section takes up no space in the file, so its offset and size describe no bytes to
    // read.
    if (section.type == kNoBits) return std::nullopt;
    return bytes_.sub(section.offset, section.size);
  }

  Read<std::vector<std::string>> symbols(const Section& table) const {
    // A table that gives no entry size is read with the standard size for its class.
    const std::uint64_t entsize = table.entsize == 0 ? layout_.symbol_size : table.entsize;
    if (entsize < layout_.symbol_size) {
      return InputError{"symbol size " + std::to_string(entsize) + " is too small"};
    }
    std::optional<ByteView> entries = contents(table);
    if (!entries) return InputError{"the symbol table lies outside the file"};
    // `link` is the index of the section holding the names, and it comes from the file, so it is
    // checked before it is used as an index.
    if (table.link >= sections_.size()) {
      return InputError{"the symbol table names string table " + std::to_string(table.link) +
                        ", which does not exist"};
    }
    std::optional<ByteView> strings = contents(sections_[table.link]);
    if (!strings) return InputError{"the symbol names lie outside the file"};

    std::vector<std::string> names;
    // A partial entry at the end is dropped: 50 bytes of 24-byte symbols count as 2, of which only
    // entry 1 is examined.
    const std::uint64_t count = entries->size() / entsize;
    // Entry 0 is the null symbol.
    for (std::uint64_t i = 1; i < count; ++i) {
      const std::uint64_t at = i * entsize;
      const auto info = static_cast<unsigned>(entries->uint(at + layout_.st_info, 1).value_or(0));
      const auto other = static_cast<unsigned>(entries->uint(at + layout_.st_other, 1).value_or(0));
      const std::uint64_t section = entries->uint(at + layout_.st_shndx, 2).value_or(0);
      // One byte packs two values: 0x12 splits into binding 1 (global) and type 2 (function).
      const unsigned type = info & 0xf, binding = info >> 4, visibility = other & 3;
      if (type != kFunction && type != kIndirectFunction) continue;
      // An undefined symbol is one this file needs from elsewhere, not one it provides.
      if (section == kUndefined) continue;
      if (binding != kGlobal && binding != kWeak) continue;
      // A hidden function is the library's own helper, not part of what it offers.
      if (visibility == kHidden || visibility == kInternal) continue;
      const std::uint64_t name_at = entries->uint(at + layout_.st_name, 4).value_or(0);
      std::optional<std::string_view> name = strings->c_string(name_at);
      if (!name) {
        return InputError{"the name of symbol " + std::to_string(i) +
                          " lies outside its string table"};
      }
      // Unnamed symbols are left out; a name that occurs twice is listed twice.
      if (!name->empty()) names.emplace_back(*name);
    }
    return names;
  }

  ByteView bytes_;
  const Layout& layout_;
  std::vector<Section> sections_;
};

}  // namespace

bool is_elf(const ByteView& file) {
  static constexpr std::uint8_t kMagic[] = {0x7f, 'E', 'L', 'F'};
  return file.size() >= sizeof kMagic &&
         std::memcmp(file.bytes().data(), kMagic, sizeof kMagic) == 0;
}

Read<std::vector<std::string>> elf_functions(const ByteView& file) {
  if (!is_elf(file)) return InputError{"not an ELF file"};
  // The magic covers only four bytes, and the class and byte order are read at 4 and 5, so the
  // length is checked before indexing.
  if (file.size() < 16) return InputError{"truncated ELF header"};
  const unsigned elf_class = file.bytes()[4], byte_order = file.bytes()[5];
  if (elf_class != kClass32 && elf_class != kClass64) {
    return InputError{"ELF class " + std::to_string(elf_class) + " is neither 32- nor 64-bit"};
  }
  if (byte_order != kLittleEndian && byte_order != kBigEndian) {
    return InputError{"ELF byte order " + std::to_string(byte_order) +
                      " is neither little- nor big-endian"};
  }
  // The caller's view may have the wrong byte order, so the same bytes are wrapped again in the
  // order the file declares. Every view cut from this one inherits it.
  const ByteView ordered(file.bytes(), byte_order == kBigEndian);
  ElfFile elf(ordered, elf_class == kClass64 ? kLayout64 : kLayout32);
  return elf.functions();
}

}  // namespace quarvex::coverage_tool
