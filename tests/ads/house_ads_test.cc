/*
 * Runs the ad manager against the house ad networks in simulated time, checking load delay,
 * countdown, early closing and teardown. Tests advance the device frame by frame, find the ad
 * popup by its path, and tap its close button as a player would.
 */
#include <gtest/gtest.h>

#include "ads/ads_manager.h"
#include "ads/house_ad_networks.h"
#include "engine/headless/headless_device.h"

namespace zelmora {
namespace {

using engine::AppContext;
using engine::headless::HeadlessDevice;

constexpr double kFrame = 1.0 / 30;

struct HouseAdsTest : ::testing::Test {
  HeadlessDevice device;
  AppContext::Scope scope{device.app()};
  HouseAdNetworks networks = InstallHouseAdNetworks(device.app());
  AdsManager* ads = &AdsManager::Instance();
  std::vector<bool> answers;

  // Time moves in whole frames of 1/30 s, so half a second takes about 15 steps and may overshoot
  // slightly. Checks near a time limit therefore leave a margin.
  void Run(double seconds) {
    for (double t = 0; t < seconds; t += kFrame) device.Step(kFrame);
  }
  bool AdShown() { return device.IsShown("PopupLayer/HouseAd"); }
};

TEST_F(HouseAdsTest, AdsBecomeReadyAfterAShortLoadTime) {
  device.Step(kFrame);
  EXPECT_FALSE(ads->isRewaredVideoReady());
  Run(2.1);
  EXPECT_TRUE(ads->isRewaredVideoReady());
  EXPECT_TRUE(networks.placement->IsReady("video"));
  EXPECT_TRUE(ads->interstitialAd()->IsLoaded());
  EXPECT_TRUE(ads->rewardBasedVideo()->IsLoaded());
}

TEST_F(HouseAdsTest, ARewardedVideoRunsTenSecondsAndThenRewards) {
  Run(2.1);
  ads->ShowRewaredVideo([this](bool r) { answers.push_back(r); });
  device.Step(kFrame);
  ASSERT_TRUE(AdShown());
  EXPECT_EQ(device.LabelText("PopupLayer/HouseAd/Countdown"), "Reward in 10 s");
  // With the frame already stepped, this reaches about 9.53 s, just short of ten; the next 0.7 s
  // crosses the limit.
  Run(9.5);
  EXPECT_TRUE(answers.empty());
  Run(0.7);
  EXPECT_EQ(answers, (std::vector<bool>{true}));
  EXPECT_FALSE(AdShown());
  // The placement served it; it loads again.
  EXPECT_FALSE(networks.placement->IsReady("rewardedVideo"));
  Run(2.1);
  EXPECT_TRUE(networks.placement->IsReady("rewardedVideo"));
}

TEST_F(HouseAdsTest, ClosingAVideoEarlyForfeitsTheReward) {
  Run(2.1);
  for (int i = 0; i < 2; ++i) {  // the placement video, then the ad-unit one
    SCOPED_TRACE(i);
    if (i == 1) {
      // Only about 0.2 s has passed since the first video closed, too short for a reload, so the
      // second request must go to the ad unit.
      ASSERT_FALSE(networks.placement->IsReady("rewardedVideo"));
    }
    ads->ShowRewaredVideo([this](bool r) { answers.push_back(r); });
    Run(4);
    ASSERT_TRUE(device.Tap("PopupLayer/HouseAd/Close"));
    Run(0.2);
    EXPECT_FALSE(AdShown());
  }
  EXPECT_EQ(answers, (std::vector<bool>{false, false}));
}

TEST_F(HouseAdsTest, AnInterstitialCanBeClosedOnlyAfterThreeSeconds) {
  Run(2.1);
  ads->ShowAds();
  device.Step(kFrame);
  ASSERT_TRUE(AdShown());
  EXPECT_FALSE(device.Tap("PopupLayer/HouseAd/Close"));
  Run(2.5);
  // About 2.53 s have passed, so the tap is still refused; another 0.6 s makes about 3.13 s.
  EXPECT_FALSE(device.Tap("PopupLayer/HouseAd/Close"));
  Run(0.6);
  EXPECT_TRUE(device.Tap("PopupLayer/HouseAd/Close"));
  device.Step(kFrame);
  EXPECT_FALSE(AdShown());
  // The ad-unit interstitial was shown; the placement one is still ready.
  EXPECT_TRUE(networks.placement->IsReady("video"));
  EXPECT_FALSE(ads->interstitialAd()->IsLoaded());
}

TEST_F(HouseAdsTest, AnAdTornDownWithItsSceneStillAnswers) {
  Run(2.1);
  ads->ShowRewaredVideo([this](bool r) { answers.push_back(r); });
  device.Step(kFrame);
  // Removing the popup directly skips both the countdown and the close button, yet the caller must
  // still get exactly one false.
  device.Find("PopupLayer/HouseAd")->Destroy();
  Run(0.1);
  EXPECT_EQ(answers, (std::vector<bool>{false}));
}

}  // namespace
}  // namespace zelmora
