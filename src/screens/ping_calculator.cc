/*
 * Polls the room service on every update and writes the result straight into a label and a dot, so
 * no connection state is cached here. The builder creates the objects and fills in the two
 * references that the update reads.
 */
#include "screens/ping_calculator.h"

#include <string>

#include "engine/app_context.h"
#include "platform/room_service.h"
#include "screens/screen_style.h"

namespace zelmora {

void PingCalculator::Awake() {
  RequestUpdates();
}

void PingCalculator::Update() {
  const auto* rooms = app().Get<platform::RoomService>();
  if (lblPing) lblPing->text = rooms ? std::to_string(rooms->RoundTripMs()) + " ms" : "--";
  if (viewConnected) viewConnected->SetActive(rooms && rooms->IsConnectedAndReady());
}

PingCalculator& BuildPingIndicator(engine::SceneObject& parent, engine::Vec2 position) {
  engine::SceneObject& root = style::AddObject(parent, "Ping", position, {110, 40});
  style::AddBox(root, "Offline", {-40, 0}, {18, 18}, 0x8A8F99, -1);
  auto& ping = root.AddComponent<PingCalculator>();
  // Same place and size as the "Offline" dot, so toggling this one alone switches the indicator.
  ping.viewConnected = &style::AddBox(root, "Connected", {-40, 0}, {18, 18}, style::kGreen, -1);
  ping.lblPing = &style::AddText(root, "lblPing", {18, 0}, {76, 36}, "--", style::kSmallSize,
                                 style::kWhite, false, engine::TextAlign::Left);
  return ping;
}

}  // namespace zelmora
