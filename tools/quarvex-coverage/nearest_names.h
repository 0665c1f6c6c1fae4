// Suggestions for a name the library does not export: the exported names within a few edits
// of it (insertions, deletions, substitutions and swaps of neighbours), nearest first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarvex::coverage_tool {

// At most `limit` names of `candidates`, by distance then by name; none when nothing is near
// enough to be a likely typo (a third of the name's length, at least 1 and at most 3 edits).
std::vector<std::string> nearest_names(std::string_view name,
                                       const std::vector<std::string>& candidates,
                                       std::size_t limit = 3);

// The edit distance of `a` and `b` when it is at most `bound`, else `bound + 1`.
std::size_t bounded_distance(std::string_view a, std::string_view b, std::size_t bound);

}  // namespace quarvex::coverage_tool
