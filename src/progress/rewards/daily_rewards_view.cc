/*
 * Assembles the widget tree and hands each part to the controller through its public references,
 * which its Start and UpdateUI then work on. The controller sits on the holder, outside the view
 * it hides, and a relay on the view object tells it when the view shows or hides. Small helpers
 * make the panels, captions, buttons and day cells; texts that depend on the calendar are left
 * empty for the controller to write.
 */
#include "progress/rewards/daily_rewards_view.h"

#include <string>

#include "progress/rewards/view_event_relay.h"
#include "screens/fx_coin.h"
#include "screens/popup_style.h"

namespace zelmora {

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;

constexpr Vec2 kCell{150, 170};
constexpr int kCellsPerRow = 4;

SceneObject& Panel(SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                   uint32_t rgb, float alpha = 1) {
  SceneObject& object = parent.CreateChild(name);
  object.position = position;
  object.size = size;
  object.color = Color::FromRgb(rgb, alpha);
  auto& image = object.AddComponent<engine::Image>();
  image.shape = engine::Shape::RoundedRectangle;
  image.cornerRadius = 18;
  return object;
}

engine::Label& Caption(SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                       const std::string& text, float font, uint32_t rgb = 0xFFFFFF) {
  SceneObject& object = parent.CreateChild(name);
  object.position = position;
  object.size = size;
  object.color = Color::FromRgb(rgb);
  auto& label = object.AddComponent<engine::Label>();
  label.text = text;
  label.fontSize = font;
  label.bold = true;
  return label;
}

// The button sits on the panel object itself with the caption as its child, so deactivating the
// button's scene object takes the whole control away.
engine::Button& Action(SceneObject& parent, const std::string& name, Vec2 position, float width,
                       const std::string& text, uint32_t rgb) {
  SceneObject& object = Panel(parent, name, position, {width, 76}, rgb);
  Caption(object, "Label", {}, object.size, text, 28);
  return object.AddComponent<engine::Button>();
}

DailyRewardCell& Cell(SceneObject& parent, int index, int days) {
  const int row = index / kCellsPerRow;
  // The last row may be short, and its own count centres it. With 7 days the first row has 4 cells
  // at x -249, -83, 83 and 249, and the second has 3 at -166, 0 and 166.
  const int inRow = std::min(kCellsPerRow, days - row * kCellsPerRow);
  const float x = (static_cast<float>(index % kCellsPerRow) - (inRow - 1) / 2.0f) * (kCell.x + 16);
  // Rows are 186 apart: -170, then 16. A ninth day would open a row at 202, on top of the status
  // line at 175 and the buttons at 260, so the panel has room for 8 days.
  const float y = -170 + row * (kCell.y + 16);
  // The same colour SetState gives a waiting day, which is also the cell's initial state.
  SceneObject& face = Panel(parent, "Day" + std::to_string(index + 1), {x, y}, kCell, 0x574A80);
  DailyRewardCell& cell = face.AddComponent<DailyRewardCell>();
  cell.face = &face;
  cell.lblDay = &Caption(face, "Day", {0, -60}, {140, 36}, "", 24);
  SceneObject& coin = face.CreateChild("Coin");
  coin.size = {64, 64};
  coin.position = {0, -5};
  coin.AddComponent<engine::Image>().picture = DrawCoinPicture(64);
  cell.lblReward = &Caption(face, "Reward", {0, 55}, {140, 36}, "", 26, 0xFFE082);
  // The mark shares the coin's centre and is built active; SetState switches it off for days not
  // claimed.
  cell.claimedMark = &Caption(face, "Claimed", {0, -5}, {140, 40}, "Claimed", 26).sceneObject();
  return cell;
}

}  // namespace

DailyRewardsInterface& BuildDailyRewardsView(SceneObject& parent, int days, bool debug) {
  SceneObject& holder = parent.CreateChild("DailyRewards");
  holder.size = parent.size;
  DailyRewardsInterface& daily = holder.AddComponent<DailyRewardsInterface>();
  daily.isDebug = debug;
  engine::Ref<DailyRewardsInterface> self(&daily);

  SceneObject& object = holder.CreateChild("viewDailyRewards");
  object.size = holder.size;
  object.blocksInput = true;
  daily.canvas = &object.AddComponent<engine::View>("viewDailyRewards");
  // Without this relay the controller would neither listen for claims nor refresh when the view
  // opens.
  object.AddComponent<ViewEventRelay>(
      [self] {
        if (self) self->OnViewEnable();
      },
      [self] {
        if (self) self->OnViewDisable();
      });

  SceneObject& dim = object.CreateChild("Dim");
  dim.size = object.size;
  dim.color = Color{0, 0, 0, 0.6f};
  dim.AddComponent<engine::Image>();
  SceneObject& panel = Panel(object, "Panel", {}, {700, 700}, 0x3A2A5C);
  Caption(panel, "Title", {0, -310}, {600, 60}, "Daily Rewards", 44);
  // The order matters: Start numbers the days by position in this list.
  for (int i = 0; i < days; ++i) daily.dailyRewardCells.push_back(&Cell(panel, i, days));

  daily.textTimeDue = &Caption(panel, "TimeDue", {0, 175}, {700, 40}, "", 26);
  daily.buttonClaim = &Action(panel, "Claim", {-150, 260}, 260, "Claim", kPopupGreen);
  daily.buttonDoubleReward =
      &Action(panel, "DoubleReward", {150, 260}, 260, "x2 Video", kPopupOrange);
  // Close spans x -130 to 130 and so overlaps Claim (-280 to -20) and x2 Video (20 to 280). This
  // works because UpdateUI shows either the pair or Close.
  daily.buttonClose = &Action(panel, "Close", {0, 260}, 260, "Close", kPopupGrey);
  daily.buttonCloseWindow = &Action(panel, "CloseWindow", {300, -310}, 60, "X", style::kCoral);

  SceneObject& reward = Panel(object, "RewardPanel", {}, {520, 380}, 0x2B1A4A);
  daily.panelReward = &reward;
  SceneObject& picture = reward.CreateChild("Picture");
  picture.position = {0, -60};
  picture.size = {120, 120};
  daily.imageReward = &picture.AddComponent<engine::Image>();
  daily.textReward = &Caption(reward, "Text", {0, 50}, {480, 50}, "", 34, 0xFFE082);
  daily.buttonCloseReward = &Action(reward, "Collect", {0, 135}, 240, "Collect", kPopupGreen);
  // Hidden until OnClaimPrize has a reward to announce.
  reward.SetActive(false);

  // The tools are built in either case, and the controller's Start shows or hides them by isDebug.
  SceneObject& tools = Panel(object, "Debug", {0, 420}, {700, 90}, 0x000000, 0.5f);
  daily.panelDebug = &tools;
  // Four buttons 155 wide at steps of 170 leave gaps of 15 and fit the 700 wide strip.
  daily.buttonAdvanceDay = &Action(tools, "AdvanceDay", {-255, 0}, 155, "+1 day", 0x607D8B);
  daily.buttonAdvanceHour = &Action(tools, "AdvanceHour", {-85, 0}, 155, "+1 hour", 0x607D8B);
  daily.buttonReset = &Action(tools, "Reset", {85, 0}, 155, "Reset", 0x607D8B);
  daily.buttonReloadScene = &Action(tools, "Reload", {255, 0}, 155, "Reload", 0x607D8B);
  return daily;
}

}  // namespace zelmora
