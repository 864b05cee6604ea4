#pragma once
// The local ad networks: a placement network and an ad-unit network of the
// two shapes the ads manager expects, serving the game's own house ads. No
// outside service is reached. An ad becomes ready a short, seeded while
// after it was asked to load, and is shown by a HouseAdPresenter (the
// full-screen ad view unless another is given). Reports are posted to the
// device's next frame.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ads/house_ad_view.h"
#include "engine/random.h"
#include "platform/ads.h"

namespace zelmora::engine {
class AppContext;
}

namespace zelmora {

struct HouseAdOptions {
  uint64_t seed = 7;
  // Load times are drawn uniformly from this range, in real seconds.
  float minLoadSeconds = 0.5f;
  float maxLoadSeconds = 2.0f;
  // Placements shown as rewarded videos; all others are interstitials.
  std::set<std::string> rewardedPlacements{"rewardedVideo"};
};

// One ad's readiness: idle, loading (until a due time) or ready.
struct HouseAdSlot;

class HousePlacementNetwork : public platform::IPlacementAdNetwork {
 public:
  HousePlacementNetwork(engine::AppContext& app, std::shared_ptr<HouseAdPresenter> presenter,
                        HouseAdOptions options = {});
  ~HousePlacementNetwork() override;

  void AddListener(platform::IPlacementAdListener* listener) override;
  void RemoveListener(platform::IPlacementAdListener* listener) override;
  void Initialize(const std::string& gameId, bool testMode) override;
  bool IsReady(const std::string& placementId) const override;
  void Load(const std::string& placementId) override;
  void Show(const std::string& placementId) override;

 private:
  void Report(const std::string& placementId, platform::PlacementResult result);

  engine::AppContext& app_;
  std::shared_ptr<HouseAdPresenter> presenter_;
  HouseAdOptions options_;
  engine::Random random_;
  std::map<std::string, std::shared_ptr<HouseAdSlot>> slots_;
  std::vector<platform::IPlacementAdListener*> listeners_;
  std::shared_ptr<const char> life_ = std::make_shared<const char>(0);
  bool initialized_ = false;
};

class HouseAdUnitNetwork : public platform::IAdUnitNetwork {
 public:
  HouseAdUnitNetwork(engine::AppContext& app, std::shared_ptr<HouseAdPresenter> presenter,
                     HouseAdOptions options = {});
  ~HouseAdUnitNetwork() override;

  void Initialize(const std::string& appId, std::function<void(bool ok)> done) override;
  std::unique_ptr<platform::IInterstitialAd> CreateInterstitial(
      const std::string& adUnitId) override;
  platform::IRewardedVideoAd& RewardedVideo() override;

  // Shared by the network's ad objects.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<platform::IRewardedVideoAd> video_;
};

struct HouseAdNetworks {
  std::shared_ptr<HousePlacementNetwork> placement;
  std::shared_ptr<HouseAdUnitNetwork> adUnit;
};

// Installs both house networks on `app` (its IPlacementAdNetwork and
// IAdUnitNetwork slots), presenting with the full-screen ad view unless
// `presenter` is given. Call before the ads manager starts.
HouseAdNetworks InstallHouseAdNetworks(engine::AppContext& app, HouseAdOptions options = {},
                                       std::shared_ptr<HouseAdPresenter> presenter = nullptr);

}  // namespace zelmora
