/*
 * Keeps ads loaded from two networks and turns their reports into one answer for whoever asked for
 * a rewarded video. ShowRewaredVideo stores the caller in callback_ and notes in showing_ which
 * network plays. Reports come back through OnPlacementFinished or the two HandleRewardedAd methods
 * to Answer, which lets through only the source named in showing_. Each report ends in LoadAds, so
 * a shown ad is replaced for the next request. Start has to run first, as it fetches the networks
 * and registers for their reports.
 */
#include "ads/ads_manager.h"

#include <sstream>

#include "engine/log.h"

namespace zelmora {

void AdsManager::Start() {
  isTesting = false;
  placement_ = app().Get<platform::IPlacementAdNetwork>();
  ad_unit_ = app().Get<platform::IAdUnitNetwork>();
  if (!placement_ && !ad_unit_) engine::LogWarning("No ad networks on this device");

  if (placement_) {
    // Listening begins before Initialize, so no report can arrive while this manager is still
    // unregistered.
    placement_->AddListener(this);
    listening_ = true;
    placement_->Initialize(placementGameId, isTesting);
  }
  if (ad_unit_) {
    ad_unit_->Initialize(adUnitAppId, [](bool ok) {
      engine::LogInfo(std::string("Ad-unit network initialised: ") + (ok ? "ok" : "failed"));
    });
    // The handlers may be called long after Start, so they hold a Ref and test it before each use.
    engine::Ref<AdsManager> self(this);
    interstitial_ = ad_unit_->CreateInterstitial(adUnitIdInterstitial);
    interstitial_->SetOnClosed([self] {
      if (self) self->LoadAds();
    });
    interstitial_->LoadAd({});
    rewarded_video_ = &ad_unit_->RewardedVideo();
    rewarded_video_->SetOnClosed([self] {
      if (self) self->HandleRewardedAdClosed();
    });
    rewarded_video_->SetOnRewarded([self](const platform::AdReward& reward) {
      if (self) self->HandleRewardedAdRewarded(reward);
    });
    rewarded_video_->LoadAd({}, adUnitIdVideo);
  }
  // Without a placement network the two ad-unit loads requested above are enough.
  if (placement_) LoadAds();
}

void AdsManager::OnDestroy() {
  if (placement_ && listening_) placement_->RemoveListener(this);
  listening_ = false;
  // The video belongs to the network and lives on after this manager, so its handlers are emptied
  // here.
  if (rewarded_video_) {
    rewarded_video_->SetOnClosed({});
    rewarded_video_->SetOnRewarded({});
  }
}

bool AdsManager::isRewaredVideoReady() const {
  if (placement_ && placement_->IsReady(placementIdVideo)) return true;
  return rewarded_video_ && rewarded_video_->IsLoaded();
}

void AdsManager::ShowRewaredVideo(RewardCallback done) {
  // One caller waits at a time; an earlier one would otherwise never hear.
  Answer(showing_, false);
  callback_ = std::move(done);
  if (placement_ && placement_->IsReady(placementIdVideo)) {
    showing_ = VideoSource::Placement;
    placement_->Show(placementIdVideo);
  } else if (rewarded_video_ && rewarded_video_->IsLoaded()) {
    showing_ = VideoSource::AdUnit;
    rewarded_video_->Show();
  } else {
    engine::LogWarning("No rewarded video ready");
    showing_ = VideoSource::None;
    // Posted, so done does not run inside this call. If a second request starts a placement video
    // before the post runs, None no longer matches showing_ and the new caller keeps waiting for
    // its own result.
    engine::Ref<AdsManager> self(this);
    app().Post([self] {
      if (self) self->Answer(VideoSource::None, false);
    });
  }
}

void AdsManager::ShowAds() {
  if (interstitial_ && interstitial_->IsLoaded()) {
    interstitial_->Show();
  } else if (placement_ && placement_->IsReady(placementIdInterstitial)) {
    placement_->Show(placementIdInterstitial);
  }
}

void AdsManager::LoadAds() {
  if (placement_) {
    if (!placement_->IsReady(placementIdVideo)) placement_->Load(placementIdVideo);
    if (!placement_->IsReady(placementIdInterstitial)) placement_->Load(placementIdInterstitial);
  }
  if (rewarded_video_ && !rewarded_video_->IsLoaded()) rewarded_video_->LoadAd({}, adUnitIdVideo);
  if (interstitial_ && !interstitial_->IsLoaded()) interstitial_->LoadAd({});
}

void AdsManager::OnPlacementFinished(const std::string& placementId,
                                     platform::PlacementResult result) {
  // Interstitials report here too; they cause a reload but must not answer the waiting caller.
  const bool video = placementId == placementIdVideo;
  switch (result) {
    case platform::PlacementResult::Failed:
      engine::LogWarning("The ad did not finish due to an error.");
      if (video) Answer(VideoSource::Placement, false);
      break;
    case platform::PlacementResult::Skipped:
      if (video) Answer(VideoSource::Placement, false);
      break;
    case platform::PlacementResult::Finished:
      if (video) Answer(VideoSource::Placement, true);
      break;
  }
  LoadAds();
}

void AdsManager::HandleRewardedAdRewarded(const platform::AdReward& reward) {
  std::ostringstream line;
  line << "HandleRewardedAdRewarded event received for " << reward.amount << " " << reward.type;
  engine::LogInfo(line.str());
  Answer(VideoSource::AdUnit, true);
  LoadAds();
}

void AdsManager::HandleRewardedAdClosed() {
  // Closed without the reward report: the video was not watched to the end.
  Answer(VideoSource::AdUnit, false);
  LoadAds();
}

void AdsManager::Answer(VideoSource source, bool rewarded) {
  if (!callback_ || source != showing_) return;
  // callback_ is emptied before done runs, because done may ask for another video and store a new
  // callback, which clearing afterwards would wipe. It also means the closing report after a
  // reward finds nobody left to answer false.
  RewardCallback done = std::move(callback_);
  callback_ = {};
  showing_ = VideoSource::None;
  done(rewarded);
}

}  // namespace zelmora
