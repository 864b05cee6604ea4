#pragma once
// Token buckets for the rate limits: one per connection (owned by the
// session, no lock) and one per account (shared, under a lock). Time is
// passed in, so tests drive the clock.

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/server_config.h"

namespace zelmora::server {

class TokenBucket {
 public:
  explicit TokenBucket(RateLimit limit) : limit_(limit), tokens_(limit.burst) {}
  // Takes one token when there is one.
  bool Allow(int64_t now_ms);
  // True when the bucket has refilled completely (nothing to remember).
  bool Full(int64_t now_ms) const;
  // Milliseconds until Allow can take a token (0: now; at least 1 otherwise).
  int64_t MsUntilToken(int64_t now_ms) const;

 private:
  RateLimit limit_;
  double tokens_;
  int64_t last_ms_ = -1;
};

class KeyedRateLimiter {
 public:
  explicit KeyedRateLimiter(RateLimit limit) : limit_(limit) {}
  bool Allow(const std::string& key, int64_t now_ms);
  // Milliseconds until Allow would take a token for `key` (0: now).
  int64_t MsUntilToken(const std::string& key, int64_t now_ms) const;
  size_t Size() const;

 private:
  RateLimit limit_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, TokenBucket> buckets_;
  int64_t last_prune_ms_ = 0;
};

}  // namespace zelmora::server
