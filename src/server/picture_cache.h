#pragma once
// The local social network's pictures as PNG files, each rendered and
// encoded once and then served from memory: a large picture costs a render
// the first time only. Bounded in bytes (the oldest go first). Thread-safe.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zelmora::server {

class PictureCache {
 public:
  explicit PictureCache(size_t max_bytes = 32 * 1024 * 1024) : max_bytes_(max_bytes) {}

  // The PNG for a picture URL of the local social network; null when the
  // URL names no picture or it could not be encoded.
  std::shared_ptr<const std::string> Get(std::string_view url);

  size_t bytes() const;

 private:
  size_t max_bytes_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> files_;
  std::deque<std::string> order_;
  size_t bytes_ = 0;
};

}  // namespace zelmora::server
