#pragma once
// A store service selling consumable products (the coin packs). The game
// names the products it sells when it starts the store; a purchase is asked
// for by product id and its result arrives later, on the device's main
// thread, never inside the call.

#include <string>
#include <vector>

namespace zelmora::platform {

struct StoreProduct {
  std::string id;
  std::string title;  // shown by the store's own purchase dialog
  std::string price;  // the price as the player sees it, e.g. "100 Rs."
};

enum class PurchaseFailure {
  NotInitialized,
  UnknownProduct,
  PurchaseInProgress,
  Cancelled,
  Declined
};

class IStoreListener {
 public:
  virtual ~IStoreListener() = default;
  virtual void OnStoreInitialized(bool ok, const std::string& message) = 0;
  // The product was paid for and is to be handed over now (consumed); the
  // store's signed receipt says so to the game's server.
  virtual void OnPurchaseCompleted(const std::string& productId, const std::string& receipt) = 0;
  virtual void OnPurchaseFailed(const std::string& productId, PurchaseFailure failure) = 0;
};

class IStore {
 public:
  virtual ~IStore() = default;
  // Starts the store for `products`; the listener (not owned) hears the
  // result and every purchase until SetListener(nullptr).
  virtual void Initialize(const std::vector<StoreProduct>& products, IStoreListener* listener) = 0;
  virtual void SetListener(IStoreListener* listener) = 0;
  virtual bool IsInitialized() const = 0;
  // Asks the player to buy `productId`; one purchase at a time.
  virtual void Purchase(const std::string& productId) = 0;
};

}  // namespace zelmora::platform
