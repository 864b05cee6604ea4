/*
 * Sends the room one marker event without content when the component starts, provided this device
 * owns the room and is still in it.
 */
#include "match/online/game_init_script.h"

#include "core/game_manager.h"
#include "engine/app_context.h"
#include "platform/room_service.h"
#include "rules/match_events.h"

namespace zelmora {

void GameInitScript::Start() {
  if (!GameManager::Instance().roomOwner) return;
  auto* rooms = app().Get<platform::RoomService>();
  if (!rooms || !rooms->InRoom()) return;
  rooms->RaiseEvent(kGameStartMarkerCode, {}, OptionsFor(kGameStartMarkerCode));
}

}  // namespace zelmora
