// The functions an ELF file defines, read straight from its symbol tables: 32- and 64-bit
// files of either byte order, as the header says.
#pragma once

#include <string>
#include <vector>

#include "tools/quarvex-coverage/byte_view.h"
#include "tools/quarvex-coverage/input_error.h"

namespace quarvex::coverage_tool {

bool is_elf(const ByteView& file);

// The defined global and weak `FUNC` and `GNU_IFUNC` entries that are not hidden: of the
// dynamic symbol table of a shared library (or executable), of the symbol table of a
// relocatable object. Names as stored, in table order, repeats kept.
Read<std::vector<std::string>> elf_functions(const ByteView& file);

}  // namespace quarvex::coverage_tool
