/*
 * Stands in for both ad networks: calls are recorded in public fields, and a test sets readiness
 * and triggers reports through the same objects. An ad has to be ready or loaded before Show,
 * which uses that state up. Reports then come either at once, from Finish, EarnReward and the
 * Close functions, or from a task that Show posts when an automatic result is set. The ad-unit
 * objects keep no state of their own; they work on TestUnitAd records shared with the network.
 */
#include "ads/test_ad_networks.h"

#include <algorithm>

#include "engine/app_context.h"

namespace zelmora {

void TestPlacementNetwork::Finish(const std::string& placementId,
                                  platform::PlacementResult result) {
  // A listener may add or remove listeners while it is being told. The loop runs over a copy, and
  // the lookup in the live list skips those removed meanwhile; one added meanwhile waits for the
  // next report.
  const auto listeners = listeners_;
  for (auto* listener : listeners)
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
      listener->OnPlacementFinished(placementId, result);
}

void TestPlacementNetwork::AddListener(platform::IPlacementAdListener* listener) {
  listeners_.push_back(listener);
}

void TestPlacementNetwork::RemoveListener(platform::IPlacementAdListener* listener) {
  // Removes every entry of this listener, so one that was added twice is gone after a single call.
  std::erase(listeners_, listener);
}

void TestPlacementNetwork::Initialize(const std::string& id, bool test) {
  gameId = id;
  testMode = test;
}

void TestPlacementNetwork::Load(const std::string& placementId) {
  loads.push_back(placementId);
  if (loadInstantly) ready.insert(placementId);
}

void TestPlacementNetwork::Show(const std::string& placementId) {
  // A show without a ready ad leaves no trace: it is neither recorded nor reported.
  if (!ready.count(placementId)) return;
  ready.erase(placementId);
  shown.push_back(placementId);
  if (!autoResult) return;
  // Copied now, so a test that changes `autoResult` before the task runs does not alter this
  // show's report.
  const auto result = *autoResult;
  app_.Post([this, placementId, result] { Finish(placementId, result); });
}

// All interstitials of one network share a single record, so a handler set through a later object
// replaces the earlier one.
class TestInterstitial : public platform::IInterstitialAd {
 public:
  TestInterstitial(TestAdUnitNetwork& network, std::shared_ptr<TestUnitAd> ad)
      : network_(network), ad_(std::move(ad)) {}
  void SetOnClosed(std::function<void()> handler) override { ad_->closed = std::move(handler); }
  void LoadAd(const platform::AdRequest&) override { network_.Load(*ad_); }
  bool IsLoaded() const override { return ad_->loaded; }
  void Show() override { network_.Show(ad_, false); }

 private:
  TestAdUnitNetwork& network_;
  std::shared_ptr<TestUnitAd> ad_;
};

class TestRewardedVideo : public platform::IRewardedVideoAd {
 public:
  TestRewardedVideo(TestAdUnitNetwork& network, std::shared_ptr<TestUnitAd> ad)
      : network_(network), ad_(std::move(ad)) {}
  void SetOnClosed(std::function<void()> handler) override { ad_->closed = std::move(handler); }
  void SetOnRewarded(std::function<void(const platform::AdReward&)> handler) override {
    ad_->rewarded = std::move(handler);
  }
  void LoadAd(const platform::AdRequest&, const std::string& adUnitId) override {
    // The unit id comes with each load, not with the object, so it is recorded here.
    network_.videoUnitIds.push_back(adUnitId);
    network_.Load(*ad_);
  }
  bool IsLoaded() const override { return ad_->loaded; }
  void Show() override { network_.Show(ad_, true); }

 private:
  TestAdUnitNetwork& network_;
  std::shared_ptr<TestUnitAd> ad_;
};

void TestAdUnitNetwork::EarnReward(double amount, const std::string& type) {
  // Calls a copy of the handler, which may therefore replace itself while it runs. CloseVideo and
  // CloseInterstitial do the same.
  if (auto fn = video->rewarded) fn({amount, type});
}

void TestAdUnitNetwork::CloseVideo() {
  if (auto fn = video->closed) fn();
}

void TestAdUnitNetwork::CloseInterstitial() {
  if (auto fn = interstitial->closed) fn();
}

void TestAdUnitNetwork::Initialize(const std::string& id, std::function<void(bool ok)> done) {
  appId = id;
  if (done) app_.Post([done] { done(true); });
}

std::unique_ptr<platform::IInterstitialAd> TestAdUnitNetwork::CreateInterstitial(
    const std::string& adUnitId) {
  interstitialUnitId = adUnitId;
  return std::make_unique<TestInterstitial>(*this, interstitial);
}

platform::IRewardedVideoAd& TestAdUnitNetwork::RewardedVideo() {
  // Made on first use and kept, so later calls return the same object.
  if (!video_object_) video_object_ = std::make_unique<TestRewardedVideo>(*this, video);
  return *video_object_;
}

void TestAdUnitNetwork::Load(TestUnitAd& ad) {
  ++ad.loads;
  if (loadInstantly) ad.loaded = true;
}

void TestAdUnitNetwork::Show(const std::shared_ptr<TestUnitAd>& ad, bool isVideo) {
  if (!ad->loaded) return;
  ad->loaded = false;
  ++ad->shows;
  if (!autoReward) return;
  const bool reward = *autoReward;
  // The task holds the record weakly and drops its report if the record is gone by then.
  std::weak_ptr<TestUnitAd> weak = ad;
  app_.Post([weak, isVideo, reward] {
    auto a = weak.lock();
    if (!a) return;
    // The reward comes before the close, and only for a video; an interstitial just closes,
    // whichever value is set.
    if (isVideo && reward && a->rewarded) a->rewarded({1, "coins"});
    if (a->closed) a->closed();
  });
}

TestAdNetworks InstallTestAdNetworks(engine::AppContext& app) {
  TestAdNetworks networks{std::make_shared<TestPlacementNetwork>(app),
                          std::make_shared<TestAdUnitNetwork>(app)};
  app.Set<platform::IPlacementAdNetwork>(networks.placement);
  app.Set<platform::IAdUnitNetwork>(networks.adUnit);
  return networks;
}

}  // namespace zelmora
