// Functions the parser must accept, handed back token for token as they came in (kinds,
// texts, spacing, spans, delimiters), and accepted by the machine's rustc too.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/syntax/accepted_items.h"
#include "tests/syntax/parser_harness.h"

namespace quarvex::syntax {
namespace {

class Accepted : public ::testing::TestWithParam<host::Family> {};

TEST_P(Accepted, FunctionsComeBackExactlyAsTheyCameIn) {
  for (const AcceptedItem& c : kAcceptedItems) {
    SCOPED_TRACE(c.item);
    simhost::SimHost host(GetParam(), {.invisible_groups = c.invisible_groups});
    simhost::Expansion parsed = testing::parse_in_call(host, c.args, c.item);
    EXPECT_TRUE(parsed.faults.empty()) << ::testing::PrintToString(parsed.faults);
    ASSERT_TRUE(parsed.errors.empty())
        << parsed.errors[0].message << " at " << parsed.errors[0].first.start.line << ":"
        << parsed.errors[0].first.start.column;
    simhost::Expansion original = testing::item_as_given(host, c.item);
    EXPECT_EQ(parsed.output_dump, original.output_dump);
    // Nothing held back: every handle was printed or released.
    EXPECT_EQ(parsed.live_streams_at_end, 0u);
  }
}

TEST_P(Accepted, FailedReadsReleaseWhatTheyHeld) {
  simhost::SimHost host(GetParam());
  simhost::Expansion e =
      testing::parse_in_call(host, "x", "#[a(b)] #[c] struct S { f: (u8, [u8; 2]) }");
  ASSERT_EQ(e.errors.size(), 1u);
  EXPECT_EQ(e.live_streams_at_end, 0u);
  EXPECT_TRUE(e.faults.empty());
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, Accepted,
                         ::testing::Values(host::Family::Flat, host::Family::Grouped));

// The same inputs compiled by rustc, each item switched off by `#[cfg(any())]` so that only the
// parser of the compiler judges it.
TEST(AcceptedByRustc, EveryAcceptedItemParsesWithTheCompiler) {
  if (std::system("rustc --version > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "rustc is not installed";
  }
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quarvex-accepted-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream source(dir / "accepted.rs");
  for (const AcceptedItem& c : kAcceptedItems) {
    std::string item = c.item;
    // The invisible-group markers are the simulated lexer's; rustc sees the plain tokens.
    for (const char* marker : {"«", "»"}) {
      for (std::size_t at; (at = item.find(marker)) != std::string::npos;) item.erase(at, 2);
    }
    source << "#[cfg(any())]\n" << item << "\n\n";
  }
  source.close();
  std::string command = "rustc --crate-type lib --edition 2021 --emit metadata -o '" +
                        (dir / "accepted.rmeta").string() + "' '" + (dir / "accepted.rs").string() +
                        "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char chunk[4096];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
  int status = ::pclose(pipe);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(status, 0) << output;
}

}  // namespace
}  // namespace quarvex::syntax
