/*
 * Turns share and mail requests into browser calls and delivers each result through the app's
 * Post, so that the caller's callback does not run inside the browser's own.
 */
#include "web/web_share_sheet.h"

#include "engine/app_context.h"
#include "screens/desktop_share_sheet.h"
#include "screens/toast.h"
#include "web/browser_system.h"

namespace zelmora::web {

void WebShareSheet::Answer(platform::ShareDone done, platform::ShareResult result) {
  if (done) app_.Post([done = std::move(done), result] { done(result); });
}

void WebShareSheet::Share(const platform::ShareRequest& request, platform::ShareDone done) {
  // The browser answers later, outside the frames: the answer is posted.
  engine::AppContext& app = app_;
  // Mutable so that done can be moved on into the posted call, which leaves this lambda good for
  // one answer only.
  auto answer = [&app, done = std::move(done)](platform::ShareResult result) mutable {
    app.Post([&app, done = std::move(done), result] {
      if (result == platform::ShareResult::Copied) ShowToast(app, "Copied");
      if (done) done(result);
    });
  };
  if (CanShareNatively())
    ShareNatively(request.text, std::move(answer));
  else
    CopyText(request.text, std::move(answer));
}

void WebShareSheet::ComposeMail(const platform::MailRequest& request, platform::ShareDone done) {
  platform::ISystemServices* system = app_.system();
  if (!system) {
    Answer(std::move(done), platform::ShareResult::Failed);
    return;
  }
  system->OpenUrl(MailToUrl(request));
  // OpenUrl returns nothing, so Shared means the address was handed over, not that a mail was
  // sent.
  Answer(std::move(done), platform::ShareResult::Shared);
}

}  // namespace zelmora::web
