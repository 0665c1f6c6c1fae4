// The ELF reader on files made here byte by byte: both classes and byte orders, the symbols
// that count as exported functions, and malformed files, which must fail with a message and
// never read past their end (the sanitizer runs catch that).
#include "tools/quarvex-coverage/elf_symbols.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/quarvex-coverage/archive_symbols.h"
#include "tools/quarvex-coverage/native_library.h"

namespace quarvex::coverage_tool {
namespace {

// One symbol of a made-up file, filled positionally, so {"xq_weak", 2, 2} sets name, type and
// binding and leaves the rest at a defined, visible function.
struct Symbol {
  std::string name;
  unsigned type = 2;     // FUNC
  unsigned binding = 1;  // GLOBAL
  unsigned visibility = 0;
  // Just zero or non-zero matters here: zero means undefined. Index 5 names no real section, since
  // the built files have only three section headers, and the tests expect such symbols to be
  // listed all the same.
  std::uint16_t section = 5;  // defined
};

// A minimal ELF file: the header, a string table, a symbol table and three section headers
// (null, strings, symbols).
class ElfBuilder {
 public:
  ElfBuilder(bool is64, bool big, std::uint16_t type = 3) : is64_(is64), big_(big), type_(type) {}

  // Lays the file out as header, names, symbols, section headers, with no padding between them.
  // For kMixed in 64-bit form the names take 76 bytes, so the symbols start at 140, the section
  // headers at 356 and the file ends at 548. Neither table is 8-byte aligned, so the reader also
  // meets fields at odd places.
  std::vector<std::uint8_t> build(const std::vector<Symbol>& symbols) {
    const unsigned word = is64_ ? 8 : 4;
    const std::size_t header = is64_ ? 64 : 52, sym_size = is64_ ? 24 : 16,
                      sh_size = is64_ ? 64 : 40;
    // The leading NUL makes offset 0 the empty name, as ELF requires, so the first symbol's name
    // starts at offset 1.
    std::string strings(1, '\0');
    std::vector<std::uint32_t> name_at;
    for (const Symbol& s : symbols) {
      name_at.push_back(static_cast<std::uint32_t>(strings.size()));
      strings += s.name + '\0';
    }
    const std::size_t strings_at = header, symbols_at = strings_at + strings.size();
    // The extra entry is the null symbol that opens an ELF symbol table.
    const std::size_t symbols_size = (symbols.size() + 1) * sym_size;
    const std::size_t sections_at = symbols_at + symbols_size;
    // Zero filling supplies the null symbol, the null section header and each field not written
    // below, such as symbol values and sizes. It must come before the first put, which writes by
    // index and does not grow the vector.
    out_.assign(sections_at + 3 * sh_size, 0);

    const std::uint8_t ident[] = {0x7f,
                                  'E',
                                  'L',
                                  'F',
                                  static_cast<std::uint8_t>(is64_ ? 2 : 1),
                                  static_cast<std::uint8_t>(big_ ? 2 : 1),
                                  1};
    std::copy(std::begin(ident), std::end(ident), out_.begin());
    put(16, 2, type_);
    put(is64_ ? 40 : 32, word, sections_at);
    put(is64_ ? 58 : 46, 2, sh_size);
    put(is64_ ? 60 : 48, 2, 3);
    std::copy(strings.begin(), strings.end(), out_.begin() + strings_at);
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      const std::size_t at = symbols_at + (i + 1) * sym_size;
      const Symbol& s = symbols[i];
      put(at, 4, name_at[i]);
      // Binding is the high half of the byte and type the low half: a weak function is 2 << 4 | 2
      // = 0x22. The 32-bit entry keeps value and size ahead of this byte, hence the different
      // offsets.
      put(at + (is64_ ? 4 : 12), 1, (s.binding << 4) | s.type);
      put(at + (is64_ ? 5 : 13), 1, s.visibility);
      put(at + (is64_ ? 6 : 14), 2, s.section);
    }
    section(sections_at + sh_size, 3, strings_at, strings.size(), 0, 0);
    // Relocatable files (type 1) get a plain symbol table, section type 2; others get a dynamic
    // one, type 11. The link value 1 points at the string table's section header.
    section(sections_at + 2 * sh_size, type_ == 1 ? 2 : 11, symbols_at, symbols_size, 1, sym_size);
    // Returns a copy and keeps out_, whose size section_field needs afterwards.
    return out_;
  }

  // Where the fields of section header `index` are, for corrupting them.
  std::size_t section_field(std::size_t index, const char* field) const {
    const std::size_t sh_size = is64_ ? 64 : 40;
    // Counts back from the end of the file, where the three headers lie, so build must have run
    // first. In the 548-byte kMixed file, header 2 starts at 548 - 192 + 128 = 484 and its size
    // field is at 516.
    const std::size_t base = out_.size() - 3 * sh_size + index * sh_size;
    // The copy makes the comparisons below compare text; on the bare pointer they would compare
    // addresses.
    const std::string f = field;
    if (f == "offset") return base + (is64_ ? 24 : 16);
    if (f == "size") return base + (is64_ ? 32 : 20);
    return base + (is64_ ? 40 : 24);  // link
  }

  // Writes the low `width` bytes of value in the file's byte order. The value 0x0102 in two bytes
  // becomes 01 02 when big-endian and 02 01 when little-endian. The range must already lie inside
  // out_.
  void put(std::size_t at, unsigned width, std::uint64_t value) {
    for (unsigned i = 0; i < width; ++i) {
      const unsigned shift = 8 * (big_ ? width - 1 - i : i);
      out_[at + i] = static_cast<std::uint8_t>(value >> shift);
    }
  }
  std::vector<std::uint8_t>& bytes() { return out_; }

 private:
  void section(std::size_t at, std::uint32_t type, std::uint64_t offset, std::uint64_t size,
               std::uint32_t link, std::uint64_t entsize) {
    const unsigned word = is64_ ? 8 : 4;
    put(at + 4, 4, type);
    put(at + (is64_ ? 24 : 16), word, offset);
    put(at + (is64_ ? 32 : 20), word, size);
    put(at + (is64_ ? 40 : 24), 4, link);
    put(at + (is64_ ? 56 : 36), word, entsize);
  }

  bool is64_, big_;
  std::uint16_t type_;
  std::vector<std::uint8_t> out_;
};

// Each symbol to be left out differs from an accepted one in a single property, so a missing
// filter shows up as one extra name.
const std::vector<Symbol> kMixed = {
    {"xq_open"},
    {"xq_read", 10},         // GNU_IFUNC
    {"xq_weak", 2, 2},       // WEAK
    {"xq_data", 1},          // OBJECT
    {"xq_local", 2, 0},      // LOCAL
    {"xq_hidden", 2, 1, 2},  // hidden
    {"strlen", 2, 1, 0, 0},  // undefined
    {"xq_close@@XQ_1.1"},
};

// Calls the ELF reader directly, so names keep their table order and version suffixes. An error
// becomes a one-element list, which makes a failed comparison print the message.
std::vector<std::string> functions(const std::vector<std::uint8_t>& bytes) {
  auto read = elf_functions(ByteView(bytes));
  if (auto* error = std::get_if<InputError>(&read)) return {"error: " + error->message};
  return std::get<std::vector<std::string>>(read);
}

// Goes through library_functions, which picks the reader from the content, so the same helper
// serves ELF files, archives and name lists.
std::string error_of(const std::vector<std::uint8_t>& bytes) {
  auto read = library_functions(bytes);
  auto* error = std::get_if<InputError>(&read);
  return error != nullptr ? error->message : "no error";
}

TEST(ElfSymbols, EveryClassAndByteOrderGivesTheDefinedVisibleFunctions) {
  const std::vector<std::string> expected = {"xq_open", "xq_read", "xq_weak", "xq_close@@XQ_1.1"};
  for (bool is64 : {false, true}) {
    for (bool big : {false, true}) {
      SCOPED_TRACE(std::string(is64 ? "64" : "32") + (big ? " big" : " little"));
      EXPECT_EQ(functions(ElfBuilder(is64, big).build(kMixed)), expected);
      // A relocatable object reads its symbol table instead.
      EXPECT_EQ(functions(ElfBuilder(is64, big, 1).build(kMixed)), expected);
    }
  }
}

TEST(ElfSymbols, VersionsAreFoldedAndNamesSortedOnce) {
  // Both versions of xq_open fold to one name, and xq_close comes last in the table but first in
  // the result.
  std::vector<Symbol> symbols = {{"xq_open@@XQ_1.1"}, {"xq_open@XQ_1.0"}, {"xq_close"}};
  auto read = library_functions(ElfBuilder(true, false).build(symbols));
  EXPECT_EQ(std::get<std::vector<std::string>>(read),
            (std::vector<std::string>{"xq_close", "xq_open"}));
}

TEST(ElfSymbols, MalformedFilesFailWithAMessage) {
  // The fixed offsets below (40, 58, 60) are those of the 64-bit header, and `field` writes
  // little-endian, so both depend on these two arguments.
  ElfBuilder builder(true, false);
  const std::vector<std::uint8_t> good = builder.build(kMixed);
  auto with = [&](auto change) {
    // Each case changes its own copy, so no corruption carries over to the next.
    std::vector<std::uint8_t> bytes = good;
    change(bytes);
    return error_of(bytes);
  };
  auto field = [&](std::vector<std::uint8_t>& bytes, std::size_t at, unsigned width,
                   std::uint64_t value) {
    for (unsigned i = 0; i < width; ++i)
      bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  // Twenty bytes hold the identification bytes but not the whole 64-byte header.
  EXPECT_EQ(with([](auto& b) { b.resize(20); }), "truncated ELF header");
  EXPECT_EQ(with([](auto& b) { b[4] = 3; }), "ELF class 3 is neither 32- nor 64-bit");
  EXPECT_EQ(with([](auto& b) { b[5] = 0; }), "ELF byte order 0 is neither little- nor big-endian");
  // The table starts inside the file, but its three 64-byte headers do not fit in the last 10
  // bytes.
  EXPECT_EQ(with([&](auto& b) { field(b, 40, 8, b.size() - 10); }),
            "section headers lie outside the file");
  // Offset plus table size wraps around: UINT64_MAX - 8 + 192 gives 183, which is less than the
  // file size. A bounds check that simply adds the two would accept it.
  EXPECT_EQ(with([&](auto& b) { field(b, 40, 8, UINT64_MAX - 8); }),
            "section headers lie outside the file");
  EXPECT_EQ(with([&](auto& b) { field(b, 60, 2, 0xffff); }),
            "section headers lie outside the file");
  EXPECT_EQ(with([&](auto& b) { field(b, 40, 8, 0); }), "no section headers");
  EXPECT_EQ(with([&](auto& b) { field(b, 58, 2, 8); }), "section header size 8 is too small");
  // Another wrapping sum: the table's offset 140 plus this size comes out as 139.
  EXPECT_EQ(with([&](auto& b) { field(b, builder.section_field(2, "size"), 8, UINT64_MAX); }),
            "the symbol table lies outside the file");
  EXPECT_EQ(with([&](auto& b) { field(b, builder.section_field(2, "link"), 4, 9); }),
            "the symbol table names string table 9, which does not exist");
  EXPECT_EQ(with([&](auto& b) { field(b, builder.section_field(1, "offset"), 8, b.size()); }),
            "the symbol names lie outside the file");
  // A name offset past the string table, and a string table without its final NUL.
  EXPECT_EQ(with([&](auto& b) { field(b, builder.section_field(1, "size"), 8, 3); }),
            "the name of symbol 1 lies outside its string table");
  // Every truncation of the file fails cleanly or reads less; none reads out of bounds.
  for (std::size_t size = 0; size < good.size(); ++size) {
    // A separate vector for each length puts the end of the data at the end of its allocation,
    // where a sanitizer can notice a read beyond it. Results are ignored because a short prefix
    // need not be an error: empty input is a valid, empty name list.
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<long>(size));
    (void)library_functions(cut);
  }
}

TEST(ElfSymbols, ALibraryWithoutDynamicSymbolsSaysSo) {
  std::vector<std::uint8_t> bytes = ElfBuilder(true, false).build(kMixed);
  // The last 64 bytes are the symbol table's section header, and its type is at offset 4. The file
  // type still says shared library, so the plain table must not be used in its place.
  bytes[bytes.size() - 64 + 4] = 2;  // the dynamic symbol table becomes a plain symbol table
  EXPECT_EQ(error_of(bytes), "no dynamic symbol table: not a shared library?");
}

// An archive of GNU `ar`: symbol index, long-name table, members padded to even sizes.
std::vector<std::uint8_t> archive(
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& members) {
  std::string out = "!<arch>\n";
  auto member = [&](std::string name, const std::string& data) {
    // A member header is 60 bytes: name 16, then 32 for date, owner, group and mode, size 10 and a
    // two-byte end mark. resize pads with spaces but would also cut a longer name, which is why
    // those go to the long-name table.
    name.resize(16, ' ');
    std::string size = std::to_string(data.size());
    size.resize(10, ' ');
    out += name + std::string(32, ' ').replace(0, 1, "0") + size + "`\n" + data;
    // The padding byte is not counted in the size field, so a reader has to skip it itself.
    if (data.size() % 2 != 0) out += '\n';
  };
  // A symbol index with a count of zero. The explicit length is needed because the literal would
  // otherwise end at its first NUL.
  member("/", std::string("\0\0\0\0", 4));
  std::string long_names;
  for (const auto& [name, data] : members) {
    if (name.size() > 15) long_names += name + "/\n";
  }
  if (!long_names.empty()) member("//", long_names);
  // Offset of the next long name in the table, so this loop must visit members in the same order
  // as the one that filled it. A 27-character name at /0 takes 29 bytes with its slash and
  // newline, so the next would be /29.
  std::size_t long_at = 0;
  for (const auto& [name, data] : members) {
    std::string field = name + "/";
    if (name.size() > 15) {
      field = "/" + std::to_string(long_at);
      long_at += name.size() + 2;
    }
    member(field, std::string(data.begin(), data.end()));
  }
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

TEST(ArchiveSymbols, EveryObjectMemberIsRead) {
  // The two members differ in class and byte order, so each must be read by its own header. The
  // shared xq_open appears once in the merged result, and the data object not at all.
  auto a = ElfBuilder(true, false, 1).build({{"xq_open"}, {"xq_data", 1}});
  auto b = ElfBuilder(false, true, 1).build({{"xq_close"}, {"xq_open"}});
  auto read = library_functions(archive({{"a.o", a}, {"a_rather_long_member_name.o", b}}));
  ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(read))
      << std::get<InputError>(read).message;
  EXPECT_EQ(std::get<std::vector<std::string>>(read),
            (std::vector<std::string>{"xq_close", "xq_open"}));
}

TEST(ArchiveSymbols, BadMembersAreNamed) {
  auto object = ElfBuilder(true, false, 1).build({{"xq_open"}});
  std::vector<std::uint8_t> text = {'h', 'i'};
  EXPECT_EQ(error_of(archive({{"a_rather_long_member_name.txt", text}})),
            "member a_rather_long_member_name.txt is not an ELF object");
  auto broken = object;
  broken[4] = 7;
  EXPECT_EQ(error_of(archive({{"b.o", broken}})),
            "member b.o: ELF class 7 is neither 32- nor 64-bit");
  auto whole = archive({{"c.o", object}});
  auto cut = whole;
  // The object is 313 bytes plus one of padding, so this removes the padding and nine bytes of
  // data while the member header still claims 313.
  cut.resize(cut.size() - 10);
  EXPECT_EQ(error_of(cut).find("runs past the end") != std::string::npos, true) << error_of(cut);
  // Starts at 8 so that each prefix keeps the complete archive signature and reaches the archive
  // reader.
  for (std::size_t size = 8; size < whole.size(); ++size) {
    (void)library_functions(
        std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)));
  }
  const std::string thin = "!<thin>\n";
  EXPECT_NE(error_of(std::vector<std::uint8_t>(thin.begin(), thin.end())).find("thin archive"),
            std::string::npos);
}

TEST(NameList, NamesCommentsAndMistakes) {
  auto list = [](std::string text) {
    auto read = library_functions(std::vector<std::uint8_t>(text.begin(), text.end()));
    if (auto* error = std::get_if<InputError>(&read))
      return std::vector<std::string>{"error: " + error->message};
    return std::get<std::vector<std::string>>(read);
  };
  // Covers a comment line, a blank line, indentation, a trailing comment, a carriage return and a
  // name repeated once its version is dropped.
  EXPECT_EQ(list("# the xq library\nxq_open@@XQ_1.1\n\n  xq_close  # since 1.0\r\nxq_open\n"),
            (std::vector<std::string>{"xq_close", "xq_open"}));
  EXPECT_EQ(list(""), std::vector<std::string>{});
  EXPECT_EQ(list("xq_open\n0000 T xq_close\n"),
            std::vector<std::string>{"error: line 2: `0000 T xq_close` is not one name (one name "
                                     "a line, `#` starts a comment)"});
  EXPECT_EQ(
      list("/* GNU ld script\n   Use the shared library. */\nGROUP ( libc.so.6 )\n"),
      std::vector<std::string>{"error: a linker script, not a library: give the library it names"});
  // The length 7 keeps the NUL inside the string; built from the bare literal it would be just
  // `xq`, a valid name.
  EXPECT_EQ(list(std::string("xq\0open", 7)),
            std::vector<std::string>{"error: neither an ELF file, an archive nor a name list"});
}

}  // namespace
}  // namespace quarvex::coverage_tool
