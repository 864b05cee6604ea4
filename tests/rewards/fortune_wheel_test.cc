/*
 * Checks the wheel's pure rules first, then a whole wheel on a headless device whose fake server
 * draws and pays by the same table. A turn is only a claim at first: the server's answer, a frame
 * later, names the sector and starts the spin, and the player's record takes the new balance when
 * the wheel stops. Free turns depend on two memories, the tick count in the device's preferences
 * and the server's own account, and the tests set them apart on purpose. Stepping frames moves the
 * app clock but not the UTC clock, so countdown texts can be compared exactly.
 */
#include <cmath>

#include "progress/rewards/fortune_wheel_view.h"
#include "progress/rewards/wheel_rules.h"
#include "reward_fixture.h"
#include "services/backend/reward_rules.h"

namespace zelmora {
namespace {

using platform::PlacementResult;
using testing::At;
using testing::RewardFixture;

// Sector k pays 100 * (k + 1), so four weights give the prizes 100, 200, 300 and 400. The tests
// rely on this to work out the prize from finalSector().
FortuneWheelSettings Settings(std::vector<int> weights, int hours = 4) {
  FortuneWheelSettings settings;
  int prize = 100;
  for (int w : weights) {
    settings.sectors.push_back({std::to_string(prize), w});
    prize += 100;
  }
  settings.timerMaxHours = hours;
  settings.timerMaxSeconds = 0;
  return settings;
}

TEST(WheelRules, WeightedDrawAndStopAngles) {
  const std::vector<services::WheelSectorRule> sectors{{100, 10}, {200, 20}, {300, 30}, {400, 40}};
  for (int r = 1; r <= 99; ++r) {
    // The running totals of the weights are 10, 30, 60 and 100, and a sector wins up to and
    // including its own total: r = 10 still gives sector 0, r = 11 gives sector 1.
    const int expected = r <= 10 ? 0 : r <= 30 ? 1 : r <= 60 ? 2 : 3;
    EXPECT_EQ(services::DrawWheelSector(sectors, r), expected) << r;
  }
  // With all weights at zero no running total reaches r, and the draw must still return a valid
  // index.
  EXPECT_EQ(services::DrawWheelSector({{1, 0}, {2, 0}, {3, 0}}, 1), 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(SectorStopAngle(k, 4), 90 * (k + 1));
  // Seven sectors span 51 degrees each; the last stops at 357.
  EXPECT_EQ(SectorStopAngle(0, 7), 51);
  // 360 / 7 is cut to 51, so the last stop is 7 * 51 = 357. With four sectors the last stop is
  // 360, not 0.
  EXPECT_EQ(SectorStopAngle(6, 7), 357);
  EXPECT_FLOAT_EQ(SpinCurve(0), 0);
  EXPECT_FLOAT_EQ(SpinCurve(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(SpinCurve(1), 1);
}

TEST(WheelRules, CountdownReadsWholeUnitsUntilReady) {
  using namespace std::chrono;
  EXPECT_EQ(FreeTurnCountdown(hours(3) + minutes(59) + seconds(59)), "03:59:59");
  EXPECT_EQ(FreeTurnCountdown(seconds(1)), "00:00:01");
  // A period of a day or more still counts down instead of reading ready.
  EXPECT_EQ(FreeTurnCountdown(hours(24)), "24:00:00");
  // The rest is cut to whole seconds before it is tested, so 400 ms counts as ready and gives no
  // text.
  EXPECT_FALSE(FreeTurnCountdown(milliseconds(400)));
  EXPECT_FALSE(FreeTurnCountdown(seconds(0)));
  EXPECT_FALSE(FreeTurnCountdown(-minutes(5)));
}

// Build must come first, since `wheel` is null until then. Open then shows the view, and Spin
// needs enough coins or a free turn that the server grants too.
struct WheelTest : RewardFixture {
  FortuneWheelManager* wheel = nullptr;

  // The wheel shows `settings`; the server pays by the same table.
  void Build(const FortuneWheelSettings& settings) {
    // A copy of the current rules, so that only the wheel's part changes and the other rewards
    // keep their values.
    services::RewardRules table = rules;
    table.wheel.clear();
    for (const WheelSectorSetting& sector : settings.sectors)
      table.wheel.push_back({std::stoll(sector.rewardValue), sector.probability});
    table.wheel_spin_cost = settings.turnCost;
    // Four hours become 240 minutes, 14400 seconds and 14400000 ms. The 60LL makes the whole sum
    // 64-bit.
    table.wheel_free_period_ms = ((settings.timerMaxHours * 60LL + settings.timerMaxMinutes) * 60 +
                                  settings.timerMaxSeconds) *
                                 1000;
    // Serve also keeps the table in `rules`, so a later SetRecord opens its new account with this
    // wheel and not the default one.
    Serve(table, coins());
    wheel = &BuildFortuneWheelView(device.app().scene(), settings);
    device.Step(kFrame);
  }
  void Open() {
    wheel->view->Show();
    device.Step(kFrame);  // the clock reads ready
    device.Step(kFrame);  // the buttons follow
  }
  // Frames until the spin stops; returns its length in seconds.
  double Spin() {
    // The time is taken before the click, so the result includes the frame spent waiting for the
    // answer. The limit of 10 seconds keeps a wheel that never stops from hanging the test.
    const double start = device.app().clock().time();
    wheel->TurnWheelButtonClick();
    device.Step(kFrame);  // the server's answer
    EXPECT_TRUE(wheel->isStarted());
    while (wheel->isStarted() && device.app().clock().time() - start < 10) device.Step(kFrame);
    return device.app().clock().time() - start;
  }
  void SetNow(TickTime time) {
    UtcClock::Of(device.app()).Set(time);
    device.Step(kFrame);
  }
};

TEST_F(WheelTest, AFirstStartHasAFreeSpinAtOnce) {
  Build(Settings({10, 20, 30, 40}));
  Open();
  EXPECT_EQ(wheel->freeTurnTimerText(), "Ready!");
  EXPECT_EQ(wheel->NextFreeTurnTimerText->text, "Ready!");
  EXPECT_TRUE(wheel->isFreeTurnAvailable());
  EXPECT_TRUE(wheel->FreeTurnButton->sceneObject().activeInHierarchy());
  EXPECT_TRUE(wheel->FreeTurnButton->interactable);
  // The key exists although nothing has been spun: the first start stores a time of its own.
  EXPECT_TRUE(device.app().prefs().HasKey("LastFreeTurnTimeTicks"));
}

TEST_F(WheelTest, AFreeSpinStartsTheCountdownInUtc) {
  Build(Settings({10, 20, 30, 40}, 4));
  Open();
  Spin();
  const std::string ten = std::to_string(ToTicks(At(10, 0, 0)));
  EXPECT_EQ(device.app().prefs().GetString("LastFreeTurnTimeTicks"), ten);
  // The clock is the server's: the client writes none of it.
  EXPECT_TRUE(backend->Pushed("FortuneWheelLastFreeTime").empty());
  // The free turn was taken at 10:00:00 and the period is four hours, so one second later 03:59:59
  // remains. The paid button then takes the free button's place.
  SetNow(At(10, 0, 1));
  EXPECT_EQ(wheel->freeTurnTimerText(), "03:59:59");
  EXPECT_FALSE(wheel->FreeTurnButton->sceneObject().activeSelf());
  EXPECT_TRUE(wheel->PaidTurnButton->sceneObject().activeSelf());
  SetNow(At(13, 59, 59));
  EXPECT_EQ(wheel->freeTurnTimerText(), "00:00:01");
  // The end of the period belongs to the ready side: with exactly zero left the turn is free.
  SetNow(At(14, 0, 0));
  EXPECT_EQ(wheel->freeTurnTimerText(), "Ready!");
  EXPECT_TRUE(wheel->isFreeTurnAvailable());

  // The main menu's countdown follows the same clock, across a new wheel.
  SetNow(At(10, 30, 0));
  // The clock has gone back to 10:30, which leaves 3.5 hours until 14:00. The indicator is
  // assigned before SetupTimerMainMenu, and its label sits in a child named "Text".
  engine::SceneObject& indicator = device.app().scene().CreateChild("TimeToFree");
  engine::Label& text = indicator.CreateChild("Text").AddComponent<engine::Label>();
  wheel->TimeToFreeTurnIndicator = &indicator;
  wheel->SetupTimerMainMenu();
  device.Step(kFrame);
  EXPECT_EQ(text.text, "03:30:00");
}

TEST_F(WheelTest, TooFewCoinsForAPaidSpinShowTheHintAndDoNothing) {
  Build(Settings({10, 20, 30, 40}));
  // One hour of the four has passed at 10:00, so the next turn has to be paid for.
  device.app().prefs().SetString("LastFreeTurnTimeTicks", std::to_string(ToTicks(At(9, 0, 0))));
  SetRecord({{"Coins", "250"}});
  Open();
  EXPECT_FALSE(wheel->isFreeTurnAvailable());
  // The paid button stays pressable with 250 coins against a cost of 300. The press itself must be
  // harmless, which the checks below prove.
  EXPECT_TRUE(wheel->PaidTurnButton->interactable);
  EXPECT_TRUE(wheel->viewMoreCoins->activeSelf());
  wheel->PaidTurnButton->Press();
  EXPECT_FALSE(wheel->isStarted());
  EXPECT_EQ(coins(), 250);
}

TEST_F(WheelTest, ASpinTakesSixSecondsAndPaysTheDrawnSector) {
  Build(Settings({10, 20, 30, 40}));
  device.app().prefs().SetString("LastFreeTurnTimeTicks", std::to_string(ToTicks(At(9, 0, 0))));
  Open();
  // A spin loses at most 300 - 100 = 200 coins, so the starting 1000 covers three paid spins even
  // with the worst draws (1000, 800, 600).
  for (int spin = 0; spin < 3; ++spin) {
    SCOPED_TRACE(spin);
    const int before = coins();
    const float from = wheel->startAngle();
    wheel->TurnWheelButtonClick();
    // Between click and answer the wheel is claiming but not started. The sector is not known yet,
    // so nothing may turn.
    EXPECT_TRUE(wheel->isClaiming());
    EXPECT_FALSE(wheel->isStarted());
    device.Step(kFrame);  // the server's answer starts the spin
    double seconds = kFrame;
    ASSERT_TRUE(wheel->isStarted());
    const int sector = wheel->finalSector();
    // Five full turns (1800 degrees) come on top of the stop angle: sector 1 of 4 ends at 180 +
    // 1800 = 1980.
    EXPECT_EQ(wheel->finalAngle(), SectorStopAngle(sector, 4) + 1800);
    // The wheel's own figure drops by the cost at once, while the record stays at `before` until
    // the stop. From 1000 coins, sector 3 gives 700 here, 1100 on the server and still 1000 in the
    // record.
    EXPECT_EQ(wheel->currentCoinsAmount(), before - 300);
    // The server has paid; the balance shows when the wheel stops.
    EXPECT_EQ(server->Balance(), before - 300 + 100 * (sector + 1));
    EXPECT_EQ(coins(), before);
    EXPECT_FALSE(wheel->PaidTurnButton->interactable);  // while the wheel turns
    EXPECT_NEAR(wheel->Circle->rotation, from, 1.0f);   // the spin starts where the last ended
    while (wheel->isStarted()) {
      device.Step(kFrame);
      seconds += kFrame;
    }
    EXPECT_GT(seconds, 6.0);
    EXPECT_LE(seconds, 6.0 + 2 * kFrame);
    // The full turns are dropped for the next start: 1980 becomes 180, and 2160 for the last
    // sector becomes 0.
    EXPECT_FLOAT_EQ(wheel->startAngle(), std::fmod(wheel->finalAngle(), 360.0f));
    EXPECT_FLOAT_EQ(wheel->Circle->rotation, wheel->startAngle());
    const int prize = 100 * (sector + 1);
    EXPECT_EQ(coins(), before - 300 + prize);
    EXPECT_EQ(wheel->DeltaCoinsText->text, "+" + std::to_string(prize));
    EXPECT_TRUE(wheel->viewRewardCoins->activeSelf());
    // The reward panel stays for about four seconds: still shown after 3.8, gone after 4.0.
    Run(3.8);
    EXPECT_TRUE(wheel->viewRewardCoins->activeSelf());
    Run(0.2);
    EXPECT_FALSE(wheel->viewRewardCoins->activeSelf());
  }
}

TEST_F(WheelTest, TheDrawNeverReachesTheTotalWeight) {
  // r is drawn from [1, 2): the second of two equal sectors never wins.
  Build(Settings({1, 1}));
  device.app().prefs().SetString("LastFreeTurnTimeTicks", std::to_string(ToTicks(At(9, 0, 0))));
  // Each spin here costs 300 and returns 100, so 1000 coins would run out after four. SetRecord
  // comes after Build and keeps its two-sector table.
  SetRecord({{"Coins", "100000"}});
  Open();
  for (int spin = 0; spin < 12; ++spin) {
    Spin();
    EXPECT_EQ(wheel->finalSector(), 0);
  }
}

TEST_F(WheelTest, EachSectorIsDrawnUnderThePointerAtItsStopAngle) {
  for (int n : {4, 7, 8}) {
    SCOPED_TRACE(n);
    Build(Settings(std::vector<int>(n, 1)));
    // Whole-number division, as in SectorStopAngle: seven sectors get 51 degrees each, and both
    // sides must round alike.
    const float span = static_cast<float>(360 / n);
    for (int k = 0; k < n; ++k) {
      wheel->Circle->rotation = static_cast<float>(SectorStopAngle(k, n));
      const engine::SceneObject* wedge = wheel->Circle->Find("Sector" + std::to_string(k));
      ASSERT_TRUE(wedge);
      // The wedge's middle, in screen degrees clockwise from the top.
      const float middle = wheel->Circle->rotation + wedge->rotation + span / 2;
      // The signed remainder measures the distance to the nearest full turn, so a middle at
      // 359.9999 counts as almost 0 and not as 360 off.
      EXPECT_NEAR(std::remainder(middle, 360.0f), 0, 1e-3) << k;
    }
    wheel->sceneObject().Destroy();
    device.Step(kFrame);
  }
}

TEST_F(WheelTest, DoublingByVideoPaysThePrizeAgainOnlyWhenWatched) {
  struct Case {
    PlacementResult result;
    int extra;
    const char* title;
  };
  Build(Settings({1, 0, 0, 0}));  // always the 100-coin sector
  Open();
  for (const Case& c : {Case{PlacementResult::Finished, 100, "Double Reward"},
                        Case{PlacementResult::Skipped, 0, "Reward"}}) {
    SCOPED_TRACE(c.title);
    VideoReady(c.result);
    // Both memories have to agree that the turn is free: the clock moves past the server's period,
    // and ResetTimer clears the device's side.
    UtcClock::Of(device.app()).Advance(std::chrono::hours(4));  // the server's free spin
    wheel->ResetTimer();
    wheel->SetupTimerMainMenu();
    device.Step(kFrame);
    ASSERT_TRUE(wheel->isFreeTurnAvailable());
    Spin();
    ASSERT_TRUE(wheel->buttonDoubleReward->activeSelf());
    // Taken after the spin, so the prize of 100 is already in it. The popup names prize and extra
    // together (200), while the balance rises by the extra alone.
    const int before = coins();
    ASSERT_TRUE(wheel->buttonDoubleReward->GetComponent<engine::Button>()->Press());
    Run(0.2);
    EXPECT_EQ(coins(), before + c.extra);
    EXPECT_FALSE(wheel->buttonDoubleReward->activeSelf());
    engine::Popup* popup = Popup("PopupBtn1");
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->text(0), c.title);
    EXPECT_EQ(popup->text(1), c.extra ? "You Got +200 coins." : "You Got +100 coins.");
    popup->buttons[0]->Press();
    // Lets the four seconds of the reward panel pass before the next case spins again.
    Run(4);
  }
}

TEST_F(WheelTest, TheServerRefusesAFreeSpinBeforeItsTimeAndNothingTurns) {
  Build(Settings({10, 20, 30, 40}, 4));
  Open();
  Spin();
  Run(4);
  // A device whose clock says ready (or that forgot its spin) asks anyway.
  wheel->ResetTimer();
  wheel->SetupTimerMainMenu();
  device.Step(kFrame);
  ASSERT_TRUE(wheel->isFreeTurnAvailable());
  const int64_t balance = server->Balance();
  wheel->TurnWheelButtonClick();
  Run(0.2);
  EXPECT_FALSE(wheel->isStarted());
  EXPECT_FALSE(wheel->isClaiming());
  EXPECT_EQ(server->Balance(), balance);
  EXPECT_EQ(coins(), balance);
  engine::Popup* popup = Popup("PopupBtn1");
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->text(0), "Not Now");
  // The full period remains, because the UTC clock has not moved since the first spin at 10:00:00.
  EXPECT_EQ(popup->text(1), "The next free spin comes in 04:00:00.");
}

TEST_F(WheelTest, TheBackKeyClosesTheView) {
  Build(Settings({1, 1}));
  Open();
  ASSERT_TRUE(wheel->view->isShown());
  device.PressBack();
  Run(0.3);
  EXPECT_FALSE(wheel->view->isShown());
  EXPECT_FALSE(wheel->view->sceneObject().activeSelf());
  // The countdown goes on while the view is hidden.
  wheel->TurnWheelForFree();
  device.Step(kFrame);
  SetNow(At(10, 0, 1));
  EXPECT_EQ(wheel->freeTurnTimerText(), "03:59:59");
}

// Default settings hold no sectors, so the click must end in a log line, with no claim that costs
// coins.
TEST_F(WheelTest, AWheelWithoutSectorsDoesNotTurn) {
  Build(FortuneWheelSettings{});
  Open();
  wheel->TurnWheelButtonClick();
  EXPECT_FALSE(wheel->isStarted());
  EXPECT_TRUE(Logged("The fortune wheel has no sectors"));
  EXPECT_EQ(coins(), 1000);
}

}  // namespace
}  // namespace zelmora
