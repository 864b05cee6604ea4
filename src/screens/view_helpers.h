#pragma once
// Small null-safe steps the screen controllers repeat: showing a view held
// by reference or a popup by name (a missing one is logged, never
// dereferenced), showing or hiding an optional scene object, writing an
// optional label.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "core/game_manager.h"
#include "engine/log.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "engine/views.h"

namespace zelmora::screens {

// The view that blocks the game while the device has no network.
inline constexpr const char* kNoInternetViewName = "viewNoInternet";

// Shows `view`; a scene without it logs "No view <name> in the scene".
inline void ShowView(const engine::Ref<engine::View>& view, std::string_view name) {
  if (!view) {
    engine::LogError("No view " + std::string(name) + " in the scene");
    return;
  }
  view->Show();
}

// Shows the popup registered as `name`; without one logs "No "<name>" popup".
inline void ShowPopup(engine::ViewManager& views, std::string_view name) {
  if (engine::Popup* popup = views.GetPopup(std::string(name)))
    popup->Show();
  else
    engine::LogError("No \"" + std::string(name) + "\" popup");
}

inline void HideView(const engine::Ref<engine::View>& view) {
  if (view) view->Hide();
}

inline void SetShown(const engine::Ref<engine::SceneObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

template <class T>
inline void SetShown(const engine::Ref<T>& component, bool shown) {
  if (component) component->sceneObject().SetActive(shown);
}

inline void SetText(const engine::Ref<engine::Label>& label, const std::string& text) {
  if (label) label->text = text;
}

// `text` as a whole decimal integer; nothing for empty text, junk or a
// value out of range.
inline std::optional<int> ParseWholeInt(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Seat `index` of the running match; null (logged as "No seat <index> to
// show") when the match has no such seat.
inline const PlayerObject* SeatAt(int index) {
  const auto& seats = GameManager::Instance().playerObjects;
  if (index < 0 || index >= static_cast<int>(seats.size()) || !seats[index]) {
    engine::LogError("No seat " + std::to_string(index) + " to show");
    return nullptr;
  }
  return seats[index].get();
}

// Makes `button` call `action(target)` while `target` lives (scene wiring of
// a button to its controller).
template <class T, class Action>
void Bind(engine::Button& button, T& target, Action action) {
  engine::Ref<T> ref(&target);
  button.onClick.AddListener([ref, action] {
    if (ref) action(*ref);
  });
}

}  // namespace zelmora::screens
