// JSON string literals for the tool's --json output.
#pragma once

#include <string>
#include <string_view>

namespace quarvex::expand_tool {

// `text` as a JSON string, quotes included; control characters as \uXXXX, UTF-8 kept.
std::string json_string(std::string_view text);

}  // namespace quarvex::expand_tool
