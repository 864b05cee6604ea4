#pragma once
// What screens receive from the view manager. A component on a view's object
// that implements IViewEvents hears when its view starts to show and when it
// has finished hiding. The engine's ViewManager (engine/views.h) provides the
// named views, the popup catalogue, and the message bus (engine/message_bus.h).

namespace zelmora::platform {

class IViewEvents {
 public:
  virtual ~IViewEvents() = default;
  // The view starts to show.
  virtual void OnViewEnable() {}
  // The view has finished hiding.
  virtual void OnViewDisable() {}
};

}  // namespace zelmora::platform
