#pragma once
// The finish window (the view "viewGameOver"): the ranking of the match,
// the two prizes (shown when there are any), the experience award, and the
// buttons home, replay and share.

#include <array>
#include <memory>
#include <vector>

#include "core/player_object.h"
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "engine/views.h"

namespace zelmora {

class GameFinishWindowController : public engine::Component {
 public:
  static constexpr int kRows = 4;

  // Scene data, indexed by finishing place.
  engine::Ref<engine::View> thisView;
  std::array<engine::Ref<engine::SceneObject>, kRows> CellPlayers;
  std::array<engine::Ref<engine::Image>, kRows> AvatarsImage;
  std::array<engine::Ref<engine::Label>, kRows> lblNames;
  std::array<engine::Ref<engine::Label>, 2> lblPrizeCoin;
  // The prizes' row; hidden when both are 0 (pass-and-play).
  engine::Ref<engine::SceneObject> prizeRow;

  // Fills the rows (finishers in order, then the others), the prizes as
  // plain integers, awards the experience once and shows the window.
  void showWindow(const std::vector<std::shared_ptr<PlayerObject>>& playersFinished,
                  const std::vector<std::shared_ptr<PlayerObject>>& otherPlayers,
                  int firstPlacePrize, int secondPlacePrize);

  // Click sound, main menu, an interstitial offer, then the match view and
  // the window hide (which closes the match).
  void BtnHomePressed();
  // The main menu, its button for the same kind of match (the set-up of
  // the next one), an interstitial offer, then the match view and the
  // window hide. No click sound.
  void BtnReplayPressed();
  // The share sheet with GameConfig.ShareScreenShotText and a picture of
  // the screen (the text alone where the device takes no pictures); the
  // result is only logged.
  void BtnSharePressed();

  // Rows shown, in order: for tests and the harness.
  int shownRows() const;
};

// Builds the finish window view under `parent` (hidden), with its rows,
// prize labels and the buttons "Panel/BtnHome", "Panel/BtnReplay" and
// "Panel/BtnShare", and registers it as UIManager.viewGameOver.
GameFinishWindowController& BuildGameFinishWindow(engine::SceneObject& parent);

}  // namespace zelmora
