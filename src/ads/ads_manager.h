#pragma once
// Interstitials between games and rewarded videos, through two ad networks
// used side by side: for interstitials the ad-unit network is asked first,
// for rewarded videos the placement network; the other serves when the first
// has nothing ready. Screens only ask whether a rewarded video is ready, ask
// for one with a completion, and ask for an interstitial.
//
// The networks are the device's (app context slots platform::IPlacementAdNetwork
// and platform::IAdUnitNetwork), installed before the manager starts and kept
// for the device's life; a device without them simply has no ads.
//
// Every rewarded video answers its caller exactly once: true when the reward
// was earned, false when the video failed, was skipped or closed early, or
// when no video could be shown at all.

#include <functional>
#include <memory>
#include <string>

#include "core/persistent_singleton.h"
#include "platform/ads.h"

namespace zelmora {

class AdsManager : public PersistentSingleton<AdsManager>, public platform::IPlacementAdListener {
 public:
  using RewardCallback = std::function<void(bool rewarded)>;

  // Test mode of the placement network.
  bool isTesting = false;
  // Ids of the two networks: placeholders of the networks' forms (seven
  // digits; a publisher prefix with "~" or "/" and ten digits).
  std::string placementGameId = "3141592";
  std::string placementIdInterstitial = "video";
  std::string placementIdVideo = "rewardedVideo";
  std::string adUnitAppId = "ca-app-pub-0000000000000000~1000000001";
  std::string adUnitIdVideo = "ca-app-pub-0000000000000000/1000000002";
  std::string adUnitIdInterstitial = "ca-app-pub-0000000000000000/1000000003";

  // Starts both networks and loads the four ads: the placements "video" and
  // "rewardedVideo", the ad-unit interstitial and the ad-unit video.
  void Start() override;
  // Stops listening to the placement network.
  void OnDestroy() override;

  // The placement video is ready, or else the ad-unit video is loaded.
  bool isRewaredVideoReady() const;
  // Shows a rewarded video, placement first; `done` hears the result once. A
  // caller still waiting when another video is asked for hears false first.
  void ShowRewaredVideo(RewardCallback done);
  // Shows an interstitial if one is ready, ad-unit first; otherwise nothing.
  void ShowAds();
  // Starts loading each of the four ads that is not ready.
  void LoadAds();

  // Placement reports: failed is logged; a finished rewarded placement
  // rewards, a failed or skipped one answers false; then everything reloads.
  void OnPlacementFinished(const std::string& placementId,
                           platform::PlacementResult result) override;

  platform::IInterstitialAd* interstitialAd() const { return interstitial_.get(); }
  platform::IRewardedVideoAd* rewardBasedVideo() const { return rewarded_video_; }
  // Whether a caller waits for a rewarded video.
  bool awaitingReward() const { return static_cast<bool>(callback_); }

 private:
  enum class VideoSource { None, Placement, AdUnit };

  void HandleRewardedAdRewarded(const platform::AdReward& reward);
  void HandleRewardedAdClosed();
  // Answers the waiting caller once, if it waits for `source`.
  void Answer(VideoSource source, bool rewarded);

  platform::IPlacementAdNetwork* placement_ = nullptr;
  platform::IAdUnitNetwork* ad_unit_ = nullptr;
  std::unique_ptr<platform::IInterstitialAd> interstitial_;
  platform::IRewardedVideoAd* rewarded_video_ = nullptr;
  RewardCallback callback_;  // callbackOnRewardedVideoAdComplete
  VideoSource showing_ = VideoSource::None;
  bool listening_ = false;
};

}  // namespace zelmora
