// The native side of a binding: the functions a library offers, from an ELF shared library or
// object, a static archive, or a name list, told apart by their first bytes.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/quarvex-coverage/input_error.h"

namespace quarvex::coverage_tool {

// `xq_open@@XQ_1.1` and `xq_open@XQ_1.0` are the function `xq_open`.
std::string_view without_version(std::string_view symbol);

// The distinct function names of a file's contents, versions folded, sorted.
Read<std::vector<std::string>> library_functions(std::span<const std::uint8_t> contents);

}  // namespace quarvex::coverage_tool
