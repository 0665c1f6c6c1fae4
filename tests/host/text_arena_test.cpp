// Texts copied into the arena stay intact while later ones fill its own room, the chunks after
// it, and the allocations a large text gets to itself.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/text_arena.h"

namespace quarvex::host {
namespace {

TEST(TextArena, KeepsEveryTextAcrossRoomChunksAndLargeTexts) {
  TextArena arena;
  std::vector<std::string> originals;
  std::vector<std::string_view> copies;
  // Sizes that straddle each boundary: small texts past the room and a chunk, texts larger
  // than a quarter chunk, and one larger than a whole chunk.
  for (int i = 0; i < 3000; ++i) {
    const std::size_t size = i % 500 == 7 ? 5000 : i == 1500 ? 40000 : 1 + i % 29;
    originals.push_back(std::string(size, static_cast<char>('a' + i % 26)));
    copies.push_back(arena.copy(originals.back()));
  }
  for (std::size_t i = 0; i < copies.size(); ++i) {
    ASSERT_EQ(copies[i], originals[i]) << i;
    EXPECT_NE(copies[i].data(), originals[i].data());
  }
  EXPECT_TRUE(arena.copy({}).empty());
}

}  // namespace
}  // namespace quarvex::host
