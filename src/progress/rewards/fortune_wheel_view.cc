/*
 * Creates the wheel's object tree in one pass and wires it to a FortuneWheelManager, which then
 * works through the pointers and references stored in it here. The builder copies the settings and
 * sectors first, because the wheel drawing reads the manager's sector list, then adds the coin
 * counter, wheel, spin buttons, countdown, hint and prize panel. Taps, view events and prize
 * callbacks run back into the manager through a checked reference, so they do nothing once it is
 * gone. Positions are offsets from the parent's centre, with y growing downward.
 */
#include "progress/rewards/fortune_wheel_view.h"

#include <array>
#include <charconv>
#include <cmath>

#include "engine/log.h"
#include "progress/rewards/view_event_relay.h"
#include "progress/rewards/wheel_rules.h"
#include "screens/fx_coin.h"
#include "screens/popup_style.h"
#include "screens/ui_manager.h"

namespace zelmora {

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;

constexpr float kWheelSize = 520;
// One deep colour per sector (white values read on each), neighbours apart.
constexpr std::array<uint32_t, 8> kSectorColors{0xC62828, 0xB9560B, 0x208637, 0x1565C0,
                                                0x7B2FBE, 0xC2185B, 0x00796B, 0x7A6500};

SceneObject& Box(SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                 Color color, engine::Shape shape = engine::Shape::Rectangle) {
  SceneObject& object = parent.CreateChild(name);
  object.position = position;
  object.size = size;
  object.color = color;
  object.AddComponent<engine::Image>().shape = shape;
  return object;
}

engine::Label& Text(SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                    const std::string& text, float font, Color color = {1, 1, 1, 1}) {
  SceneObject& object = parent.CreateChild(name);
  object.position = position;
  object.size = size;
  object.color = color;
  auto& label = object.AddComponent<engine::Label>();
  label.text = text;
  label.fontSize = font;
  label.bold = true;
  return label;
}

// A button whose coloured face is a child, so enabling and disabling (which
// tint the button object white or half-transparent) keep its colour.
engine::Button& PillButton(SceneObject& parent, const std::string& name, Vec2 position, float width,
                           const std::string& text, uint32_t rgb) {
  SceneObject& object = parent.CreateChild(name);
  object.position = position;
  object.size = {width, 84};
  auto& button = object.AddComponent<engine::Button>();
  SceneObject& face =
      Box(object, "Face", {}, object.size, Color::FromRgb(rgb), engine::Shape::RoundedRectangle);
  // Half the height of 84 set above, which makes both ends full semicircles; change the two
  // together.
  face.GetComponent<engine::Image>()->cornerRadius = 42;
  Text(object, "Label", {}, object.size, text, 30);
  return button;
}

// Screen direction at `degrees` clockwise from straight up.
Vec2 Direction(float degrees) {
  const float rad = degrees * 3.14159265f / 180.f;
  // Up is negative y, hence the minus: 0 degrees gives (0, -1) and 90 degrees gives (1, 0), to the
  // right.
  return {std::sin(rad), -std::cos(rad)};
}

// Needs wheel.Sectors at its final size, because it takes the sector count from there and stores a
// label pointer in the sectors.
void BuildWheel(SceneObject& view, FortuneWheelManager& wheel) {
  SceneObject& stand = view.CreateChild("Wheel");
  stand.position = {0, -30};
  stand.size = {kWheelSize, kWheelSize};
  Box(stand, "Rim", {}, {kWheelSize + 28, kWheelSize + 28}, Color::FromRgb(0x7A3E12),
      engine::Shape::Circle);
  // Holds only the wedges and their values, so rotating this one object turns them together. Rim,
  // hub and pointer hang on the stand and stay still.
  SceneObject& circle = stand.CreateChild("Circle");
  circle.size = stand.size;
  wheel.Circle = &circle;

  const int n = static_cast<int>(wheel.Sectors.size());
  // Without sectors the division below would be by zero. Circle is already set at this point, but
  // hub and pointer are left out too.
  if (n == 0) return;
  // Whole-number division, in step with the 360 / n of the stop angles: 8 sectors give 45 degrees.
  const float span = static_cast<float>(360 / n);
  for (int k = 0; k < n; ++k) {
    // The stop angle is how far the wheel turns to bring sector k under the pointer, so the sector
    // sits at the negative of it. With 8 sectors, sector 0 stops at 45 and is centred at -45, up
    // and to the left.
    const float centre = -static_cast<float>(SectorStopAngle(k, n));
    SceneObject& wedge =
        Box(circle, "Sector" + std::to_string(k), {}, circle.size,
            Color::FromRgb(kSectorColors[k % kSectorColors.size()]), engine::Shape::Circle);
    auto& image = *wedge.GetComponent<engine::Image>();
    image.fillMethod = engine::FillMethod::Radial360;
    // A wedge is a full-size circle of which only this share is filled: 45 / 360 = 0.125 for 8
    // sectors.
    image.fillAmount = span / 360.f;
    // The fill starts at the wedge's edge, so it is turned back by half a span to lie evenly
    // around the centre line: -45 - 22.5 = -67.5 for sector 0 of 8, which then reaches to -22.5.
    wedge.rotation = centre - span / 2;
    // The value sits 520 * 0.34 = 176.8 units out along the centre line, for sector 0 of 8 at
    // about (-125, -125). Its text starts empty; only the label is handed to the sector.
    engine::Label& value = Text(circle, "Value" + std::to_string(k),
                                Direction(centre) * (kWheelSize * 0.34f), {170, 44}, "", 30);
    value.sceneObject().rotation = centre;
    wheel.Sectors[k].ValueTextObject = &value;
  }
  Box(stand, "Hub", {}, {90, 90}, Color::FromRgb(0xFFF4DE), engine::Shape::Circle);
  // The pointer: a diamond over the rim at the top, pointing into the wheel.
  SceneObject& pointer = Box(stand, "Pointer", {0, -kWheelSize / 2 - 6}, {46, 46},
                             Color::FromRgb(0xFFD54A), engine::Shape::RoundedRectangle);
  // Turned by 45 degrees, the 46-unit square reaches about 32.5 units up and down from its centre
  // at y -266. Its lower tip ends near -233.5, inside the wheel's edge at -260.
  pointer.rotation = 45;
}

void BuildPrizeView(SceneObject& view, FortuneWheelManager& wheel) {
  SceneObject& prize = Box(view, "RewardCoins", {0, -30}, {460, 300}, Color{0, 0, 0, 0.75f},
                           engine::Shape::RoundedRectangle);
  Text(prize, "Heading", {0, -100}, {400, 50}, "You won", 32);
  SceneObject& coin = prize.CreateChild("Coin");
  coin.position = {-110, -20};
  coin.size = {80, 80};
  coin.AddComponent<engine::Image>().picture = DrawCoinPicture(96);
  wheel.DeltaCoinsText =
      &Text(prize, "DeltaCoins", {40, -20}, {240, 80}, "", 56, Color::FromRgb(0xFFD54A));
  engine::Button& twice = PillButton(prize, "DoubleReward", {0, 95}, 300, "x2 Video", kPopupOrange);
  engine::Ref<FortuneWheelManager> self(&wheel);
  twice.onClick.AddListener([self] {
    if (self) self->BtnDoubleRewardPressed();
  });
  wheel.buttonDoubleReward = &twice.sceneObject();
  wheel.viewRewardCoins = &prize;
  prize.SetActive(false);
}

}  // namespace

FortuneWheelManager& BuildFortuneWheelView(SceneObject& parent,
                                           const FortuneWheelSettings& settings) {
  SceneObject& holder = parent.CreateChild("FortuneWheel");
  holder.size = parent.size;
  FortuneWheelManager& wheel = holder.AddComponent<FortuneWheelManager>();
  wheel.TurnCost = settings.turnCost;
  wheel.TimerMaxHours = settings.timerMaxHours;
  wheel.TimerMaxMinutes = settings.timerMaxMinutes;
  wheel.TimerMaxSeconds = settings.timerMaxSeconds;
  wheel.IsPaidTurnEnabled = settings.isPaidTurnEnabled;
  wheel.IsFreeTurnEnabled = settings.isFreeTurnEnabled;
  engine::Ref<FortuneWheelManager> self(&wheel);
  // Sized once before the loop, so the sector references taken below stay valid and BuildWheel
  // later finds the full count.
  wheel.Sectors.resize(settings.sectors.size());
  for (size_t k = 0; k < settings.sectors.size(); ++k) {
    FortuneWheelSector& sector = wheel.Sectors[k];
    sector.RewardValue = settings.sectors[k].rewardValue;
    sector.Probability = settings.sectors[k].probability;
    // Stays 0 when the text does not begin with a number or the number does not fit an int. "100"
    // gives 100, and "50 coins" gives 50 because parsing stops at the first other character.
    int amount = 0;
    const std::string& text = sector.RewardValue;
    std::from_chars(text.data(), text.data() + text.size(), amount);
    // The amount is captured by value, so a later change to RewardValue alters the text but not
    // what this callback grants.
    sector.RewardCallback.AddListener([self, amount] {
      if (self) self->RewardCoins(amount);
    });
  }

  SceneObject& object = holder.CreateChild("viewSpinWheel");
  object.size = holder.size;
  object.blocksInput = true;
  engine::View& view = object.AddComponent<engine::View>("viewSpinWheel");
  // The manager sits on the holder rather than on the view object, so it learns of the view being
  // shown or hidden only through this relay.
  object.AddComponent<ViewEventRelay>(
      [self] {
        if (self) self->OnViewEnable();
      },
      [self] {
        if (self) self->OnViewDisable();
      });
  wheel.view = &view;

  Box(object, "Backdrop", {}, object.size, Color::FromRgb(0x2B1A4A));
  const float top = -object.size.y / 2;
  Text(object, "Title", {0, top + 60}, {600, 70}, "Fortune Wheel", 48);
  // The balance once, under the title: a coin and the count that runs up or
  // down as spins cost and pay.
  SceneObject& bar = object.CreateChild("CoinBar");
  bar.position = {0, top + 140};
  bar.size = {300, 60};
  Box(bar, "Back", {}, bar.size, Color{0, 0, 0, 0.35f}, engine::Shape::RoundedRectangle);
  SceneObject& icon = bar.CreateChild("Coin");
  icon.position = {-112, 0};
  icon.size = {46, 46};
  icon.AddComponent<engine::Image>().picture = DrawCoinPicture(64);
  // One line whatever the balance: ten digits fit at this size.
  wheel.CurrentCoinsText =
      &Text(bar, "CurrentCoins", {24, 0}, {220, 50}, "", 28, Color::FromRgb(0xFFD54A));
  wheel.CurrentCoinsText->wrap = false;
  BuildWheel(object, wheel);

  // Works out to 316. The rim ends at -30 + 274 = 244 and the 84-unit buttons begin at 316 - 42 =
  // 274, which leaves a gap of 30; the timer and the hint are stacked below from the same value.
  const float below = kWheelSize / 2 + 56;
  // Side by side: a free spin being ready leaves the paid button as it is.
  engine::Button& free =
      PillButton(object, "FreeTurnButton", {-170, below}, 310, "Free Spin", kPopupGreen);
  // The price is written into the label once, from the settings; changing the manager's TurnCost
  // afterwards does not update it.
  engine::Button& paid = PillButton(object, "PaidTurnButton", {170, below}, 310,
                                    "Spin for " + std::to_string(settings.turnCost), kPopupOrange);
  // Both buttons call the same handler, which is not told which of them was pressed.
  for (engine::Button* button : {&free, &paid})
    button->onClick.AddListener([self] {
      if (self) self->TurnWheelButtonClick();
    });
  wheel.FreeTurnButton = &free;
  wheel.PaidTurnButton = &paid;

  SceneObject& timer = object.CreateChild("NextTurnTimer");
  timer.position = {0, below + 70};
  timer.size = {420, 44};
  // The caption ends where the time begins, a space apart.
  Text(timer, "Caption", {-100, 0}, {220, 44}, "Free spin:", 24).align = engine::TextAlign::Right;
  // The left edge is at 110 - 90 = 20 and the caption's right edge at -100 + 110 = 10, so moving
  // or resizing one means adjusting the other.
  wheel.NextFreeTurnTimerText = &Text(timer, "Time", {110, 0}, {180, 44}, "", 28);
  wheel.NextFreeTurnTimerText->align = engine::TextAlign::Left;
  wheel.NextTurnTimerWrapper = &timer;

  engine::Label& hint = Text(object, "MoreCoins", {0, below + 115}, {520, 40},
                             "Not enough coins for a spin", 24, Color::FromRgb(0xFF8A80));
  wheel.viewMoreCoins = &hint.sceneObject();
  hint.sceneObject().SetActive(false);

  engine::Button& close = PillButton(
      object, "Close", {object.size.x / 2 - 90, object.size.y / 2 - 70}, 140, "Close", kPopupGrey);
  close.onClick.AddListener([self] {
    if (self) self->BtnClosePressed();
  });
  BuildPrizeView(object, wheel);

  // A plain assignment: building a second wheel makes its view the registered one.
  UIManager::Instance().viewSpinWheel = &view;
  return wheel;
}

}  // namespace zelmora
