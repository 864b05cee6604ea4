#pragma once
// The share sheet of the web client: the browser's own (Web Share API) where
// there is one, else the text goes to the clipboard with a "Copied" notice.
// The result is the browser's answer (Shared, Cancelled, Copied or Failed),
// on the frame after it came. A mail opens as a mailto: address in a new
// tab.

#include "platform/share_sheet.h"

namespace zelmora::engine {
class AppContext;
}

namespace zelmora::web {

class WebShareSheet : public platform::IShareSheet {
 public:
  explicit WebShareSheet(engine::AppContext& app) : app_(app) {}

  // An attached picture is left out: a page has no pictures folder.
  void Share(const platform::ShareRequest& request, platform::ShareDone done) override;
  void ComposeMail(const platform::MailRequest& request, platform::ShareDone done) override;

 private:
  void Answer(platform::ShareDone done, platform::ShareResult result);

  engine::AppContext& app_;
};

}  // namespace zelmora::web
