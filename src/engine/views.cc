/*
 * Runs the life of views and popups on top of the tweens. A view registers under its name when it
 * awakes and can be shown and hidden repeatedly, the completion of its fade finishing the hide. A
 * popup is built from its template on request, stays inactive until Show, and is destroyed once
 * Close has shrunk it. Tween and button callbacks outlive the calls that set them, so they hold a
 * Ref and test it before use.
 */
#include "engine/views.h"

#include <algorithm>

#include "engine/app_context.h"
#include "engine/scene_object.h"
#include "engine/tweens.h"

namespace zelmora::engine {

namespace {
void NotifyViewListeners(SceneObject& object, bool enable) {
  // Copy first: a listener may add components.
  std::vector<platform::IViewEvents*> listeners;
  for (auto& c : object.components())
    if (auto* l = dynamic_cast<platform::IViewEvents*>(c.get())) listeners.push_back(l);
  for (auto* l : listeners) enable ? l->OnViewEnable() : l->OnViewDisable();
}

// Puts `object` above its siblings, and each holder it sits in above the
// holder's siblings, up to the layer under the scene: a view nested in a
// holder would otherwise stay beneath views shown later.
void RaiseAboveOtherViews(SceneObject& object) {
  AppContext& app = object.app();
  const SceneObject* layers[] = {&app.scene(), &app.persistentRoot()};
  SceneObject* raised = &object;
  while (raised) {
    raised->SetAsLastSibling();
    SceneObject* holder = raised->parent();
    if (!holder || !holder->parent() || holder == layers[0] || holder == layers[1]) break;
    // For scene > Canvas > Holder > view, the view and Holder are raised, while Canvas, directly
    // under a layer, keeps its place among its siblings.
    if (holder->parent() == layers[0] || holder->parent() == layers[1]) break;
    raised = holder;
  }
}
}  // namespace

void View::Awake() {
  app().views().Register(*this);
  // A shown view covers the screen: taps never reach what lies beneath it.
  sceneObject().blocksInput = true;
  // Sets the starting state directly, not through Show: there is no fade and no OnViewEnable for a
  // view that starts shown.
  shown_ = start_shown_;
  sceneObject().SetActive(start_shown_);
}

void View::OnDestroy() {
  app().views().Unregister(*this);
}

void View::Show() {
  ++generation_;
  shown_ = true;
  SceneObject& object = sceneObject();
  object.SetActive(true);
  RaiseAboveOtherViews(object);
  // Comes before Fade because it ends every tween on the object, the new one included. A hide cut
  // short this way does not run its completion, so its OnViewDisable is not sent.
  app().tweens().KillTarget(&object);
  NotifyViewListeners(object, true);
  // The fade reads its start alpha when it begins, so 0 here gives a full 0 to 1 run even after a
  // half-done hide.
  object.color.a = 0;
  app().tweens().Fade(object, 1, kViewAnimationSeconds).SetEase(Ease::OutQuad).SetUnscaled();
}

void View::Hide() {
  // isShown turns false at once, though the object stays active until the fade ends; a second Hide
  // in that time stops here and does not restart the fade.
  if (!shown_) return;
  shown_ = false;
  const int generation = ++generation_;
  SceneObject& object = sceneObject();
  app().tweens().KillTarget(&object);
  Ref<View> self(this);
  app()
      .tweens()
      .Fade(object, 0, kViewAnimationSeconds)
      .SetEase(Ease::OutQuad)
      .SetUnscaled()
      .OnComplete([self, generation] {
        // A Show during the fade wins over the Hide.
        if (!self || self->generation_ != generation) return;
        self->sceneObject().SetActive(false);
        // Restored only once the object is inactive, so the full alpha does not flash on screen;
        // listeners are told last.
        self->sceneObject().color.a = 1;
        NotifyViewListeners(self->sceneObject(), false);
      });
}

void Popup::SetTexts(const std::vector<std::string>& texts) {
  for (size_t i = 0; i < texts.size() && i < labels.size(); ++i) labels[i]->text = texts[i];
}

void Popup::SetButtonTexts(const std::vector<std::string>& texts) {
  for (size_t i = 0; i < texts.size() && i < buttons.size(); ++i) {
    if (auto* label = buttons[i]->sceneObject().GetComponentInChildren<Label>())
      label->text = texts[i];
  }
}

void Popup::SetButtonCallback(size_t index, std::function<void()> fn) {
  if (index >= callbacks_.size()) return;
  callbacks_[index] = std::move(fn);
}

std::string Popup::text(size_t index) const {
  return index < labels.size() ? labels[index]->text : std::string();
}

Label& Popup::AddLabel(SceneObject& object) {
  Label& label = object.AddComponent<Label>();
  labels.push_back(&label);
  return label;
}

Button& Popup::AddButton(SceneObject& object) {
  Button& button = object.AddComponent<Button>();
  const size_t index = buttons.size();
  buttons.push_back(&button);
  callbacks_.emplace_back();
  Ref<Popup> self(this);
  button.onClick.AddListener([self, index] {
    if (!self || self->closing_) return;
    // Copied because the callback may replace its own slot or destroy the popup while it runs;
    // closeOnButton is read beforehand for the same reason, so changing it inside the callback has
    // no effect on this press.
    auto fn = self->callbacks_[index];
    const bool close = self->closeOnButton;
    if (fn) fn();
    if (self && close) self->Close();
  });
  return button;
}

void Popup::Show() {
  SceneObject& object = sceneObject();
  object.SetActive(true);
  object.SetAsLastSibling();
  object.scale = {0.85f, 0.85f, 1};
  app()
      .tweens()
      .Scale(object, {1, 1, 1}, kViewAnimationSeconds)
      .SetEase(Ease::OutBack)
      .SetUnscaled();
  app().views().TrackOpen(*this);
}

void Popup::Close() {
  if (closing_) return;
  closing_ = true;
  // Stops presses during the 0.2 seconds of shrinking, while the object still exists.
  for (Button* button : buttons) button->interactable = false;
  SceneObject& object = sceneObject();
  app().tweens().KillTarget(&object);
  Ref<SceneObject> target(&object);
  app()
      .tweens()
      .Scale(object, {0.85f, 0.85f, 1}, kViewAnimationSeconds)
      .SetUnscaled()
      .OnComplete([target] {
        if (target) target->Destroy();
      });
}

void ViewManager::Register(View& view) {
  views_[view.viewName()] = Ref<View>(&view);
}

void ViewManager::Unregister(View& view) {
  auto it = views_.find(view.viewName());
  // When two views use one name, the later takes the entry; when the earlier one goes, the entry
  // stays with its new owner. An emptied Ref is dropped too.
  if (it != views_.end() && (it->second.get() == &view || !it->second)) views_.erase(it);
}

View* ViewManager::GetView(const std::string& name) const {
  auto it = views_.find(name);
  return it == views_.end() ? nullptr : it->second.get();
}

void ViewManager::ShowView(const std::string& name) {
  if (View* view = GetView(name)) {
    view->Show();
  } else {
    app_.log().Error("No view named " + name);
  }
}

void ViewManager::HideView(const std::string& name) {
  if (View* view = GetView(name)) {
    view->Hide();
  } else {
    app_.log().Error("No view named " + name);
  }
}

void ViewManager::RegisterPopup(const std::string& name, PopupBuilder builder) {
  popups_[name] = std::move(builder);
}

std::vector<std::string> ViewManager::PopupNames() const {
  std::vector<std::string> names;
  for (const auto& [name, builder] : popups_) names.push_back(name);
  return names;
}

SceneObject& ViewManager::popupLayer() {
  if (!layer_) {
    SceneObject& layer = app_.scene().CreateChild("PopupLayer");
    layer.size = app_.scene().size;
    layer_ = Ref<SceneObject>(&layer);
  }
  // Raised on each call, so GetPopup puts the layer above views shown since the last popup;
  // Popup::Show only reorders popups within the layer.
  layer_->SetAsLastSibling();
  return *layer_;
}

Popup* ViewManager::GetPopup(const std::string& name) {
  auto it = popups_.find(name);
  if (it == popups_.end()) {
    app_.log().Error("No popup named " + name);
    return nullptr;
  }
  SceneObject& root = popupLayer().CreateChild(name);
  root.size = app_.scene().size;
  root.blocksInput = true;
  root.SetActive(false);
  Popup& popup = root.AddComponent<Popup>();
  popup.popupName = name;
  it->second(root, popup);
  return &popup;
}

std::vector<Popup*> ViewManager::OpenPopups() const {
  std::vector<Popup*> out;
  for (const auto& ref : open_)
    if (ref && !ref->closing() && ref->sceneObject().activeInHierarchy()) out.push_back(ref.get());
  return out;
}

void AskToConfirm(AppContext& app, const std::string& title, const std::string& message,
                  const std::string& confirmText, std::function<void()> onConfirm) {
  // HasPopup is asked first so that a device without the template gets no error in its log.
  Popup* popup = app.views().HasPopup("PopupBtn2") ? app.views().GetPopup("PopupBtn2") : nullptr;
  if (!popup) {
    if (onConfirm) onConfirm();
    return;
  }
  popup->SetTexts({title, message});
  popup->SetButtonTexts({confirmText, "Cancel"});
  popup->SetButtonCallback(0, std::move(onConfirm));
  popup->Show();
}

void BuildStandardPopup(SceneObject& root, Popup& popup, int labels, int buttons) {
  SceneObject& dim = root.CreateChild("Dim");
  dim.size = root.size;
  dim.color = Color{0, 0, 0, 0.55f};
  dim.AddComponent<Image>();
  SceneObject& panel = root.CreateChild("Panel");
  panel.size = {600, 160.f + 90.f * labels + 110.f};
  panel.color = Color::FromRgb(0xFFF8EC);
  auto& bg = panel.AddComponent<Image>();
  bg.shape = Shape::RoundedRectangle;
  bg.cornerRadius = 28;
  // y grows downwards from the panel's centre: two labels give a height of 450, so the title sits
  // at -155 and the message at -75.
  float y = -panel.size.y / 2 + 70;
  for (int i = 0; i < labels; ++i) {
    SceneObject& text = panel.CreateChild(i == 0 ? "Title" : "Message" + std::to_string(i));
    text.position = {0, y};
    text.size = {540, i == 0 ? 60.f : 110.f};
    text.color = Color::FromRgb(i == 0 ? 0x6A2C0A : 0x3B3B3B);
    Label& label = popup.AddLabel(text);
    label.fontSize = i == 0 ? 40 : 28;
    label.bold = i == 0;
    y += i == 0 ? 80 : 110;
  }
  // Two buttons share 520 as 260 each, centred at -130 and 130 and drawn 240 wide, which leaves a
  // gap of 20.
  const float width = buttons > 0 ? 520.f / buttons : 0;
  for (int i = 0; i < buttons; ++i) {
    SceneObject& b = panel.CreateChild("Button" + std::to_string(i));
    b.position = {-260 + width * (i + 0.5f), panel.size.y / 2 - 70};
    b.size = {width - 20, 80};
    b.color = Color::FromRgb(i == 0 ? 0x2E9E44 : 0xD9472B);
    auto& img = b.AddComponent<Image>();
    img.shape = Shape::RoundedRectangle;
    img.cornerRadius = 20;
    popup.AddButton(b);
    SceneObject& text = b.CreateChild("Text");
    text.size = b.size;
    // Added straight to the child, not through AddLabel, so SetTexts skips it; SetButtonTexts
    // finds it as the label beneath the button.
    auto& label = text.AddComponent<Label>();
    label.text = "OK";
    label.bold = true;
  }
}

}  // namespace zelmora::engine
