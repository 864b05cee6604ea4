/*
 * Turns the seats of a match into its ending: who is still playing, who left, what the observer
 * and the finish window are told, and the way back to the menu. A seat's state is read from the
 * panel on its avatar object, so a seat without one counts as neither playing nor left. The
 * observer is told before the window is looked up, so it gets the result even when the window is
 * missing.
 */
#include "match/match_end.h"

#include <algorithm>
#include <utility>

#include "board/match_observer.h"
#include "core/game_manager.h"
#include "core/my_player_data.h"
#include "match/player_avatar_controller.h"
#include "screens/game_finish_window_controller.h"
#include "screens/ui_manager.h"

namespace zelmora {

SeatList SeatsStillPlaying(const SeatList& seats) {
  SeatList playing;
  for (const auto& seat : seats) {
    const auto* panel =
        seat->AvatarObject ? seat->AvatarObject->GetComponent<PlayerAvatarController>() : nullptr;
    if (panel && panel->Active && !panel->finished) playing.push_back(seat);
  }
  return playing;
}

SeatList SeatsThatLeft(const SeatList& seats, const SeatList& finished) {
  SeatList left;
  for (const auto& seat : seats) {
    const auto* panel =
        seat->AvatarObject ? seat->AvatarObject->GetComponent<PlayerAvatarController>() : nullptr;
    if (!panel || panel->Active || panel->finished) continue;
    // A seat in `finished` is not reported as left even when its panel flag is unset.
    if (std::find(finished.begin(), finished.end(), seat) != finished.end()) continue;
    left.push_back(seat);
  }
  return left;
}

void ShowMatchEnd(engine::Logger& log, const SeatList& seats, const SeatList& finished,
                  const SeatList& stillPlaying, int firstPlacePrize, int secondPlacePrize) {
  if (auto* observer = CurrentMatchObserver()) {
    // Holds positions in `seats`: for seats A, B, C, D with C and A finished and B playing, the
    // order is 2, 0, 1, and D is absent.
    std::vector<int> order;
    for (const SeatList* list : {&finished, &stillPlaying})
      for (const auto& seat : *list)
        order.push_back(
            static_cast<int>(std::find(seats.begin(), seats.end(), seat) - seats.begin()));
    observer->OnEnd(order);
  }
  auto& ui = UIManager::Instance();
  auto* window = ui.viewGameOver
                     ? ui.viewGameOver->sceneObject().GetComponent<GameFinishWindowController>()
                     : nullptr;
  if (!window) {
    log.Error("No finish window in the scene");
    return;
  }
  window->showWindow(finished, stillPlaying, SeatsThatLeft(seats, finished), firstPlacePrize,
                     secondPlacePrize);
}

void CountMatchPlayed(engine::Preferences& prefs) {
  // With nothing stored the count starts from 1, so the first match writes 2.
  prefs.SetInt(MyPlayerData::GamesPlayedPrefKey,
               prefs.GetInt(MyPlayerData::GamesPlayedPrefKey, 1) + 1);
}

void ReturnToMainMenu(engine::Logger& log) {
  auto& manager = GameManager::Instance();
  manager.roomOwner = false;
  manager.resetAllData();
  auto& ui = UIManager::Instance();
  const std::pair<engine::Ref<engine::View>, bool> views[] = {
      {ui.viewMainMenu, true}, {ui.viewGameOver, false}, {ui.viewGame, false}};
  for (const auto& [view, show] : views) {
    // A missing view is logged and the rest still switch.
    if (!view)
      log.Error("A view of the match flow is missing from the scene");
    else if (show)
      view->Show();
    else
      view->Hide();
  }
}

}  // namespace zelmora
