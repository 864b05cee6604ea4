#pragma once
// The coin store's purchases: the coin packs of the store catalogue (product
// id, coins, price) sold through the device's store service (the app
// context slot platform::IStore). A completed purchase's receipt goes to the
// server, which credits the pack once; its answer lands on the balance with
// the "Purchase Completed" popup.

#include <vector>

#include "core/persistent_singleton.h"
#include "platform/store.h"
#include "progress/rewards/reward_assets.h"

namespace zelmora {

class IAPManager : public PersistentSingleton<IAPManager>, public platform::IStoreListener {
 public:
  // The store catalogue, in the order the coin store shows it.
  std::vector<CoinPack> products;

  // Starts the device's store with the catalogue; logged when there is none.
  void Start() override;
  void OnDestroy() override;

  // Asks the store to sell the pack at `index`; a bad index, or a store that
  // is missing or not started, is logged and nothing is bought.
  void BuyProductConsume(int index);

  void OnStoreInitialized(bool ok, const std::string& message) override;
  // Credits the pack of `productId` (an id outside the catalogue is logged
  // and credits nothing) and shows the "Purchase Completed" popup.
  // Hands the receipt to the server, which credits the pack once.
  void OnPurchaseCompleted(const std::string& productId, const std::string& receipt) override;
  void OnPurchaseFailed(const std::string& productId, platform::PurchaseFailure failure) override;

  // "100 Rs.", as the pack cells show prices.
  static std::string PriceText(int price);

 private:
  platform::IStore* store_ = nullptr;
};

}  // namespace zelmora
