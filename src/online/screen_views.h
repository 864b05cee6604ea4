#pragma once
// Showing and hiding UIManager's views from the online code. A view the
// scene lacks is logged instead of dereferenced; showing a view that is
// already shown does nothing, so a flow that reaches a screen twice (the
// Facebook login asks for the room token twice) opens it once.

#include <string>
#include <string_view>

#include "engine/log.h"
#include "engine/ref.h"
#include "engine/views.h"

namespace zelmora {

inline void ShowViewOnce(const engine::Ref<engine::View>& view, std::string_view name) {
  if (!view) {
    engine::LogError(std::string("No view ") + std::string(name) + " in the scene");
    return;
  }
  if (!view->isShown()) view->Show();
}

inline void HideViewIfAny(const engine::Ref<engine::View>& view) {
  if (view) view->Hide();
}

}  // namespace zelmora
