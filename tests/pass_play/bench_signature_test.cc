// The bench signature guards the simulator's matches: work on its speed must
// leave every trace byte for byte as it was.

#include <gtest/gtest.h>

#include "tools/bench_signature.h"

namespace zelmora::testing {
namespace {

TEST(BenchSignature, MatchesThePinnedValue) {
  const std::string pinned = ReadPinnedDigest(ZELMORA_BENCH_SIGNATURE_FILE);
  ASSERT_FALSE(pinned.empty()) << "no pinned signature in " << ZELMORA_BENCH_SIGNATURE_FILE;
  const BenchSignature signature = ComputeBenchSignature(2);
  EXPECT_EQ(signature.unfinished, 0);
  EXPECT_EQ(FormatDigest(signature.digest), pinned)
      << "The simulator's matches changed. When the rules or the engine's timing were changed "
         "on purpose, pin the new value in "
      << ZELMORA_BENCH_SIGNATURE_FILE << "; otherwise the change broke the traces.";
}

}  // namespace
}  // namespace zelmora::testing
