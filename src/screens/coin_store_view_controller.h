#pragma once
// The "CoinStore" popup: the balance in the coin label format, kept current
// through "OnCoinValueChanged" while the popup is shown, and one cell per
// coin pack of the store catalogue with its coins, its price and a buy
// button that asks the store to sell it.

#include "engine/component.h"
#include "engine/message_bus.h"
#include "engine/ref.h"
#include "engine/ui.h"
#include "engine/views.h"

namespace zelmora {

class CoinStoreViewController : public engine::Component {
 public:
  engine::Ref<engine::Popup> thisView;
  engine::Ref<engine::Label> lblCoin;

  // The popup shows: the balance, and the coin listener.
  void OnEnable() override;
  // The popup has finished hiding: the listener goes.
  void OnDestroy() override;
  void OnCoinValueChanged();

 private:
  engine::MessageBus::ListenerId coin_listener_ = 0;
};

class CellCoinStoreViewController : public engine::Component {
 public:
  // Scene data of the pack.
  int _productIndex = 0;
  int _coins = 0;
  int _price = 0;
  engine::Ref<engine::Label> lblCoin;
  engine::Ref<engine::Label> lblPrice;

  // The cell becomes active: the coins as a plain integer, the price
  // followed by " Rs.".
  void OnEnable() override;
  // Click sound, then the store is asked for the pack at _productIndex; the
  // store manager credits the coins when the store reports the purchase.
  void BtnBuyPressed();
};

// The "CoinStore" template: the balance badge, a scrolling list of the
// store catalogue's packs ("Pack0", "Pack1", … each with "lblCoin" and the
// button "BtnBuy" whose caption is "lblPrice") and the closing button (the
// popup's only button).
void BuildCoinStorePopup(engine::SceneObject& root, engine::Popup& popup);

}  // namespace zelmora
