#pragma once
// The share sheet and mail composer of a desktop (or any device without a
// native one): a shared text goes to the clipboard and a notice says so; an
// attached picture is saved as a PNG file in `picturesDir`; a mail opens as
// a mailto: address through the system's opener (never a shell). Results
// arrive on the next frame.

#include <filesystem>
#include <string>

#include "core/config/settings.h"
#include "platform/share_sheet.h"

namespace zelmora::engine {
class AppContext;
}

namespace zelmora {

class DesktopShareSheet : public platform::IShareSheet {
 public:
  DesktopShareSheet(engine::AppContext& app, std::filesystem::path picturesDir);

  // Clipboard, the picture file when one is attached, and a notice; Failed
  // (logged) when the device has no system services or the file cannot be
  // written.
  void Share(const platform::ShareRequest& request, platform::ShareDone done) override;
  // Opens MailToUrl(request); Failed without system services.
  void ComposeMail(const platform::MailRequest& request, platform::ShareDone done) override;

  // The last picture saved; empty before any.
  const std::filesystem::path& lastPicture() const { return last_picture_; }

 private:
  void Answer(platform::ShareDone done, platform::ShareResult result);
  bool SavePicture(const std::vector<uint8_t>& png);

  engine::AppContext& app_;
  std::filesystem::path pictures_dir_;
  std::filesystem::path last_picture_;
};

// "mailto:" with the recipients and every field percent-encoded (only
// letters, digits, "-._~" and, in addresses, "@" stay as they are), so no
// text can add fields or leave the address. Empty recipients are skipped.
std::string MailToUrl(const platform::MailRequest& request);

// `$XDG_PICTURES_DIR`, else `$HOME/Pictures` when it exists, else `fallback`.
std::filesystem::path DefaultPicturesDir(const Environment& env,
                                         const std::filesystem::path& fallback);

}  // namespace zelmora
