// The room logic's own tests, with its rooms in a Redis room directory of a
// node alone in its cluster: the logic must behave exactly as over memory.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "server/redis_room_directory.h"
#include "services/room_fixture.h"
#include "test_redis.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const auto redis = zelmora::server_testing::TestRedis();
  if (!redis) {
    // Listing the tests needs no server; running them without one would
    // only repeat the memory run.
    std::fprintf(stderr, "%s\n", zelmora::server_testing::kNoRedis);
    return ::testing::GTEST_FLAG(list_tests) ? RUN_ALL_TESTS() : 1;
  }
  zelmora::services::testing::DirectoryUnderTest() = [redis] {
    return std::make_unique<zelmora::server::RedisRoomDirectory>(
        zelmora::server_testing::NodeSettings(*redis, zelmora::server_testing::FreshPrefix(),
                                              "solo"));
  };
  return RUN_ALL_TESTS();
}
