// Suggestions for a name the library does not export.
#include "tools/quarvex-coverage/nearest_names.h"

#include <gtest/gtest.h>

namespace quarvex::coverage_tool {
namespace {

TEST(NearestNames, TyposFindTheirFunctionAndFarNamesNothing) {
  const std::vector<std::string> exported = {"xq_close", "xq_open", "xq_opendir", "xq_read",
                                             "xq_reopen"};
  struct Case {
    const char* name;
    std::vector<std::string> expected;
  } cases[] = {
      {"xq_opne", {"xq_open"}},                          // neighbours swapped
      {"xq_oen", {"xq_open"}},                           // one left out
      {"xq_opem", {"xq_open"}},                          // one changed
      {"xq_reen", {"xq_open", "xq_read", "xq_reopen"}},  // two edits each: by name
      {"xq_clsoe", {"xq_close"}},
      {"xq_write", {}},  // nothing near
      {"x", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(nearest_names(c.name, exported), c.expected) << c.name;
}

TEST(NearestNames, TheDistanceStopsAtItsBound) {
  EXPECT_EQ(bounded_distance("xq_open", "xq_open", 2), 0u);
  EXPECT_EQ(bounded_distance("ab", "ba", 2), 1u);
  EXPECT_EQ(bounded_distance("kitten", "sitting", 3), 3u);
  EXPECT_EQ(bounded_distance("kitten", "sitting", 2), 3u);
  EXPECT_EQ(bounded_distance("a", "abcdef", 2), 3u);
}

}  // namespace
}  // namespace quarvex::coverage_tool
