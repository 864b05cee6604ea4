/*
 * Checks the daily reward calendar alone, then the view on top of it, whose claims are granted by
 * the server. The claim time and day are kept twice, in the device's prefs and in the server's
 * store, and the server's copy decides whether coins are paid. A test moves the clock, lets the
 * calendar or view refresh, presses a button and runs frames until the answer arrives. Coins
 * therefore change only after those frames, while the ready flag follows the device's calendar.
 */
#include "progress/rewards/daily_reward_calendar.h"
#include "progress/rewards/daily_rewards_view.h"
#include "reward_fixture.h"

namespace zelmora {
namespace {

using namespace std::chrono;
using platform::PlacementResult;
using testing::At;
using testing::RewardFixture;

// Day n sits at index n - 1, so day 3 pays 300. The amounts all differ, which lets a coin total
// show which day was paid.
std::vector<platform::DailyReward> Week() {
  std::vector<platform::DailyReward> week;
  for (int coins : {100, 200, 300, 500, 750, 1000, 2500}) week.push_back({"Coins", coins, "coin"});
  return week;
}

struct DailyTest : RewardFixture {
  DailyRewardCalendar* calendar = nullptr;

  DailyTest() {
    calendar = &DailyRewardCalendar::Instance();
    calendar->rewards = Week();
  }
  // Moves the clock without running a frame; the view shows the new time only after a step or
  // UpdateUI.
  void Later(TickDuration by) { UtcClock::Of(device.app()).Advance(by); }
  // Stores a claim of `day` made `ago` before now, here and on the server.
  void Claimed(int day, TickDuration ago) {
    // Both copies must describe the same claim, or the server would refuse what the device offers.
    // The device keeps ticks as text, the server milliseconds counted from its own clock. A
    // negative `ago` puts the claim in the future.
    device.app().prefs().SetString(DailyRewardCalendar::LastClaimTimeKey,
                                   TicksText(UtcClock::Of(device.app()).Now() - ago));
    device.app().prefs().SetInt(DailyRewardCalendar::LastClaimDayKey, day);
    server->Store(
        services::kDailyLastClaimKey,
        std::to_string(server->NowMs() - std::chrono::duration_cast<milliseconds>(ago).count()));
    server->Store(services::kDailyLastDayKey, std::to_string(day));
  }
  // Refreshes first, because the stored claim may have been changed since the last look. The pair
  // is the day that can be claimed, 0 for none, and the last day claimed.
  std::pair<int, int> State() {
    calendar->RefreshRewardsState();
    return {calendar->AvailableReward(), calendar->LastReward()};
  }
};

TEST_F(DailyTest, OneClaimPerDayAndAMissedDayStartsAgain) {
  struct Case {
    const char* name;
    int lastDay;
    TickDuration ago;
    std::pair<int, int> availableAndLast;
  };
  // Less than 24 hours after a claim nothing is available; from 24 up to and including 48 hours
  // the next day is. One second more and the round restarts at day 1 with no last day. Day 7 has
  // no successor, so 30 hours after it day 1 comes again.
  const std::vector<Case> cases{
      {"day 2 claimed an hour ago", 2, hours(1), {0, 2}},
      {"day 2 claimed 23:59:59 ago", 2, hours(24) - seconds(1), {0, 2}},
      {"day 2 claimed a day ago", 2, hours(24), {3, 2}},
      {"day 2 claimed 48 h ago", 2, hours(48), {3, 2}},
      {"day 2 claimed 48 h and a second ago", 2, hours(48) + seconds(1), {1, 0}},
      {"the last day claimed a day ago: a new round", 7, hours(30), {1, 0}},
      {"a claim in the future counts as now", 4, -hours(5), {0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Claimed(c.lastDay, c.ago);
    EXPECT_EQ(State(), c.availableAndLast);
  }
  Claimed(4, -hours(5));
  State();
  // Counted from now, the wait is a full 24 hours, not the 29 that a claim five hours ahead would
  // give.
  EXPECT_EQ(calendar->TimeUntilNextReward(), hours(24));

  calendar->Reset();
  EXPECT_EQ(State(), std::make_pair(1, 0));
  // A stored time that cannot be parsed is logged and treated like no claim at all.
  device.app().prefs().SetString(DailyRewardCalendar::LastClaimTimeKey, "yesterday");
  EXPECT_EQ(State(), std::make_pair(1, 0));
  EXPECT_TRUE(Logged("DailyRewardLastClaimTicks is not a time: yesterday"));
}

TEST_F(DailyTest, AClaimIsStoredAndTheNextDayComesADayLater) {
  std::vector<int> claims;
  calendar->AddClaimListener([&](int day) { claims.push_back(day); });
  calendar->RefreshRewardsState();
  calendar->ClaimPrize();
  calendar->ClaimPrize();  // nothing left today
  // The listener hears day 1 once: the second call finds nothing available and is only logged.
  EXPECT_EQ(claims, (std::vector<int>{1}));
  EXPECT_TRUE(Logged("No daily reward to claim"));
  EXPECT_EQ(device.app().prefs().GetString(DailyRewardCalendar::LastClaimTimeKey),
            TicksText(At(10, 0, 0)));
  Later(hours(23));
  calendar->TickTime();
  EXPECT_EQ(calendar->TimeUntilNextReward(), hours(1));
  // The debug hour adds to the 23 already passed, which makes the 24 that open day 2.
  calendar->AddDebugTime(hours(1));
  EXPECT_EQ(State(), std::make_pair(2, 1));
}

struct DailyViewTest : DailyTest {
  DailyRewardsInterface* daily = nullptr;

  DailyViewTest() {
    // Seven cells, one for each reward of Week(). The frame after it lets the view start before a
    // test uses it.
    daily = &BuildDailyRewardsView(device.app().scene(), 7);
    device.Step(kFrame);
  }
  void Open() {
    daily->canvas->Show();
    device.Step(kFrame);
  }
  // Asks for the whole hierarchy, so a button under a hidden parent counts as not shown.
  bool Shown(engine::Ref<engine::Button>& button) {
    return button->sceneObject().activeInHierarchy();
  }
};

TEST_F(DailyViewTest, ClaimingDayThreeAddsItsCoinsOnceOrTwiceWithAVideo) {
  struct Case {
    std::optional<PlacementResult> video;
    int coins;
    const char* text;
  };
  // From 1000 coins, day 3 adds 300, or 600 when the video was watched to its end. A skipped video
  // still pays the plain 300.
  for (const Case& c : {Case{std::nullopt, 1300, "You got 300 Coins!"},
                        Case{PlacementResult::Finished, 1600, "You got 600 Coins!"},
                        Case{PlacementResult::Skipped, 1300, "You got 300 Coins!"}}) {
    SCOPED_TRACE(c.text);
    // Each pass starts again from 1000 coins and a day 2 claim 25 hours old, since the pass before
    // has paid day 3.
    SetRecord({{"Coins", "1000"}});
    Claimed(2, hours(25));
    Open();
    ASSERT_TRUE(daily->readyToClaim);
    EXPECT_EQ(daily->dailyRewardCells[2]->state(), DailyRewardCell::State::ClaimableNow);
    EXPECT_EQ(daily->dailyRewardCells[1]->state(), DailyRewardCell::State::Claimed);
    EXPECT_EQ(daily->dailyRewardCells[3]->state(), DailyRewardCell::State::NotYetClaimable);
    if (c.video) {
      VideoReady(*c.video);
      // The video became ready after the view was opened, so the view is refreshed before its
      // double button is checked.
      daily->UpdateUI();
      ASSERT_TRUE(daily->buttonDoubleReward->interactable);
      daily->buttonDoubleReward->Press();
    } else {
      daily->buttonClaim->Press();
    }
    EXPECT_EQ(coins(), 1000);  // until the server answers
    Run(0.2);
    EXPECT_EQ(coins(), c.coins);
    EXPECT_EQ(server->Balance(), c.coins);
    EXPECT_EQ(daily->textReward->text, c.text);
    EXPECT_TRUE(daily->panelReward->activeSelf());
    // Closing the reward panel closes the whole view too, so the next pass opens it afresh.
    daily->buttonCloseReward->Press();
    Run(0.3);
    EXPECT_FALSE(daily->canvas->isShown());
  }
}

TEST_F(DailyViewTest, AfterAClaimTheStatusLineCountsDownToTheNextDay) {
  Open();
  EXPECT_EQ(daily->textTimeDue->text, "You can claim your reward!");
  EXPECT_FALSE(daily->buttonDoubleReward->interactable);  // no video ready
  daily->buttonClaim->Press();
  // Drops on the press itself, a frame before the buttons change with the server's answer.
  EXPECT_FALSE(daily->readyToClaim);
  device.Step(kFrame);  // the server's answer
  EXPECT_FALSE(Shown(daily->buttonClaim));
  EXPECT_FALSE(Shown(daily->buttonDoubleReward));
  EXPECT_TRUE(Shown(daily->buttonClose));
  Later(seconds(1));
  device.Step(kFrame);
  EXPECT_EQ(daily->textTimeDue->text, "Come back in 23:59:59 for your next reward");
  // Together with the second above this makes 23:59:59 since the claim, one second short of the
  // next day.
  Later(hours(23) + minutes(59) + seconds(58));
  device.Step(kFrame);
  EXPECT_EQ(daily->textTimeDue->text, "Come back in 00:00:01 for your next reward");
  EXPECT_FALSE(daily->readyToClaim);
  // The ready check also runs while the view is hidden (the main menu's badge).
  daily->canvas->Hide();
  Run(0.3);
  Later(seconds(1));
  device.Step(kFrame);
  // The last second completes the 24 hours, and day 2, the cell at index 1, becomes claimable.
  EXPECT_TRUE(daily->readyToClaim);
  EXPECT_EQ(daily->dailyRewardCells[1]->state(), DailyRewardCell::State::ClaimableNow);
}

TEST_F(DailyViewTest, ADoubledRewardIsUsedForOneGrantOnly) {
  Open();
  VideoReady(PlacementResult::Finished);
  daily->UpdateUI();
  daily->buttonDoubleReward->Press();
  Run(0.2);
  EXPECT_EQ(coins(), 1200);  // day 1: 2 x 100
  Later(hours(24));
  daily->UpdateUI();
  daily->buttonClaim->Press();
  Run(0.2);
  EXPECT_EQ(coins(), 1400);  // day 2: 200
  // A video ending after its day was claimed some other way doubles nothing later.
  Later(hours(24));
  daily->UpdateUI();
  VideoReady(PlacementResult::Finished);
  // Without an automatic result the video stays open until Finish is called below, so the plain
  // claim can overtake it.
  ads.placement->autoResult.reset();
  daily->buttonDoubleReward->Press();
  daily->buttonClaim->Press();  // day 3: 300
  ads.placement->Finish("rewardedVideo", PlacementResult::Finished);
  Run(0.2);
  EXPECT_EQ(coins(), 1700);
  Later(hours(24));
  daily->UpdateUI();
  daily->buttonClaim->Press();
  Run(0.2);
  // 1700 + 500. A doubling left over from the day 3 video would have given 2700.
  EXPECT_EQ(coins(), 2200);  // day 4: 500, not doubled
  EXPECT_EQ(server->Balance(), 2200);
}

TEST_F(DailyViewTest, TheServersCalendarDecidesAndARefusalIsShown) {
  // This device's calendar says day 1 is claimable; the server's says the
  // day was claimed an hour ago (on another device).
  server->Store(services::kDailyLastClaimKey, std::to_string(server->NowMs() - 3600 * 1000));
  // The device's own prefs are left without a claim, so only the server knows that day 1 was
  // taken.
  server->Store(services::kDailyLastDayKey, "1");
  Open();
  ASSERT_TRUE(daily->readyToClaim);
  daily->buttonClaim->Press();
  daily->buttonClaim->Press();  // asked once while the first is under way
  Run(0.2);
  EXPECT_EQ(backend->claims.size(), 1u);
  EXPECT_EQ(coins(), 1000);
  EXPECT_EQ(server->Balance(), 1000);
  engine::Popup* popup = Popup("PopupBtn1");
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->text(0), "Not Now");
  // 24 hours less the one since the claim on the server.
  EXPECT_EQ(popup->text(1), "The next daily reward comes in 23:00:00.");
  EXPECT_FALSE(daily->panelReward->activeSelf());
}

TEST_F(DailyViewTest, DebugControlsShowOnlyInDebugAndMoveTheClock) {
  EXPECT_FALSE(daily->panelDebug->activeSelf());
  // A second view over the same calendar, this time with the debug flag set.
  DailyRewardsInterface& debug = BuildDailyRewardsView(device.app().scene(), 7, true);
  device.Step(kFrame);
  debug.canvas->Show();
  device.Step(kFrame);
  ASSERT_TRUE(debug.panelDebug->activeInHierarchy());
  debug.buttonClaim->Press();
  device.Step(kFrame);
  // One hour after the claim is too early; the day added next makes 25 hours, inside the window
  // for day 2.
  debug.buttonAdvanceHour->Press();
  EXPECT_FALSE(debug.readyToClaim);
  debug.buttonAdvanceDay->Press();
  EXPECT_TRUE(debug.readyToClaim);
  debug.buttonReset->Press();
  EXPECT_EQ(calendar->AvailableReward(), 1);
}

// No rewards are set here, so starting up reports one error and no day is ever on offer.
TEST(DailyRewardCalendarSetUp, AnEmptyCalendarReportsAnError) {
  engine::headless::HeadlessDevice device;
  engine::AppContext::Scope scope(device.app());
  DailyRewardCalendar& calendar = DailyRewardCalendar::Instance();
  std::vector<std::string> errors;
  calendar.AddInitializeListener([&](bool error, const std::string& message) {
    if (error) errors.push_back(message);
  });
  device.Step(1.0 / 30);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(calendar.AvailableReward(), 0);
  // The screens find it in the device's timing slot, until it goes away.
  EXPECT_EQ(device.app().Get<platform::IDailyRewardTiming>(), &calendar);
  // The slot must not keep pointing at a destroyed calendar; it is read again after one frame.
  calendar.sceneObject().Destroy();
  device.Step(1.0 / 30);
  EXPECT_EQ(device.app().Get<platform::IDailyRewardTiming>(), nullptr);
}

}  // namespace
}  // namespace zelmora
