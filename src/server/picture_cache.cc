/*
 * Looks a picture up by its URL and, on a miss, renders it, encodes it as PNG and keeps it for
 * later calls. The map holds the files, while the queue holds the same keys in order of insertion,
 * and both change together under the mutex. Callers share ownership, so a file stays valid after
 * it is evicted.
 */
#include "server/picture_cache.h"

#include "engine/image_codec.h"
#include "services/backend/local_social_identity_provider.h"

namespace zelmora::server {

std::shared_ptr<const std::string> PictureCache::Get(std::string_view url) {
  const std::string key(url);
  {
    std::lock_guard lock(mutex_);
    if (auto it = files_.find(key); it != files_.end()) return it->second;
  }
  // Rendered outside the lock: two first requests may both render, which
  // costs time once, never a wrong answer.
  std::optional<services::LocalPicture> picture =
      services::LocalSocialIdentityProvider::RenderPicture(url);
  if (!picture) return nullptr;
  const std::vector<uint8_t> png = engine::EncodePng(
      engine::MakePicture("social", picture->width, picture->height, std::move(picture->rgba)));
  if (png.empty()) return nullptr;
  auto file = std::make_shared<const std::string>(png.begin(), png.end());
  std::lock_guard lock(mutex_);
  // Checked again because the lock was released while rendering. A key queued twice would later
  // make the eviction loop look up an entry that is already erased. A file larger than the whole
  // budget is returned but not kept.
  if (file->size() > max_bytes_ || files_.count(key)) return file;
  while (bytes_ + file->size() > max_bytes_ && !order_.empty()) {
    auto oldest = files_.find(order_.front());
    bytes_ -= oldest->second->size();
    files_.erase(oldest);
    order_.pop_front();
  }
  files_.emplace(key, file);
  order_.push_back(key);
  bytes_ += file->size();
  return file;
}

size_t PictureCache::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

}  // namespace zelmora::server
