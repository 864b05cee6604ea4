/*
 * Passes the coin packs to the device's store at start, forwards purchase requests to it and turns
 * completed purchases into server claims. The store reports back through the listener methods, and
 * the coins shown to the player come from the server's answer, not from the local pack. The pack
 * list must be filled before Start, since the store receives its catalogue only there.
 */
#include "progress/rewards/iap_manager.h"

#include <algorithm>

#include "core/game_manager.h"
#include "engine/log.h"
#include "screens/server_reward.h"
#include "screens/ui_manager.h"

namespace zelmora {

namespace {
const char* FailureName(platform::PurchaseFailure failure) {
  switch (failure) {
    case platform::PurchaseFailure::NotInitialized:
      return "store not started";
    case platform::PurchaseFailure::UnknownProduct:
      return "unknown product";
    case platform::PurchaseFailure::PurchaseInProgress:
      return "another purchase is under way";
    case platform::PurchaseFailure::Cancelled:
      return "cancelled";
    case platform::PurchaseFailure::Declined:
      return "declined";
  }
  // Reached only by a value outside the cases above.
  return "unknown";
}
}  // namespace

std::string IAPManager::PriceText(int price) {
  return std::to_string(price) + " Rs.";
}

void IAPManager::Start() {
  store_ = app().Get<platform::IStore>();
  // Stays null on a device without a store; BuyProductConsume and OnDestroy check for that.
  if (!store_) {
    engine::LogWarning("No store on this device");
    return;
  }
  std::vector<platform::StoreProduct> catalogue;
  for (const CoinPack& pack : products)
    catalogue.push_back(
        {pack.productId, std::to_string(pack.coins) + " Coins", PriceText(pack.price)});
  // The store gets a raw pointer to this manager, which is why OnDestroy has to take it back.
  store_->Initialize(catalogue, this);
}

void IAPManager::OnDestroy() {
  if (store_) store_->SetListener(nullptr);
}

// Returning from here means only that the store was asked. The outcome arrives later through
// OnPurchaseCompleted or OnPurchaseFailed.
void IAPManager::BuyProductConsume(int index) {
  if (index < 0 || index >= static_cast<int>(products.size())) {
    engine::LogError("No coin pack at index " + std::to_string(index));
    return;
  }
  if (!store_ || !store_->IsInitialized()) {
    engine::LogError("The store is not ready; nothing bought");
    return;
  }
  store_->Purchase(products[index].productId);
}

void IAPManager::OnStoreInitialized(bool ok, const std::string& message) {
  if (ok) {
    engine::LogInfo("Store ready: " + message);
  } else {
    engine::LogError("Store failed to start: " + message);
  }
}

void IAPManager::OnPurchaseCompleted(const std::string& productId, const std::string& receipt) {
  const auto pack = std::find_if(products.begin(), products.end(),
                                 [&](const CoinPack& p) { return p.productId == productId; });
  // The pack is looked up only to confirm that the id is in the catalogue; its coin count is not
  // used for the credit.
  if (pack == products.end()) {
    engine::LogError("Purchase of an unknown product: " + productId);
    return;
  }
  engine::LogInfo("Purchase completed: " + productId);
  platform::ClaimRewardRequest request;
  request.kind = platform::RewardKind::CoinPack;
  request.receipt = receipt;
  // Captures nothing, so the answer can land even if this manager has been destroyed in the
  // meantime.
  ClaimServerReward(request, [](const platform::RewardResult& result) {
    LandServerBalance(result);
    UIManager::Instance().ShowPopupPurchaseCompleted(static_cast<int>(result.coins));
  });
}

void IAPManager::OnPurchaseFailed(const std::string& productId, platform::PurchaseFailure failure) {
  engine::LogWarning("Purchase of " + productId + " failed: " + FailureName(failure));
}

}  // namespace zelmora
