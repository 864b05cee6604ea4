/*
 * Keeps one notice at a time on the popup layer: each call removes the one still there, builds a
 * capsule with the text and leaves a delayed fade to destroy it.
 */
#include "screens/toast.h"

#include "engine/app_context.h"
#include "engine/tweens.h"
#include "engine/views.h"
#include "screens/screen_style.h"

namespace zelmora {

engine::SceneObject& ShowToast(engine::AppContext& app, const std::string& text) {
  engine::SceneObject& layer = app.views().popupLayer();
  if (engine::SceneObject* old = layer.Find("Toast")) {
    // Renamed first, so "Toast" names the new notice alone.
    old->SetName("ToastGone");
    old->Destroy();
  }
  engine::SceneObject& toast = style::AddObject(layer, "Toast", {0, -190}, {600, 96}, {0.5f, 1});
  style::AddBox(toast, "Capsule", {}, toast.size, 0x101622, 48, 0.92f);
  style::AddText(toast, "Text", {}, {560, 84}, text, style::kBodySize, style::kWhite, true);
  // Empty once a later call has destroyed this notice, and the callback then does nothing.
  engine::Ref<engine::SceneObject> ref(&toast);
  app.tweens().Fade(toast, 0, 0.3f).SetDelay(kToastSeconds).SetUnscaled().OnComplete([ref] {
    if (ref) ref->Destroy();
  });
  return toast;
}

}  // namespace zelmora
