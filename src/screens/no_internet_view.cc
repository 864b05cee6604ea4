/*
 * Assembles the offline screen as a small object tree and connects its Retry button to the
 * controller. The controller is a component of the outer holder and the view a component of the
 * inner root, so hiding the view leaves the controller's object alone.
 */
#include "screens/no_internet_view.h"

#include "screens/screen_style.h"
#include "screens/view_helpers.h"

namespace zelmora {

NoInternetViewController& BuildNoInternetView(engine::SceneObject& parent) {
  // The controller sits on an always-active holder: it must start (and
  // register) while its view is still hidden.
  engine::SceneObject& holder = style::AddObject(parent, "NoInternet", {}, parent.size);
  auto& controller = holder.AddComponent<NoInternetViewController>();
  engine::SceneObject& root = style::AddObject(holder, screens::kNoInternetViewName, {},
                                               {style::kScreenWidth, style::kScreenHeight});
  root.blocksInput = true;
  style::AddBox(root, "Dim", {}, root.size, 0x000000, 0, 0.78f);
  engine::SceneObject& card = style::AddCard(root, "Card", {0, 0}, {600, 560});
  style::AddBox(card, "Signal", {0, -150}, {150, 150}, style::kCoral, -1);
  style::AddText(card, "Glyph", {0, -152}, {150, 150}, "!", 96, style::kWhite, true);
  style::AddText(card, "Title", {0, -20}, {540, 60}, "No Internet Connection", style::kHeadingSize,
                 style::kInk, true);
  style::AddText(card, "Message", {0, 60}, {520, 90}, "Check your connection, then try again.",
                 style::kBodySize, style::kMuted);
  engine::Button& retry =
      style::AddPillButton(card, "BtnRetry", {0, 185}, {300, 96}, "Retry", style::kGreen, 38);
  screens::Bind(retry, controller, [](NoInternetViewController& c) { c.BtnRetryPressed(); });
  // Set here because the controller's own fallback looks for the view on the holder, while the
  // view is a component of the child root. Without this, ShowView and HideView would find no view
  // and do nothing.
  controller.thisView = &root.AddComponent<engine::View>(screens::kNoInternetViewName);
  return controller;
}

}  // namespace zelmora
