#pragma once
// The two kinds of ad network the game shows ads through.
//
// The placement network: one game id and named placements; an ad is shown by
// placement name once the placement is ready, and every listener hears how
// each shown ad ended (failed, skipped, finished) with the placement's name.
//
// The ad-unit network: one app id and one unit id per ad; an interstitial
// object and the network's single rewarded-video object each load an ad with
// a default request and report that the ad was closed and, for the video, that
// the reward was earned.
//
// Every report arrives later on the device's main thread, never inside the
// call that caused it. Showing an ad that is not ready does nothing.

#include <functional>
#include <memory>
#include <string>

namespace zelmora::platform {

enum class PlacementResult { Failed, Skipped, Finished };

class IPlacementAdListener {
 public:
  virtual ~IPlacementAdListener() = default;
  // A shown ad of `placementId` ended with `result`.
  virtual void OnPlacementFinished(const std::string& placementId, PlacementResult result) = 0;
};

class IPlacementAdNetwork {
 public:
  virtual ~IPlacementAdNetwork() = default;
  // Listeners are not owned; a listener removes itself before it goes away.
  virtual void AddListener(IPlacementAdListener* listener) = 0;
  virtual void RemoveListener(IPlacementAdListener* listener) = 0;
  // Starts the network for `gameId`; `testMode` serves test ads only.
  virtual void Initialize(const std::string& gameId, bool testMode) = 0;
  virtual bool IsReady(const std::string& placementId) const = 0;
  // Starts loading the placement's next ad; a placement that is ready or
  // loading is left alone.
  virtual void Load(const std::string& placementId) = 0;
  // Shows the placement's ready ad; its end reaches the listeners.
  virtual void Show(const std::string& placementId) = 0;
};

// A request without targeting.
struct AdRequest {};

// What the ad-unit network says a watched video earned.
struct AdReward {
  double amount = 0;
  std::string type;
};

class IInterstitialAd {
 public:
  virtual ~IInterstitialAd() = default;
  virtual void SetOnClosed(std::function<void()> handler) = 0;
  // Starts loading an ad; ignored while one is loaded or loading.
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
};

class IRewardedVideoAd {
 public:
  virtual ~IRewardedVideoAd() = default;
  virtual void SetOnClosed(std::function<void()> handler) = 0;
  // Runs before the closed report of a video watched to the end.
  virtual void SetOnRewarded(std::function<void(const AdReward&)> handler) = 0;
  // Starts loading an ad of `adUnitId`; ignored while one is loaded or loading.
  virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
};

class IAdUnitNetwork {
 public:
  virtual ~IAdUnitNetwork() = default;
  // Starts the network for `appId`; `done` hears whether it started.
  virtual void Initialize(const std::string& appId, std::function<void(bool ok)> done) = 0;
  // A new interstitial object for `adUnitId`, owned by the caller.
  virtual std::unique_ptr<IInterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
  // The network's one rewarded-video object, owned by the network.
  virtual IRewardedVideoAd& RewardedVideo() = 0;
};

}  // namespace zelmora::platform
