// A plain list of a library's functions, for libraries the machine does not hold: one name a
// line, `#` to the end of a line a comment, blank lines ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/quarvex-coverage/input_error.h"

namespace quarvex::coverage_tool {

// A text that can be a name list: no NUL byte, which no text file holds.
bool looks_like_text(std::string_view text);

// The names in order, as written (versions are folded by the caller); an error names the
// line that holds more than one word, or says that the text is a linker script.
Read<std::vector<std::string>> listed_functions(std::string_view text);

}  // namespace quarvex::coverage_tool
