#pragma once
// Picture download as the game sees it on one device: the bytes behind a web
// address (a profile picture), fetched in the background. The game decodes
// them itself (engine/image_codec.h).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zelmora::platform {

struct DownloadResult {
  // Empty on success.
  std::string error;
  std::vector<uint8_t> bytes;
};

class PictureDownloader {
 public:
  virtual ~PictureDownloader() = default;
  // Fetches `url`; `done` runs later on the device's main thread, never
  // inside this call, with the answer's bytes or the reason there are none.
  virtual void Download(const std::string& url,
                        std::function<void(const DownloadResult&)> done) = 0;
};

}  // namespace zelmora::platform
