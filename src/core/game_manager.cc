/*
 * Resets the set-up state between matches and tells from currentPlayer, which a reset leaves
 * alone, whether the computer is on turn.
 */
#include "core/game_manager.h"

#include "engine/app_context.h"

namespace zelmora {

GameManager& GameManager::Instance() {
  return engine::AppContext::Current().GetOrCreate<GameManager>();
}

bool GameManager::CurrentSeatIsComputer() const {
  return currentPlayer && currentPlayer->isBot;
}

void GameManager::resetAllData() {
  gameSceneStarted = false;
  readyPlayersCount = 1;
  currentPlayersCount = 0;
  // assign also restores the length of three, whatever the lists held.
  opponentsIDs.assign(3, std::nullopt);
  opponentsAvatars.assign(3, nullptr);
  opponentsNames.assign(3, std::nullopt);
  offlineMode = false;
}

}  // namespace zelmora
