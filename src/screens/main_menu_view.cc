/*
 * Lays out the main menu in code and connects it to its controller. BuildMainMenuView creates the
 * root, the controller and a canvas, then passes canvas and controller through one helper per
 * region; the helpers add the boxes and texts, wire the buttons to controller methods and store in
 * the controller the images, labels and badge it later updates. The texts and fills set here are
 * only starting values, replaced when the view is shown. Positions are offsets from an object's
 * anchor, with y growing downwards.
 */
#include "screens/main_menu_view.h"

#include <string>

#include "engine/views.h"
#include "screens/ping_calculator.h"
#include "screens/screen_style.h"
#include "screens/ui_manager.h"
#include "screens/view_helpers.h"

namespace zelmora {

namespace {

using engine::SceneObject;
using engine::Vec2;
using screens::Bind;
using Controller = MainMenuViewController;
using Action = void (Controller::*)();

// Wraps the method pointer in a callable for Bind, so a button is wired by naming a controller
// method that takes and returns nothing.
void Wire(engine::Button& button, Controller& controller, Action action) {
  Bind(button, controller, [action](Controller& c) { (c.*action)(); });
}

// Fills four of the controller's references: level arc, photo, level number and coin label. The
// controller writes to them whenever the profile, level or coins change.
void TopBar(SceneObject& canvas, Controller& controller) {
  SceneObject& bar =
      style::AddBox(canvas, "TopBar", {0, 80}, {style::kScreenWidth, 160}, style::kBar, 0);
  // Anchored to the top centre: at y 80 with a height of 160 the bar starts exactly at the upper
  // edge.
  bar.anchor = {0.5f, 0};

  // The photo sits in a ring whose gold arc is the progress to the next level.
  style::AddBox(bar, "LevelTrack", {-282, 0}, {132, 132}, 0x33415E, -1);
  // Track, arc and photo share one centre and are added in that order. The photo is 112 wide on
  // discs of 132, which leaves a ring 10 wide for the arc to show in.
  SceneObject& fill = style::AddBox(bar, "LevelFill", {-282, 0}, {132, 132}, style::kGold, -1);
  auto& fillImage = *fill.GetComponent<engine::Image>();
  fillImage.fillMethod = engine::FillMethod::Radial360;
  fillImage.fillAmount = 0;
  controller.imgFillXPLevel = &fillImage;
  // White: the avatar shows in its own colours.
  SceneObject& photo = style::AddBox(bar, "BtnProfile", {-282, 0}, {112, 112}, 0xFFFFFF, -1);
  controller.imgPlayerPhoto = photo.GetComponent<engine::Image>();
  Wire(photo.AddComponent<engine::Button>(), controller, &Controller::BtnShowProfilePressed);
  SceneObject& level = style::AddBox(bar, "LevelBadge", {-236, 46}, {50, 50}, style::kCoral, -1);
  controller.lblXPLevelNo = &style::AddText(level, "lblXPLevelNo", {}, {50, 50}, "1",
                                            style::kSmallSize, style::kWhite, true);

  style::CoinBadge coins = style::AddCoinBadge(bar, "CoinBadge", {-45, 0}, true);
  controller.lblCoin = coins.lblCoin;
  Wire(*coins.addButton, controller, &Controller::BtnCoinShopPressed);
  // Clear of the coin badge's "+" and of the settings button.
  BuildPingIndicator(bar, {180, 0});
  Wire(style::AddRoundButton(bar, "BtnSettings", {288, -2}, 84, "\u2699", style::kSky), controller,
       &Controller::BtnSettingsPressed);
}

void Title(SceneObject& canvas) {
  // Midway between the top bar and the mode cards.
  SceneObject& title = style::AddObject(canvas, "Title", {0, -380}, {640, 200});
  style::AddText(title, "Name", {0, -30}, {640, 110}, "ZELMORA", 86, style::kGold, true);
  style::AddText(title, "Tagline", {0, 42}, {640, 44}, "L U D O   R O Y A L E", style::kSmallSize,
                 style::kWhite, true);
  // Four dots 50 apart, at -75, -25, 25 and 75, so the row is centred under the title.
  for (int seat = 0; seat < 4; ++seat)
    style::AddBox(title, "Dot" + std::to_string(seat), {-75.f + 50.f * seat, 92}, {30, 30},
                  style::kSeatColors[seat], -1);
}

// The button sits on the card's root, with shadow and face as children below it, so the whole card
// acts as one control.
void ModeCard(SceneObject& modes, Controller& controller, const std::string& name, Vec2 position,
              uint32_t rgb, const std::string& glyph, const std::string& text, Action action) {
  const Vec2 size{300, 240};
  SceneObject& root = style::AddObject(modes, name, position, size);
  Wire(root.AddComponent<engine::Button>(), controller, action);
  // Same size as the face but 9 lower, so only a strip along the bottom shows. The box is made in
  // the card's colour and then darkened.
  style::AddBox(root, "Shadow", {0, 9}, size, rgb, 34).color = style::Shade(rgb, 0.62f);
  SceneObject& card = style::AddBox(root, "Face", {}, size, rgb, 34);
  // The disc behind the glyph sets it off without taking from its contrast:
  // darker under white ink, lighter under dark ink.
  const engine::Color ink = style::InkOn(rgb);
  // One channel is enough to tell light ink from dark, since InkOn is used here to choose between
  // the two.
  const bool whiteInk = ink.r > 0.5f;
  style::AddBox(card, "Disc", {0, -28}, {124, 124}, whiteInk ? 0x000000 : style::kWhite, -1,
                whiteInk ? 0.16f : 0.3f);
  // The text is created white, then its object takes the ink colour, because the ink is a Color
  // and not an RGB number like the style constants.
  style::AddText(card, "Glyph", {0, -30}, {124, 124}, glyph, 72, style::kWhite)
      .sceneObject()
      .color = ink;
  style::AddText(card, "Text", {0, 78}, {280, 56}, text, style::kButtonSize, style::kWhite, true)
      .sceneObject()
      .color = ink;
}

void Modes(SceneObject& canvas, Controller& controller) {
  // Cards are 300 by 240: centres at -162 and 162 leave a gap of 24 between columns, centres at
  // -130 and 140 a gap of 30 between rows.
  SceneObject& modes = style::AddObject(canvas, "Modes", {0, 10}, {680, 540});
  ModeCard(modes, controller, "BtnPlayOnline", {-162, -130}, style::kSeatDeepColors[3], "\u2694",
           "Play Online", &Controller::BtnOnlineRandomGamePressed);
  ModeCard(modes, controller, "BtnPrivateRoom", {162, -130}, style::kSeatDeepColors[2], "\u265C",
           "Private Room", &Controller::BtnPrivateRoomPressed);
  ModeCard(modes, controller, "BtnVsComputer", {-162, 140}, style::kSeatDeepColors[0], "\u265E",
           "Vs Computer", &Controller::BtnPlayWithComputerPressed);
  ModeCard(modes, controller, "BtnPassAndPlay", {162, 140}, style::kSeatDeepColors[1], "\u265F",
           "Pass & Play", &Controller::BtnPassAndPlayPressed);
}

void Rewards(SceneObject& canvas, Controller& controller) {
  // Anchored to the bottom centre: the row covers 150 to 350 above the lower edge, clear of the
  // dock, which ends at 120.
  SceneObject& rewards = style::AddObject(canvas, "Rewards", {0, -250}, {700, 200}, {0.5f, 1});
  struct Entry {
    const char* name;
    const char* glyph;
    const char* caption;
    uint32_t rgb;
    Action action;
  };
  const Entry entries[] = {
      {"BtnSpinWheel", "\u2638", "Spin", style::kOrange, &Controller::BtnSpinWheelPressed},
      {"BtnDailyRewards", "\u2605", "Daily", style::kCoral, &Controller::BtnDailyRewardsPressed},
      {"BtnFreeCoins", "\u25B6", "Free Coins", style::kGreen,
       &Controller::BtnFreeVideoCoinsPressed},
      {"BtnCoinShop", "$", "Shop", style::kSky, &Controller::BtnCoinShopPressed},
  };
  // The buttons stand at -255, -85, 85 and 255. The badge and the timer below are placed by these
  // numbers, so reordering the entries means moving them as well.
  for (int i = 0; i < 4; ++i) {
    const Entry& e = entries[i];
    Wire(style::AddRoundButton(rewards, e.name, {-255.f + 170.f * i, 0}, 112, e.glyph, e.rgb,
                               e.caption),
         controller, e.action);
  }
  // 38 to the right of the "Daily" button's centre and 44 above it. It is added after the buttons
  // and starts hidden; the controller shows it when a daily reward is waiting.
  SceneObject& badge =
      style::AddBox(rewards, "DailyRewardBadge", {-47, -44}, {40, 40}, 0xD7263D, -1);
  style::AddText(badge, "Mark", {}, {40, 40}, "!", style::kSmallSize, style::kWhite, true);
  badge.SetActive(false);
  controller.dailyRewardAvailable = &badge;
  // Shares the x of the "Spin" button, -255, and sits under it.
  SceneObject& timer = style::AddObject(rewards, "FreeSpinTimer", {-255, -82}, {140, 36});
  style::AddBox(timer, "Capsule", {}, timer.size, 0x000000, 18, 0.5f);
  style::AddText(timer, "Text", {}, {136, 34}, "Ready!", 20, style::kGold, true);
}

}  // namespace

Controller& BuildMainMenuView(SceneObject& parent) {
  SceneObject& root = style::AddScreen(parent, "viewMainMenu");
  auto& controller = root.AddComponent<Controller>();
  SceneObject& canvas = style::AddObject(root, "MenuCanvas", {}, root.size);
  TopBar(canvas, controller);
  Title(canvas);
  Modes(canvas, controller);
  Rewards(canvas, controller);
  SceneObject& dock = style::AddObject(canvas, "BottomDock", {0, -70}, {720, 100}, {0.5f, 1});
  Wire(style::AddPillButton(dock, "BtnSwitchUser", {}, {260, 64}, "Switch User", 0x56617A,
                            style::kSmallSize),
       controller, &Controller::BtnSwitchUserPressed);

  // The view is added last, when the canvas is complete. The controller existed before it, so its
  // thisView is set by hand here.
  auto& view = root.AddComponent<engine::View>("viewMainMenu");
  controller.thisView = &view;
  UIManager::Instance().viewMainMenu = &view;
  return controller;
}

}  // namespace zelmora
