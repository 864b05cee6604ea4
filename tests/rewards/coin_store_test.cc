/*
 * Drives coin pack purchases from the buy call through the local test store's dialog and receipt
 * to the server's credit. The fixture installs the store and steps two frames before a test can
 * buy; after that a purchase needs a button press, or autoConfirm, and some frames to run before
 * its coins arrive. The tests compare the device's wallet with the server's balance and read the
 * popups and the log to see why a purchase credited nothing.
 */
#include "progress/rewards/iap_manager.h"
#include "progress/rewards/local_test_store.h"
#include "reward_fixture.h"

namespace zelmora {
namespace {

using testing::RewardFixture;

struct CoinStoreTest : RewardFixture {
  std::shared_ptr<LocalTestStore> store = InstallLocalTestStore(device.app());
  IAPManager* iap = nullptr;

  CoinStoreTest() {
    iap = &IAPManager::Instance();
    // Tests buy by position in this list: index 0 is the 5000 coins for 100 Rs., index 1 the 15000
    // for 250.
    iap->products = {{"zelmora.coins.5000", 5000, 100}, {"zelmora.coins.15000", 15000, 250}};
    device.Step(kFrame);  // the manager starts the store
    device.Step(kFrame);  // the store reports it is ready
  }
};

TEST_F(CoinStoreTest, AConfirmedTestPurchaseCreditsThePackAndSaysSo) {
  ASSERT_TRUE(store->IsInitialized());
  iap->BuyProductConsume(0);
  engine::Popup* dialog = Popup(LocalTestStore::kDialogName);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->text(1), "TEST PURCHASE - NO MONEY IS CHARGED");
  EXPECT_NE(dialog->text(2).find("5000 Coins for 100 Rs."), std::string::npos);
  EXPECT_NE(dialog->text(2).find("nothing is paid"), std::string::npos);
  // Opening the dialog credits nothing; the wallet keeps its 1000 until the purchase is confirmed.
  EXPECT_EQ(coins(), 1000);

  dialog->buttons[0]->Press();
  Run(0.2);  // the receipt, then the server's credit
  EXPECT_EQ(coins(), 6000);
  EXPECT_EQ(server->Balance(), 6000);
  // The device pushes no balance of its own: the 5000 on top of the 1000 come from the server's
  // credit.
  EXPECT_TRUE(backend->Pushed("Coins").empty());
  engine::Popup* done = Popup("PopupBtn1");
  ASSERT_TRUE(done);
  EXPECT_EQ(done->text(0), "Purchase Completed");
  EXPECT_EQ(done->text(1), "Thank you for purchasing, 5000 Coins have been added to your wallet.");
}

TEST_F(CoinStoreTest, CancelledBadAndOverlappingPurchasesCreditNothing) {
  iap->BuyProductConsume(1);
  iap->BuyProductConsume(0);  // one purchase at a time
  device.Step(kFrame);
  EXPECT_TRUE(Logged("Purchase of zelmora.coins.5000 failed: another purchase is under way"));
  // The refused second purchase leaves the first one's dialog in place, so this button cancels the
  // 15000 pack.
  Popup(LocalTestStore::kDialogName)->buttons[1]->Press();
  device.Step(kFrame);
  EXPECT_TRUE(Logged("Purchase of zelmora.coins.15000 failed: cancelled"));

  // With two packs the valid indexes are 0 and 1, so these fall just past each end.
  iap->BuyProductConsume(2);
  iap->BuyProductConsume(-1);
  EXPECT_TRUE(Logged("No coin pack at index 2"));
  iap->OnPurchaseCompleted("zelmora.coins.unknown", "receipt");
  EXPECT_TRUE(Logged("Purchase of an unknown product: zelmora.coins.unknown"));
  Run(0.3);
  EXPECT_EQ(coins(), 1000);
  EXPECT_EQ(Popup("PopupBtn1"), nullptr);

  // A dialog torn down unanswered does not block the next purchase.
  iap->BuyProductConsume(0);
  store->dialog()->sceneObject().Destroy();
  device.Step(kFrame);
  store->autoConfirm = true;
  iap->BuyProductConsume(0);
  Run(0.2);
  EXPECT_EQ(coins(), 6000);
}

TEST_F(CoinStoreTest, AReceiptIsCreditedOnceAndAForgedOneNever) {
  store->autoConfirm = true;
  iap->BuyProductConsume(0);
  Run(0.2);
  ASSERT_EQ(coins(), 6000);
  ASSERT_FALSE(backend->claims.empty());
  // Reuses the receipt the backend was really sent, so the first case below fails for being
  // repeated and not for its form.
  const std::string receipt = backend->claims.back().receipt;
  struct Case {
    const char* name;
    std::string receipt;
    const char* message;
  };
  const std::vector<Case> cases{
      {"the same receipt again", receipt, "This reward was paid already."},
      {"a receipt altered", receipt.substr(0, receipt.size() - 2) + "xx",
       "The store's receipt was refused: bad token signature."},
      {"no receipt", "", "The store's receipt was refused: malformed token."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reports the completion directly, without the store, so each receipt reaches the claim just
    // as written in the case.
    iap->OnPurchaseCompleted("zelmora.coins.5000", c.receipt);
    Run(0.2);
    EXPECT_EQ(coins(), 6000);
    EXPECT_EQ(server->Balance(), 6000);
    engine::Popup* popup = Popup("PopupBtn1");
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->text(1), c.message);
    popup->buttons[0]->Press();
    Run(0.3);
  }
}

// Uses a bare device instead of the fixture, so no store is ever installed.
TEST(CoinStoreWithoutStore, BuysNothing) {
  engine::headless::HeadlessDevice device;
  engine::AppContext::Scope scope(device.app());
  IAPManager& iap = IAPManager::Instance();
  iap.products = {{"zelmora.coins.5000", 5000, 100}};
  device.Step(1.0 / 30);
  iap.BuyProductConsume(0);
  EXPECT_TRUE(device.app().log().capture().Contains("The store is not ready; nothing bought"));
  EXPECT_EQ(IAPManager::PriceText(100), "100 Rs.");
}

}  // namespace
}  // namespace zelmora
