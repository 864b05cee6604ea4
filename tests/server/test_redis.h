#pragma once
// The Redis the tests may use: "host:port" in ZELMORA_TEST_REDIS, or in the
// file ZELMORA_TEST_REDIS_FILE names (the ctest label "cluster" starts a
// private server and writes it there). Each test works under a key prefix of
// its own, so tests can run side by side on one server.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "server/redis_client.h"
#include "server/redis_room_directory.h"

namespace zelmora::server_testing {

inline constexpr const char* kNoRedis =
    "no Redis configured: set ZELMORA_TEST_REDIS to host:port, or run `ctest -L cluster`, "
    "which starts one";

// The configured Redis, if any.
inline std::optional<server::RedisAddress> TestRedis() {
  if (const char* direct = std::getenv("ZELMORA_TEST_REDIS"); direct && *direct)
    return server::RedisAddress::Parse(direct);
  const char* file = std::getenv("ZELMORA_TEST_REDIS_FILE");
  if (!file || !*file) return std::nullopt;
  std::ifstream in(file);
  std::string address;
  if (!std::getline(in, address)) return std::nullopt;
  return server::RedisAddress::Parse(address);
}

// The pid of the private server the fixture started, for tests that stall it.
inline std::optional<int> TestRedisPid() {
  const char* file = std::getenv("ZELMORA_TEST_REDIS_FILE");
  if (!file || !*file) return std::nullopt;
  std::string pid_file = file;
  pid_file = pid_file.substr(0, pid_file.rfind('/') + 1) + "redis.pid";
  std::ifstream in(pid_file);
  int pid = 0;
  if (!(in >> pid) || pid <= 0) return std::nullopt;
  return pid;
}

// A key prefix no other test uses.
inline std::string FreshPrefix() {
  static std::atomic<int> counter{0};
  std::random_device random;
  return "test" + std::to_string(::getpid()) + "_" + std::to_string(random() % 100000) + "_" +
         std::to_string(counter++) + ":";
}

// Settings for a node `node` under `prefix`, with short clocks for tests.
inline server::RedisDirectorySettings NodeSettings(const server::RedisAddress& redis,
                                                   const std::string& prefix,
                                                   const std::string& node) {
  server::RedisDirectorySettings s;
  s.redis = redis;
  s.key_prefix = prefix;
  s.node_id = node;
  s.node_address = "127.0.0.1:1" + std::to_string(node.size());
  s.heartbeat_ms = 200;
  s.node_ttl_ms = 800;
  s.command_timeout_ms = 500;
  return s;
}

// Waits up to `timeout_ms` for `done` to hold.
inline bool Eventually(const std::function<bool()>& done, int timeout_ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

}  // namespace zelmora::server_testing
