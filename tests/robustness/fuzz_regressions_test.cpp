// Every input that fuzzing once found failing, replayed with the normal build: the same
// checks as the fuzz target's, one test per kept input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/expansion_check.h"

namespace quarvex::robustness {
namespace {

// Turns the files lying directly in the QUARVEX_FUZZ_REGRESSIONS directory into test parameters,
// one test per path. The directory is listed while the suite is being registered, before any test
// runs, and not searched recursively. Each test then reads its own file as raw bytes and passes
// when check_bytes returns an empty string.
std::vector<std::filesystem::path> kept_inputs() {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(QUARVEX_FUZZ_REGRESSIONS)) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting keeps the order of the tests stable.
  std::sort(paths.begin(), paths.end());
  return paths;
}

class FuzzRegression : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(FuzzRegression, PassesTheExpansionChecks) {
  std::ifstream in(GetParam(), std::ios::binary);
  ASSERT_TRUE(in) << GetParam();
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  EXPECT_EQ(fuzz::check_bytes(bytes), "");
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegression, testing::ValuesIn(kept_inputs()),
                         [](const auto& param) {
                           std::string name = param.param.filename().string();
                           for (char& c : name) {
                             // GoogleTest accepts only letters, digits and underscores here. Names
                             // must also stay distinct: a-b and a.b would both become a_b.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace quarvex::robustness
