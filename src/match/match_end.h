#pragma once
// The end of a match as both match controllers (pass-and-play and online)
// show it: who still plays, the end report with the finish window, and the
// way back to the main menu.

#include <memory>
#include <vector>

#include "core/player_object.h"
#include "engine/log.h"
#include "engine/preferences.h"

namespace zelmora {

using SeatList = std::vector<std::shared_ptr<PlayerObject>>;

// The seats of `seats` still playing as the match ends, in seat order: their
// panel is active and has not finished. A seat without a panel is left out.
SeatList SeatsStillPlaying(const SeatList& seats);

// The seats of `seats` whose player left the room: their panel is no longer
// active and did not finish, and they are not in `finished`.
SeatList SeatsThatLeft(const SeatList& seats, const SeatList& finished);

// Reports the end to the device's match observer (the seats of `finished`,
// then those of `stillPlaying`, as indices into `seats`), then fills and
// shows the scene's finish window with both lists, the seats that left
// (listed last, marked) and the two prizes. A scene without a finish window
// is logged on `log` as an error.
void ShowMatchEnd(engine::Logger& log, const SeatList& seats, const SeatList& finished,
                  const SeatList& stillPlaying, int firstPlacePrize, int secondPlacePrize);

// Counts one more match played on this device (a local preference).
void CountMatchPlayed(engine::Preferences& prefs);

// Leaves the match's views: GameManager is reset for the next match (no
// longer the room owner), the main menu is shown, the finish window and the
// match view are hidden. A view missing from the scene is logged on `log`.
void ReturnToMainMenu(engine::Logger& log);

}  // namespace zelmora
