// The functions a static archive (`ar` format, as GNU and BSD `ar` write it) defines: the
// global and weak functions of each ELF member's symbol table. The archive's own symbol
// index is not used: it lists data as well as functions.
#pragma once

#include <string>
#include <vector>

#include "tools/quarvex-coverage/byte_view.h"
#include "tools/quarvex-coverage/input_error.h"

namespace quarvex::coverage_tool {

bool is_archive(const ByteView& file);
bool is_thin_archive(const ByteView& file);

Read<std::vector<std::string>> archive_functions(const ByteView& file);

}  // namespace quarvex::coverage_tool
