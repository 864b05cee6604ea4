/*
 * Plays the part of a store by asking the player in a dialog and then fetching a signed receipt
 * from the backend. Purchase checks the request and either refuses it, completes it at once under
 * autoConfirm, or opens the dialog; these paths end in Finish, which reports to the listener.
 * Callbacks that may run later hold a weak pointer to life_, so they can tell whether the store
 * still exists.
 */
#include "progress/rewards/local_test_store.h"

#include <algorithm>

#include "engine/app_context.h"
#include "engine/log.h"
#include "platform/backend.h"
#include "screens/popup_style.h"

namespace zelmora {

namespace {

// The order of creation matters: title, banner and message match the three strings Purchase passes
// to SetTexts, and Confirm and Cancel are buttons 0 and 1 there.
void BuildDialog(engine::SceneObject& root, engine::Popup& popup) {
  constexpr float kHeight = 520;
  engine::SceneObject& panel = AddPopupPanel(root, kHeight);
  AddPopupTitle(panel, popup, "Test Store", true);
  engine::Label& banner = AddPopupMessage(panel, popup, -110, 60);
  banner.bold = true;
  AddPopupMessage(panel, popup, 10, 150);
  AddPopupButton(panel, popup, "Confirm", kPopupGreen, {-135, kHeight / 2 - 85}, 240);
  AddPopupButton(panel, popup, "Cancel", kPopupOrange, {135, kHeight / 2 - 85}, 240);
}

}  // namespace

LocalTestStore::LocalTestStore(engine::AppContext& app) : app_(app) {
  // The popup is registered by name with the app, so another store created on the same app reuses
  // it.
  if (!app_.views().HasPopup(kDialogName)) app_.views().RegisterPopup(kDialogName, BuildDialog);
}

void LocalTestStore::Initialize(const std::vector<platform::StoreProduct>& products,
                                platform::IStoreListener* listener) {
  products_ = products;
  listener_ = listener;
  // Set at once, while the listener hears of it later; a purchase made in between is already
  // accepted.
  initialized_ = true;
  // The posted function may run after the store is destroyed, when `this` must not be touched. The
  // expiry test therefore comes before listener_ is read, and listener_ is read at that moment, so
  // a listener detached meanwhile is not called.
  std::weak_ptr<const char> life = life_;
  app_.Post([this, life] {
    if (!life.expired() && listener_)
      listener_->OnStoreInitialized(true, "local test store, no payments");
  });
}

void LocalTestStore::Purchase(const std::string& productId) {
  if (!pending_.empty() && !dialog_) {
    // The dialog went away without an answer (its scene was reloaded).
    Finish(pending_, false, platform::PurchaseFailure::Cancelled);
  }
  if (!initialized_) return Finish(productId, false, platform::PurchaseFailure::NotInitialized);
  const auto product = std::find_if(products_.begin(), products_.end(),
                                    [&](const auto& p) { return p.id == productId; });
  if (product == products_.end())
    return Finish(productId, false, platform::PurchaseFailure::UnknownProduct);
  if (!pending_.empty())
    return Finish(productId, false, platform::PurchaseFailure::PurchaseInProgress);
  // Comes after the checks, so unattended runs still get refusals for a store not initialized or
  // an unknown product.
  if (autoConfirm) return Finish(productId, true, {});

  // Set before the popup is fetched, so that Finish clears it again if there is no popup to show.
  pending_ = productId;
  engine::Popup* popup = app_.views().GetPopup(kDialogName);
  if (!popup) return Finish(productId, false, platform::PurchaseFailure::Declined);
  popup->SetTexts({"Test Store", "TEST PURCHASE - NO MONEY IS CHARGED",
                   "Get " + product->title + " for " + product->price +
                       "? This store is for testing: nothing is paid, the coins are free."});
  std::weak_ptr<const char> life = life_;
  // The id is captured by value because the caller's string may be gone by the time a button is
  // pressed.
  popup->SetButtonCallback(0, [this, life, productId] {
    if (!life.expired()) Finish(productId, true, {});
  });
  popup->SetButtonCallback(1, [this, life, productId] {
    if (!life.expired()) Finish(productId, false, platform::PurchaseFailure::Cancelled);
  });
  dialog_ = popup;
  popup->Show();
}

void LocalTestStore::Finish(const std::string& productId, bool bought,
                            platform::PurchaseFailure failure) {
  if (productId == pending_) {
    pending_.clear();
    dialog_ = nullptr;
  }
  engine::LogInfo("Test store: " + productId +
                  (bought ? " handed over, nothing charged" : " not bought"));
  std::weak_ptr<const char> life = life_;
  if (!bought) {
    // Posted rather than called directly, so the listener is not entered while the caller is still
    // inside Purchase.
    app_.Post([this, life, productId, failure] {
      if (!life.expired() && listener_) listener_->OnPurchaseFailed(productId, failure);
    });
    return;
  }
  // The receipt is signed by the test store's side on the game's server,
  // which alone holds its key.
  platform::Backend* backend = app_.Get<platform::Backend>();
  // Without a receipt nothing can be claimed, so a confirmed purchase is reported as declined.
  if (!backend) {
    engine::LogError("Test store: no backend to sign the receipt of " + productId);
    app_.Post([this, life, productId] {
      if (!life.expired() && listener_)
        listener_->OnPurchaseFailed(productId, platform::PurchaseFailure::Declined);
    });
    return;
  }
  // Completion is reported only once the receipt has arrived; a backend error turns the confirmed
  // purchase into a declined one.
  backend->IssueRewardProof(
      {platform::RewardProofKind::StoreReceipt, productId},
      [this, life, productId](const std::string& receipt) {
        if (!life.expired() && listener_) listener_->OnPurchaseCompleted(productId, receipt);
      },
      [this, life, productId](const platform::BackendError& error) {
        engine::LogError("Test store: no receipt for " + productId + ": " + error.message);
        if (!life.expired() && listener_)
          listener_->OnPurchaseFailed(productId, platform::PurchaseFailure::Declined);
      });
}

// The caller gets the same store the app uses, so setting autoConfirm on the returned pointer
// takes effect for the game's purchases.
std::shared_ptr<LocalTestStore> InstallLocalTestStore(engine::AppContext& app) {
  auto store = std::make_shared<LocalTestStore>(app);
  app.Set<platform::IStore>(store);
  return store;
}

}  // namespace zelmora
