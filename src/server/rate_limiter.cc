/*
 * Refills token buckets lazily from the caller's clock: no timer runs, and elapsed time is turned
 * into tokens, capped at the burst, when a bucket is asked. The keyed limiter creates a bucket on
 * a key's first Allow and holds its mutex through the bucket call, since buckets have no lock.
 * Allow also prunes, so idle keys do not pile up.
 */
#include "server/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace zelmora::server {
namespace {

// Buckets are pruned at most this often, so pruning costs nothing per call.
constexpr int64_t kPruneIntervalMs = 10000;

}  // namespace

bool TokenBucket::Allow(int64_t now_ms) {
  if (last_ms_ >= 0 && now_ms > last_ms_)
    tokens_ = std::min(limit_.burst, tokens_ + (now_ms - last_ms_) * limit_.per_second / 1000.0);
  // A clock that steps back leaves last_ms_ alone, so no interval is credited twice.
  if (now_ms > last_ms_) last_ms_ = now_ms;
  if (tokens_ < 1.0) return false;
  tokens_ -= 1.0;
  return true;
}

bool TokenBucket::Full(int64_t now_ms) const {
  return tokens_ + (now_ms - last_ms_) * limit_.per_second / 1000.0 >= limit_.burst;
}

int64_t TokenBucket::MsUntilToken(int64_t now_ms) const {
  const double elapsed = last_ms_ >= 0 && now_ms > last_ms_ ? double(now_ms - last_ms_) : 0.0;
  const double tokens = std::min(limit_.burst, tokens_ + elapsed * limit_.per_second / 1000.0);
  if (tokens >= 1.0) return 0;
  if (limit_.per_second <= 0) return 1000;
  // Rounds up so the wait is long enough: 0.25 tokens at 2 per second need 0.75 * 1000 / 2 = 375
  // ms.
  return std::max<int64_t>(
      1, static_cast<int64_t>(std::ceil((1.0 - tokens) * 1000.0 / limit_.per_second)));
}

bool KeyedRateLimiter::Allow(const std::string& key, int64_t now_ms) {
  std::lock_guard lock(mutex_);
  if (now_ms - last_prune_ms_ > kPruneIntervalMs) {
    last_prune_ms_ = now_ms;
    // A full bucket equals the one try_emplace would create, so erasing it loses nothing.
    std::erase_if(buckets_, [now_ms](const auto& entry) { return entry.second.Full(now_ms); });
  }
  auto it = buckets_.try_emplace(key, limit_).first;
  return it->second.Allow(now_ms);
}

int64_t KeyedRateLimiter::MsUntilToken(const std::string& key, int64_t now_ms) const {
  std::lock_guard lock(mutex_);
  auto it = buckets_.find(key);
  return it == buckets_.end() ? 0 : it->second.MsUntilToken(now_ms);
}

size_t KeyedRateLimiter::Size() const {
  std::lock_guard lock(mutex_);
  return buckets_.size();
}

}  // namespace zelmora::server
