#pragma once
// The device's share sheet and mail composer. The game hands over a text
// (optionally with a PNG picture attached) or a mail and hears later, on the
// main thread and never inside the call, how it ended. On the desktop the
// text goes to the clipboard with a short notice, an attached picture is
// saved as a file, and a mail opens as a mailto: address.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zelmora::platform {

// Copied: the text went to the clipboard instead of a share sheet.
enum class ShareResult { Shared, Cancelled, Copied, Failed };

// "Shared", "Cancelled", "Copied" or "Failed", for log lines.
inline const char* ToString(ShareResult result) {
  switch (result) {
    case ShareResult::Shared:
      return "Shared";
    case ShareResult::Cancelled:
      return "Cancelled";
    case ShareResult::Copied:
      return "Copied";
    case ShareResult::Failed:
      return "Failed";
  }
  return "Failed";
}

struct ShareRequest {
  std::string text;
  std::vector<uint8_t> png;  // an attached picture as PNG bytes; empty for none
  // Where the sheet points from (the last touch), logical pixels.
  float anchorX = 0, anchorY = 0;
};

struct MailRequest {
  std::string subject;
  std::string body;  // plain text
  // Empty entries are left out.
  std::vector<std::string> to, cc, bcc;
};

using ShareDone = std::function<void(ShareResult)>;

class IShareSheet {
 public:
  virtual ~IShareSheet() = default;
  virtual void Share(const ShareRequest& request, ShareDone done) = 0;
  virtual void ComposeMail(const MailRequest& request, ShareDone done) = 0;
};

}  // namespace zelmora::platform
