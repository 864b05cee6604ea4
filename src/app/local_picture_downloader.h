#pragma once
// Profile pictures for a device whose social network is the local one: its
// picture addresses name pictures the provider draws itself, so they are
// made here rather than fetched. Any other address fails as a download
// would. Answers arrive on the device's next frame.

#include <memory>

#include "platform/picture_downloader.h"

namespace zelmora::engine {
class AppContext;
}

namespace zelmora {

class LocalPictureDownloader : public platform::PictureDownloader {
 public:
  explicit LocalPictureDownloader(engine::AppContext& app) : app_(app) {}
  void Download(const std::string& url,
                std::function<void(const platform::DownloadResult&)> done) override;

 private:
  engine::AppContext& app_;
};

// Installs one as the device's PictureDownloader.
void InstallLocalPictureDownloader(engine::AppContext& app);

}  // namespace zelmora
