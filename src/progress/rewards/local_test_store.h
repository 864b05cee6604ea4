#pragma once
// A store service that sells nothing for real: each purchase opens a
// confirmation dialog ("TestStorePurchase") that says plainly that it is a
// test store and no money is charged; confirming hands the product over,
// cancelling reports a cancelled purchase. Results are posted to the
// device's next frame. With `autoConfirm` (unattended runs) no dialog opens
// and every purchase completes.

#include <memory>
#include <string>
#include <vector>

#include "engine/ref.h"
#include "engine/views.h"
#include "platform/store.h"

namespace zelmora::engine {
class AppContext;
}

namespace zelmora {

class LocalTestStore : public platform::IStore {
 public:
  explicit LocalTestStore(engine::AppContext& app);

  bool autoConfirm = false;

  void Initialize(const std::vector<platform::StoreProduct>& products,
                  platform::IStoreListener* listener) override;
  void SetListener(platform::IStoreListener* listener) override { listener_ = listener; }
  bool IsInitialized() const override { return initialized_; }
  void Purchase(const std::string& productId) override;

  // The open confirmation dialog, or null.
  engine::Popup* dialog() const { return dialog_.get(); }

  static constexpr const char* kDialogName = "TestStorePurchase";

 private:
  void Finish(const std::string& productId, bool bought, platform::PurchaseFailure failure);

  engine::AppContext& app_;
  platform::IStoreListener* listener_ = nullptr;
  std::vector<platform::StoreProduct> products_;
  bool initialized_ = false;
  std::string pending_;
  engine::Ref<engine::Popup> dialog_;
  std::shared_ptr<const char> life_ = std::make_shared<const char>(0);
};

// Installs a LocalTestStore as the device's store; call before the IAP
// manager starts.
std::shared_ptr<LocalTestStore> InstallLocalTestStore(engine::AppContext& app);

}  // namespace zelmora
