#pragma once
// Hands a view's show and hide notifications to a controller that lives on
// another object. The reward controllers sit on an always-active parent of
// their view so their per-frame work (countdowns, the back key) goes on
// while the view is hidden.

#include <functional>

#include "engine/component.h"
#include "platform/view_manager.h"

namespace zelmora {

class ViewEventRelay : public engine::Component, public platform::IViewEvents {
 public:
  ViewEventRelay(std::function<void()> onEnable, std::function<void()> onDisable)
      : on_enable_(std::move(onEnable)), on_disable_(std::move(onDisable)) {}

  void OnViewEnable() override {
    if (on_enable_) on_enable_();
  }
  void OnViewDisable() override {
    if (on_disable_) on_disable_();
  }

 private:
  std::function<void()> on_enable_;
  std::function<void()> on_disable_;
};

}  // namespace zelmora
