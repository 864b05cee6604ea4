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
  // Per row: the place ("1st" …) and the mark of a player who left.
  std::array<engine::Ref<engine::Label>, kRows> lblPlaces;
  std::array<engine::Ref<engine::SceneObject>, kRows> leftMarks;
  std::array<engine::Ref<engine::Label>, 2> lblPrizeCoin;
  // The prizes' row; hidden when both are 0 (pass-and-play).
  engine::Ref<engine::SceneObject> prizeRow;

  // Fills the rows (finishers in order, then the others), the prizes as
  // plain integers, awards the experience once and shows the window.
  void showWindow(const std::vector<std::shared_ptr<PlayerObject>>& playersFinished,
                  const std::vector<std::shared_ptr<PlayerObject>>& otherPlayers,
                  int firstPlacePrize, int secondPlacePrize);
  // The same, with the players who left the room listed last, without a
  // place and marked "Left".
  void showWindow(const std::vector<std::shared_ptr<PlayerObject>>& playersFinished,
                  const std::vector<std::shared_ptr<PlayerObject>>& otherPlayers,
                  const std::vector<std::shared_ptr<PlayerObject>>& playersLeft,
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
  // Whether row `row` is marked as a player who left.
  bool rowMarkedLeft(int row) const;
};

// Builds the finish window view under `parent` (hidden), with its rows
// ("Panel/Row<i>" with "Place", "Avatar", "Name" and "Left"), prize labels
// and the buttons "Panel/BtnHome", "Panel/BtnReplay" and
// "Panel/BtnShare", and registers it as UIManager.viewGameOver.
GameFinishWindowController& BuildGameFinishWindow(engine::SceneObject& parent);

}  // namespace zelmora
