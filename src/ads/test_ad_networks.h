#pragma once
// Ad networks for tests and the headless harness: readiness is whatever the
// test sets, every call is recorded, and reports go out when the test says
// (or, with an automatic result set, on the frame after a show).

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ads.h"

namespace zelmora::engine {
class AppContext;
}

namespace zelmora {

class TestPlacementNetwork : public platform::IPlacementAdNetwork {
 public:
  explicit TestPlacementNetwork(engine::AppContext& app) : app_(app) {}

  // Readiness per placement; a show makes the placement not ready.
  std::set<std::string> ready;
  // Load makes the placement ready at once.
  bool loadInstantly = false;
  // Set: every show reports this result on the next frame.
  std::optional<platform::PlacementResult> autoResult;

  std::vector<std::string> shown;
  std::vector<std::string> loads;
  std::string gameId;
  bool testMode = false;

  // Reports the end of a shown ad to the listeners now.
  void Finish(const std::string& placementId, platform::PlacementResult result);
  size_t listenerCount() const { return listeners_.size(); }

  void AddListener(platform::IPlacementAdListener* listener) override;
  void RemoveListener(platform::IPlacementAdListener* listener) override;
  void Initialize(const std::string& id, bool test) override;
  bool IsReady(const std::string& placementId) const override {
    return ready.count(placementId) > 0;
  }
  void Load(const std::string& placementId) override;
  void Show(const std::string& placementId) override;

 private:
  engine::AppContext& app_;
  std::vector<platform::IPlacementAdListener*> listeners_;
};

// One recorded ad object of the ad-unit double.
struct TestUnitAd {
  bool loaded = false;
  int loads = 0;
  int shows = 0;
  std::function<void()> closed;
  std::function<void(const platform::AdReward&)> rewarded;
};

class TestAdUnitNetwork : public platform::IAdUnitNetwork {
 public:
  explicit TestAdUnitNetwork(engine::AppContext& app) : app_(app) {}

  // LoadAd makes the ad loaded at once.
  bool loadInstantly = false;
  // Set: a shown video reports on the next frame, rewarded (true: reward
  // then closed) or closed early (false); a shown interstitial closes.
  std::optional<bool> autoReward;

  std::shared_ptr<TestUnitAd> interstitial = std::make_shared<TestUnitAd>();
  std::shared_ptr<TestUnitAd> video = std::make_shared<TestUnitAd>();
  std::string appId;
  std::vector<std::string> videoUnitIds;  // the unit id of every video load

  // Reports now, as the network would after a shown ad.
  void EarnReward(double amount = 1, const std::string& type = "coins");
  void CloseVideo();
  void CloseInterstitial();

  void Initialize(const std::string& id, std::function<void(bool ok)> done) override;
  std::unique_ptr<platform::IInterstitialAd> CreateInterstitial(
      const std::string& adUnitId) override;
  platform::IRewardedVideoAd& RewardedVideo() override;

  // The unit id the interstitial was created for.
  std::string interstitialUnitId;

 private:
  friend class TestRewardedVideo;
  friend class TestInterstitial;
  void Load(TestUnitAd& ad);
  void Show(const std::shared_ptr<TestUnitAd>& ad, bool isVideo);

  engine::AppContext& app_;
  std::unique_ptr<platform::IRewardedVideoAd> video_object_;
};

struct TestAdNetworks {
  std::shared_ptr<TestPlacementNetwork> placement;
  std::shared_ptr<TestAdUnitNetwork> adUnit;
};

// Installs both doubles on `app`; call before the ads manager starts.
TestAdNetworks InstallTestAdNetworks(engine::AppContext& app);

}  // namespace zelmora
