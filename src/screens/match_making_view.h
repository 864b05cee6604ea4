#pragma once
// Builds the game set-up screen ("viewMatchMaking") and the set-up controls
// it shares with the private room screen's create tab.
//
// Objects (below the view): "StakeCard" with "lblBetValue", "lblWinValue",
// "BtnReduceBet", "BtnIncreaseBet", "BtnMaxBet"; "ColorCard" with
// "BtnColor0" … "BtnColor3" and their marks "ColorSelected0" …;
// "PlayersCard" with "BtnPlayers2", "BtnPlayers4", "BtnClassic", "BtnMini"
// and the marks "Players2Selected", "Players4Selected", "ClassicSelected",
// "MiniSelected"; "LevelCard" (a computer match only) with "BtnLevelEasy",
// "BtnLevelNormal", "BtnLevelHard" and their marks "LevelEasySelected" …;
// the start button "BtnPlay"; "TopBar/BtnBack". A card's controls sit on
// its "Face".

#include "engine/scene_object.h"
#include "screens/match_making_view_controller.h"

namespace zelmora {

// Builds the three set-up cards on `parent` from `top` (the y of the first
// card's upper edge, relative to the parent's centre), `gap` apart, and
// wires them to `controller`. Returns the y of the last card's lower edge.
float BuildGameSetupControls(engine::SceneObject& parent, MatchMakingViewController& controller,
                             float top, float gap = 28);

// Builds the set-up view under `parent` (hidden) and registers it as
// UIManager.viewMatchMaking.
MatchMakingViewController& BuildMatchMakingView(engine::SceneObject& parent);

}  // namespace zelmora
