#include "engine/pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace zelmora::engine {
namespace {

struct Block {
  void* at;
  size_t bytes;
  unsigned char fill;
};

// Every size class's edges, and sizes past the pooled ones.
const size_t kSizes[] = {
    1,   15, 16, 17, 31, 32, 33, 200, kMaxPooledBytes - 1, kMaxPooledBytes, kMaxPooledBytes + 1,
    4096};

std::vector<Block> FillBlocks(unsigned char first) {
  std::vector<Block> blocks;
  unsigned char fill = first;
  for (int round = 0; round < 3; ++round) {
    for (size_t bytes : kSizes) {
      void* at = PoolAllocate(bytes);
      std::memset(at, fill, bytes);
      blocks.push_back({at, bytes, fill++});
    }
  }
  return blocks;
}

// True when every block still holds its own bytes (no two blocks overlap).
bool Intact(const std::vector<Block>& blocks) {
  for (const Block& block : blocks) {
    const auto* bytes = static_cast<const unsigned char*>(block.at);
    for (size_t i = 0; i < block.bytes; ++i)
      if (bytes[i] != block.fill) return false;
  }
  return true;
}

TEST(Pool, BlocksOfEverySizeKeepTheirBytesThroughReuse) {
  auto blocks = FillBlocks(1);
  EXPECT_TRUE(Intact(blocks));
  // Free every other block, take new ones of the same sizes: reused blocks
  // must not overlap the ones still held.
  std::vector<Block> kept;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i % 2 == 0)
      PoolFree(blocks[i].at, blocks[i].bytes);
    else
      kept.push_back(blocks[i]);
  }
  auto again = FillBlocks(101);
  EXPECT_TRUE(Intact(kept));
  EXPECT_TRUE(Intact(again));
  for (const Block& block : kept) PoolFree(block.at, block.bytes);
  for (const Block& block : again) PoolFree(block.at, block.bytes);
}

TEST(Pool, BlocksFreedOnAnotherThreadAndAtItsEnd) {
  // A block made on one thread may be freed on another; what a thread's
  // lists hold when it ends goes back (LeakSanitizer checks that).
  auto blocks = FillBlocks(7);
  std::thread other([&] {
    for (const Block& block : blocks) PoolFree(block.at, block.bytes);
    auto own = FillBlocks(9);
    EXPECT_TRUE(Intact(own));
    for (const Block& block : own) PoolFree(block.at, block.bytes);
  });
  other.join();
  auto mine = FillBlocks(11);
  EXPECT_TRUE(Intact(mine));
  for (const Block& block : mine) PoolFree(block.at, block.bytes);
}

}  // namespace
}  // namespace zelmora::engine
