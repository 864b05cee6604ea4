/*
 * Builds the coin store popup and runs its two kinds of component. BuildCoinStorePopup lays out
 * the panel, the balance badge and one cell per pack that ScreenLinks hands it. The popup's
 * controller writes the balance when it is enabled and again on each "OnCoinValueChanged" message
 * until it is destroyed. A cell prints its own pack and passes a purchase on by product index; it
 * never touches the balance, so new coins show up only through that message.
 */
#include "screens/coin_store_view_controller.h"

#include <string>

#include "audio/audio_manager.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "screens/coin_label.h"
#include "screens/popup_style.h"
#include "screens/screen_links.h"
#include "screens/screen_style.h"
#include "screens/view_helpers.h"

namespace zelmora {

void CoinStoreViewController::OnEnable() {
  OnCoinValueChanged();
  // The bus keeps the callback after this method returns, so it captures a Ref and tests it rather
  // than using the bare pointer.
  engine::Ref<CoinStoreViewController> self(this);
  coin_listener_ = app().bus().AddListener("OnCoinValueChanged", [self](const std::any&) {
    if (self) self->OnCoinValueChanged();
  });
}

void CoinStoreViewController::OnDestroy() {
  // An id of 0 means no listener was added, as when the popup goes before it was ever enabled.
  if (coin_listener_) app().bus().RemoveListener("OnCoinValueChanged", coin_listener_);
  coin_listener_ = 0;
}

void CoinStoreViewController::OnCoinValueChanged() {
  screens::SetText(lblCoin, FormatCoinLabel(GameManager::Instance().myPlayerData->GetCoins()));
}

void CellCoinStoreViewController::OnEnable() {
  screens::SetText(lblCoin, std::to_string(_coins));
  screens::SetText(lblPrice, std::to_string(_price) + " Rs.");
}

void CellCoinStoreViewController::BtnBuyPressed() {
  AudioManager::Instance().OnButtonClick();
  ScreenLinks::Of(app()).BuyProductConsume(_productIndex);
}

namespace {

using engine::SceneObject;

constexpr float kCellHeight = 112;
constexpr float kCellGap = 14;

void AddCell(SceneObject& list, const CoinStorePack& pack, int row) {
  const std::string name = "Pack" + std::to_string(row);
  // Cells hang from the top of the list and y grows downward: centres lie at 56, 182, 308, a step
  // of 126 for each row.
  SceneObject& cell =
      style::AddBox(list, name, {0, kCellHeight / 2 + row * (kCellHeight + kCellGap)},
                    {500, kCellHeight}, 0xEADFC8, 26);
  cell.anchor = {0.5f, 0};
  auto& controller = cell.AddComponent<CellCoinStoreViewController>();
  controller._productIndex = pack.productIndex;
  controller._coins = pack.coins;
  controller._price = pack.price;
  style::AddCoinIcon(cell, {-200, 0}, 70);
  controller.lblCoin =
      &style::AddText(cell, "lblCoin", {-45, 0}, {190, 60}, "", style::kBodySize + 4, style::kInk,
                      true, engine::TextAlign::Left);
  engine::Button& buy = style::AddPillButton(cell, "BtnBuy", {150, 0}, {180, 72}, "", style::kGreen,
                                             style::kBodySize);
  // The price is the buy button's own caption, renamed; it starts empty and OnEnable fills it from
  // _price.
  engine::Label& price = style::PillCaption(buy);
  price.sceneObject().SetName("lblPrice");
  controller.lblPrice = &price;
  screens::Bind(buy, controller, [](CellCoinStoreViewController& c) { c.BtnBuyPressed(); });
}

}  // namespace

void BuildCoinStorePopup(SceneObject& root, engine::Popup& popup) {
  constexpr float kHeight = 1000;
  SceneObject& panel = AddPopupPanel(root, kHeight);
  AddPopupTitle(panel, popup, "Coin Store", false);
  auto& controller = root.AddComponent<CoinStoreViewController>();
  controller.thisView = &popup;
  style::CoinBadge badge = style::AddCoinBadge(panel, "CoinBadge", {0, -345}, false);
  badge.capsule->color = style::Rgb(0x3A2A1C);
  controller.lblCoin = badge.lblCoin;

  const std::vector<CoinStorePack> packs = ScreenLinks::Of(root.app()).CoinPacks();
  SceneObject& list = style::AddObject(panel, "Packs", {0, 20}, {520, 620});
  auto& scroll = list.AddComponent<engine::ScrollRect>();
  // Each pack takes 126, so four need 504 and fit the 620 high list, while five need 630 and
  // scroll.
  scroll.contentHeight = packs.size() * (kCellHeight + kCellGap);
  for (size_t row = 0; row < packs.size(); ++row) AddCell(list, packs[row], static_cast<int>(row));
  if (packs.empty())
    style::AddText(panel, "NoPacks", {0, 0}, {500, 100}, "The store has no coin packs right now.",
                   style::kBodySize, style::kMuted);

  AddPopupButton(panel, popup, "Close", kPopupGreen, {0, kHeight / 2 - 85}, 280);
  // Index 0 is the Close button added just above.
  popup.SetButtonCallback(0, [] { AudioManager::Instance().OnPopupClosed(); });
}

}  // namespace zelmora
