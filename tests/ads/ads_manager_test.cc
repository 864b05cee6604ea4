/*
 * Drives the ad manager on a headless device with two scripted networks, and checks which network
 * is asked, what gets reloaded and what the caller of a rewarded video hears. The shared fixture
 * installs the networks, fetches the manager and steps one frame; a test then sets readiness,
 * makes a request and plays the network's part by reporting a finish, a reward or a close. Answers
 * collect in arrival order and are compared as whole vectors, so a missing callback fails just
 * like a doubled one.
 */
#include <gtest/gtest.h>

#include "ads/ads_manager.h"
#include "ads/test_ad_networks.h"
#include "engine/headless/headless_device.h"

namespace zelmora {
namespace {

using engine::AppContext;
using engine::headless::HeadlessDevice;
using platform::PlacementResult;

constexpr double kFrame = 1.0 / 30;

// Members are built in declaration order and destroyed in reverse, so the scope and networks
// appear after the device they take and go before it. The constructor body fetches the manager
// once all of them exist.
struct AdsManagerTest : ::testing::Test {
  HeadlessDevice device;
  AppContext::Scope scope{device.app()};
  TestAdNetworks networks = InstallTestAdNetworks(device.app());
  AdsManager* ads = nullptr;
  std::vector<bool> answers;

  AdsManagerTest() {
    ads = &AdsManager::Instance();
    device.Step(kFrame);  // the manager starts
  }
  TestPlacementNetwork& placement() { return *networks.placement; }
  TestAdUnitNetwork& adUnit() { return *networks.adUnit; }
  void Ask() {
    ads->ShowRewaredVideo([this](bool rewarded) { answers.push_back(rewarded); });
  }
};

TEST_F(AdsManagerTest, StartsBothNetworksWithTheirIdsAndLoadsAllFourAds) {
  EXPECT_EQ(placement().gameId, ads->placementGameId);
  EXPECT_FALSE(placement().testMode);
  EXPECT_EQ(placement().listenerCount(), 1u);
  EXPECT_EQ(adUnit().appId, ads->adUnitAppId);
  EXPECT_EQ(adUnit().interstitialUnitId, ads->adUnitIdInterstitial);
  ASSERT_FALSE(adUnit().videoUnitIds.empty());
  EXPECT_EQ(adUnit().videoUnitIds.front(), ads->adUnitIdVideo);
  EXPECT_GE(adUnit().interstitial->loads, 1);
  EXPECT_NE(std::find(placement().loads.begin(), placement().loads.end(), "video"),
            placement().loads.end());
  EXPECT_NE(std::find(placement().loads.begin(), placement().loads.end(), "rewardedVideo"),
            placement().loads.end());
  EXPECT_FALSE(ads->isRewaredVideoReady());

  // Destroying the manager's object must also unregister its listener: the count goes from 1 to 0
  // after a frame. The ads pointer is not used past this point.
  ads->sceneObject().Destroy();
  device.Step(kFrame);
  EXPECT_EQ(placement().listenerCount(), 0u);
}

TEST_F(AdsManagerTest, InterstitialsAskTheAdUnitNetworkFirst) {
  ads->ShowAds();  // nothing ready: nothing shown
  EXPECT_TRUE(placement().shown.empty());
  EXPECT_EQ(adUnit().interstitial->shows, 0);

  placement().ready.insert("video");
  ads->ShowAds();
  EXPECT_EQ(placement().shown, (std::vector<std::string>{"video"}));

  // Inserted again so that the placement is ready whether or not the previous show used it up.
  // With both networks ready, the order of asking decides.
  placement().ready.insert("video");
  adUnit().interstitial->loaded = true;
  ads->ShowAds();
  EXPECT_EQ(adUnit().interstitial->shows, 1);
  // The list keeps earlier shows, so a size of 1 means the second request added nothing here.
  EXPECT_EQ(placement().shown.size(), 1u);
  EXPECT_TRUE(placement().IsReady("video"));
}

TEST_F(AdsManagerTest, RewardedVideosAskThePlacementNetworkFirst) {
  adUnit().video->loaded = true;
  EXPECT_TRUE(ads->isRewaredVideoReady());
  placement().ready.insert("rewardedVideo");
  Ask();
  EXPECT_EQ(placement().shown, (std::vector<std::string>{"rewardedVideo"}));
  EXPECT_EQ(adUnit().video->shows, 0);
  placement().Finish("rewardedVideo", PlacementResult::Finished);

  // Only the ad-unit video left.
  EXPECT_TRUE(ads->isRewaredVideoReady());
  // The first show used up the placement's video, so this request falls through to the ad unit.
  // Its answer is the second true in the vector.
  Ask();
  EXPECT_EQ(adUnit().video->shows, 1);
  adUnit().EarnReward(5, "coins");
  adUnit().CloseVideo();
  EXPECT_EQ(answers, (std::vector<bool>{true, true}));
  EXPECT_TRUE(
      device.app().log().capture().Contains("HandleRewardedAdRewarded event received for 5 coins"));
}

TEST_F(AdsManagerTest, EachVideoAnswersItsCallerExactlyOnce) {
  struct Case {
    const char* name;
    std::function<void(AdsManagerTest&)> end;
    bool rewarded;
  };
  const std::vector<Case> cases{
      {"placement finished",
       [](AdsManagerTest& t) { t.placement().Finish("rewardedVideo", PlacementResult::Finished); },
       true},
      {"placement skipped",
       [](AdsManagerTest& t) { t.placement().Finish("rewardedVideo", PlacementResult::Skipped); },
       false},
      {"placement failed",
       [](AdsManagerTest& t) { t.placement().Finish("rewardedVideo", PlacementResult::Failed); },
       false},
      {"ad-unit watched",
       [](AdsManagerTest& t) {
         t.adUnit().EarnReward();
         t.adUnit().CloseVideo();
       },
       true},
      {"ad-unit closed early", [](AdsManagerTest& t) { t.adUnit().CloseVideo(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answers.clear();
    // The row's name picks the network to make ready, so a row that ends through the placement
    // must have a name starting with "placement".
    const bool viaPlacement = std::string(c.name).starts_with("placement");
    if (viaPlacement) {
      placement().ready.insert("rewardedVideo");
    } else {
      // The placement is asked first, so these rows reach the ad unit only because earlier shows
      // used up its rewarded video.
      adUnit().video->loaded = true;
    }
    const size_t loadsBefore = placement().loads.size();
    Ask();
    c.end(*this);
    // Reports after the answer reach nobody.
    placement().Finish("rewardedVideo", PlacementResult::Finished);
    adUnit().EarnReward();
    adUnit().CloseVideo();
    // A frame passes before the check so that an extra answer deferred to the next frame would be
    // caught too.
    device.Step(kFrame);
    EXPECT_EQ(answers, (std::vector<bool>{c.rewarded}));
    // Every report reloads what is not ready.
    EXPECT_GT(placement().loads.size(), loadsBefore);
    EXPECT_FALSE(ads->awaitingReward());
  }
  EXPECT_TRUE(device.app().log().capture().Contains("The ad did not finish due to an error."));
}

TEST_F(AdsManagerTest, AFinishedInterstitialPlacementAnswersNoVideoCaller) {
  adUnit().video->loaded = true;
  Ask();
  // The rewarded request is pending on the ad unit, so a finish for the placement "video" must
  // leave it waiting.
  placement().Finish("video", PlacementResult::Finished);
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(ads->awaitingReward());
}

TEST_F(AdsManagerTest, WithoutAnyVideoTheCallerHearsFalseOnTheNextFrame) {
  Ask();
  // The refusal is not delivered inside the request itself, so a caller can finish its own work
  // before the callback runs.
  EXPECT_TRUE(answers.empty());
  device.Step(kFrame);
  EXPECT_EQ(answers, (std::vector<bool>{false}));
  EXPECT_TRUE(device.app().log().capture().Contains("No rewarded video ready"));
}

TEST_F(AdsManagerTest, ACallerReplacedByANewRequestHearsFalse) {
  placement().ready.insert("rewardedVideo");
  adUnit().video->loaded = true;
  std::vector<bool> first;
  ads->ShowRewaredVideo([&](bool r) { first.push_back(r); });
  Ask();  // the ad-unit video now
  // The false arrives during the second request, with no frame stepped in between.
  EXPECT_EQ(first, (std::vector<bool>{false}));
  // The first video's late report does not reach the second caller.
  placement().Finish("rewardedVideo", PlacementResult::Finished);
  EXPECT_TRUE(answers.empty());
  adUnit().EarnReward();
  // The reward alone answers the caller; no close has been reported yet.
  EXPECT_EQ(answers, (std::vector<bool>{true}));
}

TEST(AdsManagerWithoutNetworks, HasNoAdsAndStillAnswers) {
  HeadlessDevice device;
  AppContext::Scope scope(device.app());
  AdsManager& ads = AdsManager::Instance();
  device.Step(kFrame);
  EXPECT_FALSE(ads.isRewaredVideoReady());
  // No assertion follows these two calls: they pass by returning with no network installed.
  ads.ShowAds();
  ads.LoadAds();
  std::vector<bool> answers;
  ads.ShowRewaredVideo([&](bool r) { answers.push_back(r); });
  device.Step(kFrame);
  EXPECT_EQ(answers, (std::vector<bool>{false}));
}

}  // namespace
}  // namespace zelmora
