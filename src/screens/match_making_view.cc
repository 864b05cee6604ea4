/*
 * Lays out the game set-up cards and fills the controller's references along the way. Each card
 * function takes the y of its upper edge, centres the card half its height lower and returns where
 * the next may start, so y grows downwards and a changed height moves the cards below. The colour,
 * player, mode and level buttons are bound to the controller here once; the stake buttons are only
 * stored, because the controller attaches their actions each time its view opens. The finished
 * view is registered with UIManager.
 */
#include "screens/match_making_view.h"

#include <string>

#include "engine/views.h"
#include "screens/screen_style.h"
#include "screens/ui_manager.h"
#include "screens/view_helpers.h"

namespace zelmora {

namespace {

using engine::SceneObject;
using engine::Vec2;
using screens::Bind;
using Controller = MatchMakingViewController;

constexpr float kCardWidth = 640;

// With `top` at -490 the card's centre lies at -345 and the result is -188, the lower edge at -200
// plus 12. The three stake buttons get no action here: OnViewEnable clears their listeners before
// adding its own, so one bound here would be lost. Both value labels stay empty until UpdateBid
// fills them.
float StakeCard(SceneObject& parent, Controller& controller, float top) {
  constexpr float kHeight = 290;
  SceneObject& card =
      style::AddCard(parent, "StakeCard", {0, top + kHeight / 2}, {kCardWidth, kHeight});
  style::AddText(card, "Caption", {0, -112}, {560, 40}, "Select your bet", style::kSmallSize,
                 style::kMuted, true);
  controller.lblBetValue = &style::AddText(card, "lblBetValue", {0, -50}, {380, 60}, "",
                                           style::kHeadingSize, style::kInk, true);
  style::AddCoinIcon(card, {-95, 12}, 40);
  // Starts clear of the coin, however long the amount.
  controller.lblWinValue =
      &style::AddText(card, "lblWinValue", {50, 12}, {230, 50}, "", style::kBodySize,
                      style::kGreenInk, true, engine::TextAlign::Left);
  controller.btnReduceBet =
      &style::AddRoundButton(card, "BtnReduceBet", {-245, -25}, 88, "\u2212", style::kCoral);
  controller.btnIncreaseBet =
      &style::AddRoundButton(card, "BtnIncreaseBet", {245, -25}, 88, "+", style::kGreen);
  controller.btnMaxBet =
      &style::AddPillButton(card, "BtnMaxBet", {0, 92}, {220, 70}, "MAX", style::kOrange);
  return top + kHeight + 12;
}

float ColorCard(SceneObject& parent, Controller& controller, float top) {
  constexpr float kHeight = 200;
  SceneObject& card =
      style::AddCard(parent, "ColorCard", {0, top + kHeight / 2}, {kCardWidth, kHeight});
  style::AddText(card, "Caption", {0, -70}, {560, 40}, "Choose your colour", style::kSmallSize,
                 style::kMuted, true);
  // The index is at once the MyGameColor value given to SetColor, the position in kSeatColors and
  // the slot of the mark, so these must keep the same order. The centres fall at x = -225, -75, 75
  // and 225, which leaves 46 between buttons 104 wide.
  for (int color = 0; color < 4; ++color) {
    const std::string index = std::to_string(color);
    const float x = -225.f + 150.f * color;
    engine::Button& button = style::AddRoundButton(card, "BtnColor" + index, {x, 22}, 104, "",
                                                   style::kSeatColors[color]);
    // The colour is captured by value because the click comes long after the loop variable is
    // gone.
    Bind(button, controller, [color](Controller& c) { c.SetColor(color); });
    controller.gameColorSelected[color] =
        &style::AddCheckMark(button.sceneObject(), "ColorSelected" + index, {38, -38});
  }
  return top + kHeight + 12;
}

// Writes the new mark into the caller's reference, so the controller's field is set in the same
// call that makes its button. The mark's centre, 106 from the button's middle, stays within the
// half width of 130.
engine::Button& Choice(SceneObject& card, const std::string& name, Vec2 position,
                       const std::string& text, const std::string& markName,
                       engine::Ref<SceneObject>& mark) {
  engine::Button& button =
      style::AddPillButton(card, name, position, {260, 76}, text, style::kSky, style::kBodySize);
  // At the right end, clear of the caption and of the card's headings.
  mark = &style::AddCheckMark(button.sceneObject(), markName, {106, 0});
  return button;
}

float PlayersCard(SceneObject& parent, Controller& controller, float top) {
  constexpr float kHeight = 290;
  SceneObject& card =
      style::AddCard(parent, "PlayersCard", {0, top + kHeight / 2}, {kCardWidth, kHeight});
  style::AddText(card, "PlayersCaption", {0, -115}, {560, 40}, "Players", style::kSmallSize,
                 style::kMuted, true);
  // The player buttons are kept in the controller because OnViewEnable invokes the two-player one
  // itself; the mode buttons are needed only for the binding below.
  controller.btnPlayers2 = &Choice(card, "BtnPlayers2", {-145, -62}, "2 Players",
                                   "Players2Selected", controller.players2Selected);
  controller.btnPlayers4 = &Choice(card, "BtnPlayers4", {145, -62}, "4 Players", "Players4Selected",
                                   controller.players4Selected);
  Bind(*controller.btnPlayers2, controller, [](Controller& c) { c.SetGamePlayers(2); });
  Bind(*controller.btnPlayers4, controller, [](Controller& c) { c.SetGamePlayers(4); });
  style::AddText(card, "ModeCaption", {0, 15}, {560, 40}, "Mode", style::kSmallSize, style::kMuted,
                 true);
  engine::Button& classic = Choice(card, "BtnClassic", {-145, 72}, "Classic", "ClassicSelected",
                                   controller.gameModeClassic);
  engine::Button& mini =
      Choice(card, "BtnMini", {145, 72}, "Mini", "MiniSelected", controller.gameModeMini);
  Bind(classic, controller, [](Controller& c) { c.SetGameModeToClassic(); });
  Bind(mini, controller, [](Controller& c) { c.SetGameModeToMini(); });
  return top + kHeight + 12;
}

// The computer players' level, shown for a computer match only: three
// choices in one row under their caption.
void LevelCard(SceneObject& parent, Controller& controller, float top) {
  constexpr float kHeight = 112;
  SceneObject& card =
      style::AddCard(parent, "LevelCard", {0, top + kHeight / 2}, {kCardWidth, kHeight});
  style::AddText(card, "Caption", {0, -32}, {560, 34}, "Computer level", style::kSmallSize,
                 style::kMuted, true);
  constexpr const char* kNames[] = {"Easy", "Normal", "Hard"};
  // The index is cast to ComputerLevel on a click and also picks the mark's slot, so kNames must
  // follow the order of that enum. Centres at -196, 0 and 196 leave 16 between buttons 180 wide.
  for (int level = 0; level < 3; ++level) {
    const std::string name = kNames[level];
    engine::Button& button =
        style::AddPillButton(card, "BtnLevel" + name, {-196.f + 196.f * level, 14}, {180, 56}, name,
                             style::kSky, style::kBodySize);
    // At the right end, as on the other choices.
    controller.levelSelected[level] =
        &style::AddCheckMark(button.sceneObject(), "Level" + name + "Selected", {74, 0});
    Bind(button, controller,
         [level](Controller& c) { c.SetComputerLevel(static_cast<ComputerLevel>(level)); });
  }
  // The card's edge carries its face: both show and hide together.
  controller.levelCard = card.parent();
}

}  // namespace

// From -490 with a gap of 16, the colour card starts at -172, the players card at 56, and the
// result is 358. The level card is not built here, so a screen that uses just these controls
// leaves levelCard unset.
float BuildGameSetupControls(SceneObject& parent, Controller& controller, float top, float gap) {
  float y = StakeCard(parent, controller, top);
  y = ColorCard(parent, controller, y + gap);
  return PlayersCard(parent, controller, y + gap);
}

Controller& BuildMatchMakingView(SceneObject& parent) {
  SceneObject& root = style::AddScreen(parent, "viewMatchMaking");
  auto& controller = root.AddComponent<Controller>();
  SceneObject& bar = style::AddTopBar(root, "Game Setup", true);
  // Starts a little higher than the private room's tab, and the dock sits
  // lower, so that the computer match's level card fits between them.
  const float bottom = BuildGameSetupControls(root, controller, -490, 16);
  // With `bottom` at 358 the level card spans 370 to 482. It is built whatever the game type;
  // OnViewEnable decides whether it shows.
  LevelCard(root, controller, bottom + 12);
  SceneObject& dock = style::AddObject(root, "BottomDock", {0, -78}, {720, 130}, {0.5f, 1});
  engine::Button& play =
      style::AddPillButton(dock, "BtnPlay", {}, {420, 110}, "PLAY", style::kGreen, 44);
  Bind(play, controller, [](Controller& c) { c.startGame(); });

  // The View comes after the controller, as the controller's header asks. Setting thisView
  // directly avoids relying on the lookup in Awake, which would find nothing if it ran before this
  // line.
  auto& view = root.AddComponent<engine::View>("viewMatchMaking");
  controller.thisView = &view;
  style::HideOnBack(bar, view);
  UIManager::Instance().viewMatchMaking = &view;
  return controller;
}

}  // namespace zelmora
