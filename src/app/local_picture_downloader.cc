/*
 * Draws the picture for an address at once, encodes it as PNG and delivers the bytes or an error
 * text through the device's task queue.
 */
#include "app/local_picture_downloader.h"

#include "engine/app_context.h"
#include "engine/image_codec.h"
#include "services/backend/local_social_identity_provider.h"

namespace zelmora {

void LocalPictureDownloader::Download(const std::string& url,
                                      std::function<void(const platform::DownloadResult&)> done) {
  platform::DownloadResult result;
  if (auto picture = services::LocalSocialIdentityProvider::RenderPicture(url))
    result.bytes =
        engine::EncodePng(engine::MakePicture(url, picture->width, picture->height, picture->rgba));
  else
    result.error = "no picture at " + url;
  // Posting keeps the callback from running inside Download. The task owns its copies and does not
  // touch the downloader.
  app_.Post([done = std::move(done), result = std::move(result)] { done(result); });
}

void InstallLocalPictureDownloader(engine::AppContext& app) {
  app.Set<platform::PictureDownloader>(std::make_shared<LocalPictureDownloader>(app));
}

}  // namespace zelmora
