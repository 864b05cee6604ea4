#pragma once
// Named views shown and hidden with an animation, and popups fetched by name
// from registered templates. Each popup request builds a fresh instance.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/ui.h"
#include "platform/view_manager.h"

namespace zelmora::engine {

class SceneObject;
class ViewManager;

// Seconds a view or popup takes to show or hide.
constexpr float kViewAnimationSeconds = 0.2f;

// Marks a scene object as a named view. The view registers itself with the
// device's view manager; it starts hidden unless `startShown`. A view blocks
// taps to everything drawn beneath it.
class View : public Component {
 public:
  explicit View(std::string view_name, bool start_shown = false)
      : view_name_(std::move(view_name)), start_shown_(start_shown) {}

  void Awake() override;
  void OnDestroy() override;

  // Activates the object, raises it (and the holders it sits in) above the
  // views shown before, tells its listeners OnViewEnable, then fades in.
  void Show();
  // Fades out, deactivates the object, then tells its listeners OnViewDisable.
  void Hide();
  bool isShown() const { return shown_; }
  const std::string& viewName() const { return view_name_; }

 private:
  std::string view_name_;
  bool start_shown_;
  bool shown_ = false;
  int generation_ = 0;
};

// One open popup: its labels and buttons in template order.
class Popup : public Component {
 public:
  std::string popupName;
  std::vector<Label*> labels;
  std::vector<Button*> buttons;
  // Whether a button press closes the popup after its callback (default yes).
  bool closeOnButton = true;

  // Sets label texts in order; extra texts are ignored, missing ones keep the
  // template's text.
  void SetTexts(const std::vector<std::string>& texts);
  void SetButtonTexts(const std::vector<std::string>& texts);
  // Replaces what button `index` does (before the popup closes).
  void SetButtonCallback(size_t index, std::function<void()> fn);
  std::string text(size_t index) const;

  void Show();
  // Hides with the animation and destroys the instance.
  void Close();
  bool closing() const { return closing_; }

  // Template helpers: adds a label or a button whose own label is returned.
  Label& AddLabel(SceneObject& object);
  Button& AddButton(SceneObject& object);

 private:
  std::vector<std::function<void()>> callbacks_;
  bool closing_ = false;
};

class ViewManager {
 public:
  using PopupBuilder = std::function<void(SceneObject& root, Popup& popup)>;

  explicit ViewManager(class AppContext& app) : app_(app) {}

  void Register(View& view);
  void Unregister(View& view);
  View* GetView(const std::string& name) const;
  // Shows or hides the named view; unknown names are logged.
  void ShowView(const std::string& name);
  void HideView(const std::string& name);

  // Registers a popup template; requesting `name` calls `builder` on a fresh
  // object under the popup layer.
  void RegisterPopup(const std::string& name, PopupBuilder builder);
  bool HasPopup(const std::string& name) const { return popups_.count(name) > 0; }
  // Names of every registered popup template, sorted.
  std::vector<std::string> PopupNames() const;
  // A fresh, not yet shown instance of template `name`; null (logged) when no
  // such template exists.
  Popup* GetPopup(const std::string& name);
  // Popups shown and not closed, oldest first.
  std::vector<Popup*> OpenPopups() const;
  void TrackOpen(Popup& popup) { open_.push_back(Ref<Popup>(&popup)); }

  // The object popups are created under; drawn above every view.
  SceneObject& popupLayer();

 private:
  AppContext& app_;
  std::map<std::string, Ref<View>> views_;
  std::map<std::string, PopupBuilder> popups_;
  std::vector<Ref<Popup>> open_;
  Ref<SceneObject> layer_;
};

// Asks before a step that loses something: the two-button popup "PopupBtn2"
// with `title`, `message`, `confirmText` and "Cancel"; `onConfirm` runs on the
// first button only. A device without that template runs it at once.
void AskToConfirm(AppContext& app, const std::string& title, const std::string& message,
                  const std::string& confirmText, std::function<void()> onConfirm);

// A plain popup: a panel with `labels` labels and `buttons` buttons, laid out
// top to bottom. Good enough for messages; screens register richer ones.
void BuildStandardPopup(SceneObject& root, Popup& popup, int labels, int buttons);

}  // namespace zelmora::engine
